/*
 * Checks how an Animator moves through states, fires clip events and writes property tracks, using
 * small controllers written as JSON in the tests. The fixture registers the component types, then
 * MakeUnit builds an object with an event counter and an Animator holding the parsed controller.
 * Events reach component methods through their reflected names, and tracks reach fields the same
 * way, so a type must be registered before a test relies on it. Time moves either by stepping the
 * whole world or by calling Evaluate with an exact step when the size of the step is the point of
 * the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"

namespace {

using namespace engine;

// Receives clip events by name, as a unit's attack handler would.
class EventProbe : public Component {
public:
    int damage = 0, arrows = 0, bullets = 0;
    // World time of each strike, so tests can check when a strike came as well as how many there
    // were.
    std::vector<double> damageTimes;
    void Damage() {
        ++damage;
        damageTimes.push_back(world().time());
    }
    void ShootArrow() { ++arrows; }
    void ShootBullet() { ++bullets; }
    // The strings given here are what a clip's "function" is matched against; a method left out of
    // Reflect has no name to be found by.
    static void Reflect(Type<EventProbe>& t) {
        t.base<Component>()
            .method("Damage", &EventProbe::Damage)
            .method("ShootArrow", &EventProbe::ShootArrow)
            .method("ShootBullet", &EventProbe::ShootBullet);
    }
};

// A second receiver with only one of the methods.
class OtherProbe : public Component {
public:
    int damage = 0;
    void Damage() { ++damage; }
    static void Reflect(Type<OtherProbe>& t) { t.base<Component>().method("Damage", &OtherProbe::Damage); }
};

// Fields of every kind a track can drive.
class TrackProbe : public Component {
public:
    // Three plain fields and one property behind a getter and setter, so both ways of writing a
    // reflected value are covered.
    bool flag = false;
    Color tint;
    Vector3 offset;
    float level() const { return level_; }
    void set_level(float v) { level_ = v; }
    static void Reflect(Type<TrackProbe>& t) {
        t.base<Component>()
            .field("flag", &TrackProbe::flag)
            .field("tint", &TrackProbe::tint)
            .field("offset", &TrackProbe::offset)
            .property<float>("level", &TrackProbe::level, &TrackProbe::set_level);
    }

private:
    // Starts at -1, outside the 0 to 1 that the tracks write, so an untouched probe can be told
    // from one set to 0.
    float level_ = -1.0f;
};

// Uses EXPECT because ASSERT needs a function that returns void; on a parse error the caller gets
// null together with the logged reason. The name "test.json" is what later messages quote as the
// source.
std::shared_ptr<AnimatorController> Parse(const std::string& text) {
    std::string err;
    auto c = ParseAnimatorController(Json::parse(text), "test.json", err);
    EXPECT_TRUE(c) << err;
    return c;
}

// Idle (loop) -> Attack on "Attack"; Attack loops with a Damage event at 0.25 s of 1 s;
// a "Jump" trigger plays Jump once, which returns to Idle at its end.
const char* kUnit = R"({
  "parameters": [{"name": "Attack", "type": "bool"}, {"name": "Jump", "type": "trigger"},
                 {"name": "Speed", "type": "float", "default": 0.5}, {"name": "Mode", "type": "int", "default": 2}],
  "defaultState": "Idle",
  "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Attack", "clip": "Attack", "loop": true},
             {"name": "Jump", "clip": "Jump", "loop": false}, {"name": "Dead", "clip": "Idle", "loop": false}],
  "transitions": [
    {"from": "Idle", "to": "Attack", "conditions": [{"parameter": "Attack", "mode": "If"}]},
    {"from": "Attack", "to": "Idle", "conditions": [{"parameter": "Attack", "mode": "IfNot"}]},
    {"from": "Idle", "to": "Jump", "conditions": [{"parameter": "Jump", "mode": "If"}]},
    {"from": "Jump", "to": "Idle", "hasExitTime": true, "exitTime": 1}
  ],
  "clips": [{"name": "Idle", "length": 1}, {"name": "Jump", "length": 0.5},
            {"name": "Attack", "length": 1, "events": [{"time": 0.25, "function": "Damage"}]}]
})";

// Gives each test its own unit and world. The two pointers belong to the latest MakeUnit call and
// dangle once that unit is destroyed.
class AnimatorTest : public testing_support::TestWorld {
protected:
    // Runs before each test, so the same names are registered again and again in the one registry.
    void SetUp() override {
        TestWorld::SetUp();
        RegisterAnimTypes(TypeRegistry::Get());
        TypeRegistry::Get().Register<EventProbe>("AnimTestEventProbe");
        TypeRegistry::Get().Register<OtherProbe>("AnimTestOtherProbe");
        TypeRegistry::Get().Register<TrackProbe>("AnimTestTrackProbe");
    }
    // The controller is set before any frame runs, so the Animator's first step already has its
    // states. A test that needs more components adds them after this call, still ahead of the
    // first frame.
    Animator* MakeUnit(const std::string& controllerJson = kUnit) {
        unit = GameObject::Create("Unit");
        probe = unit->AddComponent<EventProbe>();
        Animator* a = unit->AddComponent<Animator>();
        a->controller = Parse(controllerJson);
        return a;
    }
    GameObject* unit = nullptr;
    EventProbe* probe = nullptr;
};

TEST_F(AnimatorTest, EventFiresOncePerLoopAtItsTimeOnEveryComponentThatHasIt) {
    Animator* a = MakeUnit();
    auto* other = unit->AddComponent<OtherProbe>();
    auto* child = GameObject::Create("Child", unit->transform())->AddComponent<EventProbe>();
    a->SetBool("Attack", true);
    // 3.5 s takes in the strikes at 0.25 to 3.25 and ends before the one at 4.25.
    StepSeconds(3.5);
    EXPECT_EQ(a->currentStateName(), "Attack");
    // The state was entered on the first frame: strikes at 0.25, 1.25, 2.25, 3.25 s after it.
    ASSERT_EQ(probe->damage, 4);
    EXPECT_EQ(other->damage, 4);
    EXPECT_EQ(child->damage, 0) << "events reach the animator's own object only";
    for (int i = 0; i < 4; ++i) {
        double due = 0.25 + i;  // the state starts with the first frame
        // An event is noticed by the frame that passes it, so a strike may be up to one 60 Hz
        // frame late but not early. The extra 1e-4 absorbs rounding in the summed time.
        EXPECT_NEAR(probe->damageTimes[(size_t)i], due, 1.0 / 60.0 + 1e-4) << "strike " << i;
        EXPECT_GE(probe->damageTimes[(size_t)i] + 1e-4, due) << "strike " << i << " came early";
    }
}

// One row is a single clip of 1 s with one event, advanced by the listed steps in order. As the
// length is 1, eventTime is both seconds and a fraction of the clip.
struct CrossingCase {
    const char* name;
    bool loop;
    float eventTime;
    std::vector<float> steps;
    int expected;
};

// Combines the world fixture with table parameters, so each row runs on a fresh unit.
class AnimatorCrossings : public AnimatorTest, public ::testing::WithParamInterface<CrossingCase> {};

TEST_P(AnimatorCrossings, CountsEveryCrossing) {
    const CrossingCase& c = GetParam();
    // The controller has one state, no default and no transitions, so nothing but the steps
    // decides which events fire.
    std::string json = std::string(R"({"states": [{"name": "S", "clip": "C", "loop": )") + (c.loop ? "true" : "false") +
                       R"(}], "clips": [{"name": "C", "length": 1, "events": [{"time": )" +
                       std::to_string(c.eventTime) + R"(, "function": "Damage"}]}]})";
    Animator* a = MakeUnit(json);
    // Evaluate is called directly, since world frames would split a large step and hide several
    // crossings in one go.
    for (float dt : c.steps) a->Evaluate(dt);
    EXPECT_EQ(probe->damage, c.expected);
}

// A step covers its start but not its end. With the event at 0 and three steps of 0.5, the first
// fires on entry, the second stops exactly on 1.0 and fires nothing, and the third starts there
// and fires: two in all. A step of 2.5 with the event at 0.25 passes 0.25, 1.25 and 2.25. A clip
// that does not loop passes its event once however long it runs on.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimatorCrossings,
    ::testing::Values(CrossingCase{"one_big_step_crosses_three_loops", true, 0.25f, {2.5f}, 3},
                      CrossingCase{"event_at_zero_fires_on_entry_and_each_wrap", true, 0.0f, {0.5f, 0.5f, 0.5f}, 2},
                      CrossingCase{"event_at_the_end_of_a_loop", true, 1.0f, {0.999f, 0.002f, 1.0f}, 2},
                      CrossingCase{"landing_exactly_on_the_event_fires_next_step", true, 0.5f, {0.5f, 0.0001f}, 1},
                      CrossingCase{"non_looping_fires_once", false, 0.25f, {2.5f, 3.0f}, 1},
                      CrossingCase{"non_looping_event_at_its_end", false, 1.0f, {0.5f, 0.6f, 1.0f}, 1},
                      CrossingCase{"zero_step_fires_nothing", true, 0.0f, {0.0f, 0.0f}, 0}),
    [](const ::testing::TestParamInfo<CrossingCase>& i) { return std::string(i.param.name); });

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionThatUsesIt) {
    Animator* a = MakeUnit();
    a->SetBool("Attack", true);
    StepFrames(1);
    ASSERT_EQ(a->currentStateName(), "Attack");
    // No transition out of Attack uses the trigger: it waits.
    a->SetTrigger("Jump");
    StepFrames(3);
    // GetBool also reads triggers, which lets the test see one still pending.
    EXPECT_TRUE(a->GetBool("Jump"));
    EXPECT_EQ(a->currentStateName(), "Attack");
    a->SetBool("Attack", false);
    // A frame takes one transition, so getting from Attack through Idle to Jump needs two frames
    // even though the trigger is already waiting.
    StepFrames(1);  // back to Idle
    EXPECT_EQ(a->currentStateName(), "Idle");
    StepFrames(1);  // Idle -> Jump takes the trigger
    EXPECT_EQ(a->currentStateName(), "Jump");
    EXPECT_FALSE(a->GetBool("Jump"));
    // Jump lasts 0.5 s and its exit time of 1 means one full length, so 0.6 s leaves a few frames
    // to spare.
    StepSeconds(0.6);  // Jump ends and leaves by exit time; the trigger does not fire again
    EXPECT_EQ(a->currentStateName(), "Idle");
    StepFrames(5);
    EXPECT_EQ(a->currentStateName(), "Idle");

    a->SetTrigger("Jump");
    // Withdrawn before a frame could see it, so no transition is taken.
    a->ResetTrigger("Jump");
    StepFrames(2);
    EXPECT_EQ(a->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, PlayRestartsAPlayingStateAndItsEventFiresAgain) {
    Animator* a = MakeUnit();
    // The bool has to be on, or the Attack to Idle transition would leave the state that Play
    // enters.
    a->SetBool("Attack", true);
    a->Play("Attack", 0, 0);
    StepSeconds(0.5);
    ASSERT_EQ(probe->damage, 1);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 0.02f);
    a->Play("Attack", 0, 0);
    // Play rewinds at once, without waiting for a frame.
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    // Without the restart the next strike would come at 1.25 s into the state.
    StepSeconds(0.3);
    EXPECT_EQ(probe->damage, 2);
    StepSeconds(0.6);
    EXPECT_EQ(probe->damage, 2);

    // The third argument is a fraction of the clip: it runs from 0.5 to 0.7, and the event at 0.25
    // is behind it.
    a->Play("Attack", -1, 0.5f);
    StepSeconds(0.2);
    EXPECT_EQ(probe->damage, 2) << "starting past the event skips it";
    // An unknown state leaves the current one playing and logs a warning.
    a->Play("Nowhere");
    EXPECT_EQ(a->currentStateName(), "Attack");
    EXPECT_TRUE(LoggedAt(LogType::Warning, "state 'Nowhere' does not exist"));
}

TEST_F(AnimatorTest, StateInfoAndParameters) {
    Animator* a = MakeUnit();
    // Before any setter runs, parameters hold the defaults given in the controller.
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.5f);
    EXPECT_EQ(a->GetInteger("Mode"), 2);
    a->SetFloat("Speed", 2.0f);
    a->SetInteger("Mode", -3);
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 2.0f);
    EXPECT_EQ(a->GetInteger("Mode"), -3);
    a->Play("Jump");
    StepSeconds(0.25);
    AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Jump"));
    EXPECT_FALSE(info.IsName("Idle"));
    EXPECT_FALSE(info.loop);
    EXPECT_FLOAT_EQ(info.length, 0.5f);
    // 0.25 s of a 0.5 s clip is half. One 60 Hz frame is 0.033 of this clip, so the margin of 0.04
    // allows for a frame either way.
    EXPECT_NEAR(info.normalizedTime, 0.5f, 0.04f);

    // Setting an unknown parameter does not create it, and a setter of the wrong type is reported
    // with both types; neither call throws.
    a->SetBool("Missing", true);
    a->SetFloat("Attack", 1.0f);
    EXPECT_FALSE(a->GetBool("Missing"));
    EXPECT_TRUE(LoggedAt(LogType::Warning, "parameter 'Missing' does not exist"));
    EXPECT_TRUE(LoggedAt(LogType::Warning, "'Attack' is a bool, not a float"));
}

// Clip time adds up as follows: 0.5 s passes the event at 0.25, the pause adds nothing, 1 s more
// passes 1.25, and 0.5 s at speed 2 goes from 1.5 to 2.5 and passes 2.25.
TEST_F(AnimatorTest, TimeScaleZeroAndInactiveObjectsFreezeIt) {
    Animator* a = MakeUnit();
    a->SetBool("Attack", true);
    world->timeScale = 0.0f;
    StepSeconds(2.0);
    EXPECT_EQ(a->currentStateName(), "Idle") << "a frozen animator takes no transition";
    world->timeScale = 1.0f;
    StepSeconds(0.5);
    EXPECT_EQ(probe->damage, 1);

    unit->SetActive(false);
    StepSeconds(2.0);
    EXPECT_EQ(probe->damage, 1);
    unit->SetActive(true);
    StepSeconds(1.0);
    EXPECT_EQ(probe->damage, 2) << "resumes where it stopped";

    a->speed = 2.0f;
    StepSeconds(0.5);  // one more loop at double speed
    EXPECT_EQ(probe->damage, 3);
}

// Events run handlers in the middle of Evaluate, so a handler may destroy the very object being
// evaluated. After that the loop must not touch the animator, its components or the remaining
// crossings.
TEST_F(AnimatorTest, HandlerThatDestroysTheObjectEndsTheEvaluation) {
    struct Killer : Component {
        int calls = 0;
        void Damage() {
            ++calls;
            DestroyImmediate(gameObject());
        }
        static void Reflect(Type<Killer>& t) { t.base<Component>().method("Damage", &Killer::Damage); }
    };
    TypeRegistry::Get().Register<Killer>("AnimTestKiller");
    Animator* a = MakeUnit();
    unit->AddComponent<Killer>();
    // The raw unit pointer cannot be tested after the destruction; the Ref reads as empty once its
    // object is gone.
    Ref<GameObject> ref(unit);
    a->SetBool("Attack", true);
    a->Play("Attack");
    a->Evaluate(3.0f);  // would cross three times
    EXPECT_FALSE(ref.get());
    // Further frames show that the world no longer steps the destroyed components.
    StepFrames(2);
}

// A path is looked up from the animator's object, and a track without one drives that object
// itself. Keys are pairs of clip time in seconds and value.
const char* kTracks = R"({
  "states": [{"name": "Fade", "clip": "Fade", "loop": false}],
  "clips": [{"name": "Fade", "length": 1, "tracks": [
    {"path": "Content", "component": "AnimTestTrackProbe", "field": "level", "keys": [[0, 0], [1, 1]]},
    {"path": "Content", "component": "AnimTestTrackProbe", "field": "flag", "keys": [[0, false], [0.5, true]]},
    {"component": "AnimTestTrackProbe", "field": "tint", "keys": [[0, [0, 0, 0, 0]], [1, [1, 0.5, 0, 1]]]},
    {"component": "AnimTestTrackProbe", "field": "offset", "keys": [[0.5, [0, 2, 0]], [1, [0, 4, 0]]]}
  ]}]
})";

TEST_F(AnimatorTest, PropertyTracksSampleKeysIntoReflectedFields) {
    Animator* a = MakeUnit(kTracks);
    auto* self = unit->AddComponent<TrackProbe>();
    auto* content = GameObject::Create("Content", unit->transform())->AddComponent<TrackProbe>();
    a->Evaluate(0.25f);
    EXPECT_NEAR(content->level(), 0.25f, 1e-5);
    EXPECT_FALSE(content->flag) << "bools step at their keys";
    EXPECT_NEAR(self->tint.r, 0.25f, 1e-5);
    EXPECT_NEAR(self->tint.g, 0.125f, 1e-5);
    EXPECT_NEAR(self->offset.y, 2.0f, 1e-5) << "before the first key the first value holds";
    EXPECT_EQ(self->level(), -1.0f) << "the path picks the child, not the animator's object";
    a->Evaluate(0.5f);
    EXPECT_NEAR(content->level(), 0.75f, 1e-5);
    EXPECT_TRUE(content->flag);
    EXPECT_NEAR(self->offset.y, 3.0f, 1e-5);
    a->Evaluate(5.0f);  // a non-looping state holds its last frame
    EXPECT_NEAR(content->level(), 1.0f, 1e-5);
    EXPECT_NEAR(self->tint.a, 1.0f, 1e-5);
}

// The first four tracks each fail in their own way: child, component type, field name, and a
// number for a colour. Each is dropped by itself, so the fifth still writes 0.5.
TEST_F(AnimatorTest, BrokenTrackBindingsAreReportedOnceAndSkipped) {
    const char* json = R"({
      "states": [{"name": "S", "clip": "C"}],
      "clips": [{"name": "C", "length": 1, "tracks": [
        {"path": "Nope", "component": "AnimTestTrackProbe", "field": "level", "keys": [[0, 1]]},
        {"component": "NoSuchType", "field": "level", "keys": [[0, 1]]},
        {"component": "AnimTestTrackProbe", "field": "missing", "keys": [[0, 1]]},
        {"component": "AnimTestTrackProbe", "field": "tint", "keys": [[0, 1]]},
        {"component": "AnimTestTrackProbe", "field": "level", "keys": [[0, 0.5]]}
      ]}]})";
    MakeUnit(json);
    // Added before the first frame, so the probe is there when the tracks are first applied.
    auto* self = unit->AddComponent<TrackProbe>();
    StepFrames(3);
    EXPECT_FLOAT_EQ(self->level(), 0.5f) << "the good track still runs";
    // Three frames ran, so a count of one shows that the message is not repeated each frame.
    EXPECT_EQ(LoggedCount("no child 'Nope'"), 1u);
    EXPECT_TRUE(LoggedAt(LogType::Error, "unknown component type 'NoSuchType'"));
    EXPECT_TRUE(LoggedAt(LogType::Error, "no writable field 'missing'"));
    EXPECT_TRUE(LoggedAt(LogType::Error, "do not fit the field's type"));
    EXPECT_TRUE(Logged("test.json"));
}

}  // namespace
