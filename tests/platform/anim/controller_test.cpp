/*
 * Checks animator controllers from their JSON text up to their use in a running world. The first
 * table feeds faulty JSON to the parser and expects a null result with a message that gives file,
 * JSON path and problem. Next come file errors, then the controllers in the data folder: their
 * parameters, states and attack events are compared with a table, and the unit ones are driven
 * through run, attack, stop and death. The last tests cover numbered actions and loading through
 * Resources and a Template, which must yield the same cached controller.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestWorld.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"

namespace {

using namespace engine;

// ---- parse errors ----------------------------------------------------------------------------

struct BadCase {
    // Becomes part of the test's name, so it can hold only letters, digits and underscores.
    const char* name;
    // Holds a single mistake, so it is clear which problem must be reported.
    const char* json;
    const char* where;    // JSON path the message must name
    const char* problem;  // and a piece of the explanation
};

class ControllerParseErrors : public ::testing::TestWithParam<BadCase> {};

// The message has the form file, JSON path, problem, joined by a colon and a space. Searching for
// the path with that separator keeps "/states" from matching an error at "/states/0/clip".
TEST_P(ControllerParseErrors, NameTheFileThePathAndTheProblem) {
    const BadCase& c = GetParam();
    std::string err;
    auto ctl = ParseAnimatorController(Json::parse(c.json), "Animations/Bad.json", err);
    EXPECT_FALSE(ctl);
    EXPECT_NE(err.find("Animations/Bad.json: "), std::string::npos) << err;
    EXPECT_NE(err.find(std::string(c.where) + ": "), std::string::npos) << err;
    EXPECT_NE(err.find(c.problem), std::string::npos) << err;
}

// These are object members without the outer braces, joined to the text of a row by literal
// concatenation. State A uses clip C, so a row with STATES also needs CLIPS; B has no clip, which
// is allowed.
#define STATES R"("states": [{"name": "A", "clip": "C"}, {"name": "B"}])"
#define CLIPS R"("clips": [{"name": "C", "length": 1}])"
// One parameter of each kind that the condition rows test: a bool, an int and a trigger.
#define PARAMS R"("parameters": [{"name": "On", "type": "bool"}, {"name": "N", "type": "int"}, {"name": "T", "type": "trigger"}])"

// Clips are checked even when no state uses them, as in the zero_length row. Values are rejected,
// not adjusted: 1.5 is no int default, and a transition with a duration is refused because
// switches are instant. "any" is looked up like other state names and is no wildcard. A
// condition's mode must suit its parameter: a bool refuses Greater, an int refuses If, and a
// trigger accepts If alone. A transition with neither condition nor exit time is refused, since it
// would always be true.
INSTANTIATE_TEST_SUITE_P(
    Table, ControllerParseErrors,
    ::testing::Values(
        BadCase{"not_an_object", "[1]", "/", "expected an object"},
        BadCase{"no_states", "{}", "/", "missing key 'states'"},
        BadCase{"empty_states", R"({"states": []})", "/states", "at least one state"},
        BadCase{"unknown_key", R"({"states": [{"name": "A", "lop": true}]})", "/states/0/lop", "unknown key 'lop'"},
        BadCase{"unknown_clip", R"({"states": [{"name": "A", "clip": "X"}]})", "/states/0/clip", "unknown clip 'X'"},
        BadCase{"duplicate_state", R"({"states": [{"name": "A"}, {"name": "A"}]})", "/states/1", "declared twice"},
        BadCase{"bad_default", R"({"defaultState": "Z", )" STATES "," CLIPS "}", "/defaultState", "unknown state 'Z'"},
        BadCase{"bad_param_type", R"({"parameters": [{"name": "P", "type": "boolean"}], "states": [{"name": "A"}]})",
                "/parameters/0/type", "bool, float, int, trigger"},
        BadCase{"bad_param_default", R"({"parameters": [{"name": "P", "type": "int", "default": 1.5}], "states": [{"name": "A"}]})",
                "/parameters/0/default", "an integer"},
        BadCase{"zero_length", R"({"states": [{"name": "A"}], "clips": [{"name": "C", "length": 0}]})",
                "/clips/0/length", "above 0"},
        BadCase{"event_past_the_end", R"({"states": [{"name": "A"}], "clips": [{"name": "C", "length": 1, "events": [{"time": 2, "function": "F"}]}]})",
                "/clips/0/events/0/time", "between 0 and the clip length"},
        BadCase{"event_without_function", R"({"states": [{"name": "A"}], "clips": [{"name": "C", "length": 1, "events": [{"time": 0}]}]})",
                "/clips/0/events/0", "missing key 'function'"},
        BadCase{"keys_out_of_order", R"({"states": [{"name": "A"}], "clips": [{"name": "C", "length": 1, "tracks": [{"component": "X", "field": "f", "keys": [[0.5, 1], [0.2, 0]]}]}]})",
                "/clips/0/tracks/0/keys/1/0", "ascending"},
        BadCase{"mixed_key_kinds", R"({"states": [{"name": "A"}], "clips": [{"name": "C", "length": 1, "tracks": [{"component": "X", "field": "f", "keys": [[0, 1], [1, [1, 2]]]}]}]})",
                "/clips/0/tracks/0/keys/1/1", "same kind"},
        BadCase{"bad_key_value", R"({"states": [{"name": "A"}], "clips": [{"name": "C", "length": 1, "tracks": [{"component": "X", "field": "f", "keys": [[0, "x"]]}]}]})",
                "/clips/0/tracks/0/keys/0/1", "a number"},
        BadCase{"transition_to_nowhere", "{" STATES "," CLIPS R"(, "transitions": [{"from": "A", "to": "Q", "hasExitTime": true}]})",
                "/transitions/0/to", "unknown state 'Q'"},
        BadCase{"transition_from_nowhere", "{" STATES "," CLIPS R"(, "transitions": [{"from": "any", "to": "A", "hasExitTime": true}]})",
                "/transitions/0/from", "unknown state 'any'"},
        BadCase{"crossfade", "{" STATES "," CLIPS R"(, "transitions": [{"from": "A", "to": "B", "hasExitTime": true, "duration": 0.25}]})",
                "/transitions/0/duration", "instant"},
        BadCase{"always_true_transition", "{" STATES "," CLIPS R"(, "transitions": [{"from": "A", "to": "B"}]})",
                "/transitions/0", "a condition or an exit time"},
        BadCase{"unknown_parameter", "{" PARAMS "," STATES "," CLIPS R"(, "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "Off", "mode": "If"}]}]})",
                "/transitions/0/conditions/0/parameter", "unknown parameter 'Off'"},
        BadCase{"bad_mode", "{" PARAMS "," STATES "," CLIPS R"(, "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "On", "mode": "Equal"}]}]})",
                "/transitions/0/conditions/0/mode", "If, IfNot, Greater"},
        BadCase{"mode_does_not_fit_bool", "{" PARAMS "," STATES "," CLIPS R"(, "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "On", "mode": "Greater"}]}]})",
                "/transitions/0/conditions/0/mode", "does not fit the bool parameter 'On'"},
        BadCase{"if_on_int", "{" PARAMS "," STATES "," CLIPS R"(, "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "N", "mode": "If"}]}]})",
                "/transitions/0/conditions/0/mode", "does not fit the int parameter 'N'"},
        BadCase{"ifnot_on_trigger", "{" PARAMS "," STATES "," CLIPS R"(, "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "T", "mode": "IfNot"}]}]})",
                "/transitions/0/conditions/0/mode", "only be tested with If"}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// Both failures come back as null plus a message, so a caller can report the path without catching
// anything.
TEST(ControllerFile, MissingAndMalformedFilesAreReportedWithTheirPath) {
    std::string err;
    EXPECT_FALSE(LoadAnimatorControllerFile("/nonexistent/Animations/X.json", err));
    EXPECT_NE(err.find("/nonexistent/Animations/X.json: cannot open"), std::string::npos) << err;
    std::string dir = testing_support::MakeTempDir("anim-ctl");
    std::string file = dir + "/Broken.json";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_TRUE(f);
    // An array that is never closed, so the file opens but its JSON cannot be read.
    std::fputs("{\"states\": [", f);
    // Closing flushes the buffered text; the loader would otherwise find an empty file.
    std::fclose(f);
    EXPECT_FALSE(LoadAnimatorControllerFile(file, err));
    EXPECT_NE(err.find(file + ": not valid JSON"), std::string::npos) << err;
    std::filesystem::remove_all(dir);
}

// ---- shipped controllers ---------------------------------------------------------------------

struct ShippedCase {
    // Base name of the file, without folder or extension; it also names the test.
    const char* file;
    // The listed parameters and states must exist, but extra ones in the file are not reported.
    std::vector<std::pair<std::string, AnimatorParameterType>> parameters;
    std::vector<std::string> states;
    const char* attackEvent;  // function called by the "Attack" clip, or null
};

class ShippedControllers : public ::testing::TestWithParam<ShippedCase> {};

// Checks the names and types that code elsewhere passes to the Animator as strings, where a
// mismatch would show up only when the animation plays.
TEST_P(ShippedControllers, ParseWithTheirParametersStatesAndEvents) {
    const ShippedCase& c = GetParam();
    std::string err;
    auto ctl = LoadAnimatorControllerFile(testing_support::SourceDir() + "/data/Resources/Animations/" + c.file + ".json", err);
    ASSERT_TRUE(ctl) << err;
    for (auto& [name, type] : c.parameters) {
        // A negative index means not found, so the ASSERT has to stop the test before the index is
        // used.
        int i = ctl->FindParameter(name);
        ASSERT_GE(i, 0) << c.file << " lacks parameter " << name;
        EXPECT_EQ(ctl->parameters[(size_t)i].type, type) << c.file << " " << name;
    }
    for (auto& s : c.states) EXPECT_GE(ctl->FindState(s), 0) << c.file << " lacks state " << s;
    // Panels and NPC actions have no attack, so a null event skips this block.
    if (c.attackEvent) {
        const AnimationClip* clip = ctl->ClipOf(ctl->FindState("Attack"));
        ASSERT_TRUE(clip);
        // Exactly one event, so that one loop of the clip means one strike.
        ASSERT_EQ(clip->events.size(), 1u);
        EXPECT_EQ(clip->events[0].function, c.attackEvent);
        // An event at 0 would strike as soon as the state is entered, before the swing is seen.
        EXPECT_GT(clip->events[0].time, 0.0f);
        EXPECT_TRUE(ctl->states[(size_t)ctl->FindState("Attack")].loop) << "units keep attacking until told to stop";
        EXPECT_FALSE(ctl->states[(size_t)ctl->FindState("Dead")].loop);
    }
}

const auto kBool = AnimatorParameterType::Bool;
// Shared by the six unit rows, so the soldiers, enemies and boss can be driven by the same calls.
const std::vector<std::string> kUnitStates{"Idle", "Run", "Attack", "Dead"};

// The event tells the unit how to hit: Damage strikes directly in the melee and boss rows, while
// the ranged rows call ShootArrow or ShootBullet. The rows for StartPanel and NpcActions pass
// null.
INSTANTIATE_TEST_SUITE_P(
    Table, ShippedControllers,
    ::testing::Values(ShippedCase{"SoldierMelee", {{"StartRun", kBool}, {"Attack", kBool}}, kUnitStates, "Damage"},
                      ShippedCase{"SoldierRanged", {{"StartRun", kBool}, {"Attack", kBool}}, kUnitStates, "ShootArrow"},
                      ShippedCase{"EnemyMelee", {{"StartRun", kBool}, {"Attack", kBool}}, kUnitStates, "Damage"},
                      ShippedCase{"EnemyRanged", {{"StartRun", kBool}, {"Attack", kBool}}, kUnitStates, "ShootBullet"},
                      ShippedCase{"EnemyArcher", {{"StartRun", kBool}, {"Attack", kBool}}, kUnitStates, "ShootArrow"},
                      ShippedCase{"Boss", {{"StartRun", kBool}, {"Attack", kBool}}, kUnitStates, "Damage"},
                      ShippedCase{"StartPanel", {{"isShow", kBool}}, {"Show", "Hide"}, nullptr},
                      ShippedCase{"NpcActions",
                                  {{"Blend", AnimatorParameterType::Float},
                                   {"ActionTrigger", AnimatorParameterType::Trigger},
                                   {"Action", AnimatorParameterType::Int}},
                                  {"Idle", "Action0", "Action3"},
                                  nullptr}),
    [](const ::testing::TestParamInfo<ShippedCase>& i) { return std::string(i.param.file); });

// The unit controllers as the battle drives them: a unit that walks ("StartRun") does not strike.
class Receiver : public Component {
public:
    int strikes = 0;
    void Strike() { ++strikes; }
    // Three event names lead to one method, so a single counter serves melee, arrow and bullet
    // units alike.
    static void Reflect(Type<Receiver>& t) {
        t.base<Component>().method("Damage", &Receiver::Strike).method("ShootArrow", &Receiver::Strike).method("ShootBullet", &Receiver::Strike);
    }
};

struct UnitCase {
    const char* file;
    // Picks the value StartRun gets when the attack stops: on for soldiers, off for enemies.
    bool soldier;
};

class AnimDataTest : public testing_support::TestWorld {
protected:
    // The Animator types and the receiver must be known by name before a template or an event
    // looks them up.
    void SetUp() override {
        TestWorld::SetUp();
        RegisterAnimTypes(TypeRegistry::Get());
        TypeRegistry::Get().Register<Receiver>("AnimTestReceiver");
    }
};

class ShippedUnitControllers : public AnimDataTest, public ::testing::WithParamInterface<UnitCase> {};

// Follows one unit through its life in a single test, so each step starts from the state left by
// the one before. The strike count carries over as well: it is 2 after the attack and must still
// be 2 after the walk.
TEST_P(ShippedUnitControllers, RunAttackStopAndDie) {
    const UnitCase& c = GetParam();
    std::string err;
    auto ctl = LoadAnimatorControllerFile(testing_support::SourceDir() + "/data/Resources/Animations/" + c.file + ".json", err);
    ASSERT_TRUE(ctl) << err;
    auto* go = GameObject::Create("Model");
    auto* rx = go->AddComponent<Receiver>();
    auto* a = go->AddComponent<Animator>();
    a->controller = ctl;
    StepFrames(1);
    EXPECT_EQ(a->currentStateName(), "Idle");
    a->SetBool("StartRun", true);
    StepFrames(1);
    EXPECT_EQ(a->currentStateName(), "Run");

    // Start of an attack: the soldier clears "StartRun" itself, an enemy's approach clears it on arrival.
    a->SetBool("StartRun", false);
    a->SetBool("Attack", true);
    // Enters Attack at time 0 right away instead of waiting for a transition, so the length read
    // next is that of the attack clip.
    a->Play("Attack", 0, 0);
    float len = a->GetCurrentAnimatorStateInfo(0).length;
    // Two full loops give two strikes. The extra 0.05 s covers frame rounding and is too short to
    // reach a third.
    StepSeconds(2.0 * len + 0.05);
    EXPECT_EQ(a->currentStateName(), "Attack");
    EXPECT_EQ(rx->strikes, 2);

    // Walking to a new target while "Attack" is still on: no strike fires on the way.
    a->SetBool("StartRun", true);
    StepSeconds(2.0 * len);
    EXPECT_EQ(a->currentStateName(), "Run");
    EXPECT_EQ(rx->strikes, 2);

    // Stop: soldiers run on, enemies stand.
    a->SetBool("StartRun", c.soldier);
    a->SetBool("Attack", false);
    StepFrames(1);
    EXPECT_EQ(a->currentStateName(), c.soldier ? "Run" : "Idle");

    // Play is the way in here. Both bools are switched on afterwards to tempt a transition, and
    // the state must still hold.
    a->Play("Dead");
    StepSeconds(3.0);
    a->SetBool("StartRun", true);
    a->SetBool("Attack", true);
    StepFrames(2);
    AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Dead")) << "nothing leaves the death";
    // Normalized time at 1 or above means the death clip has run to its end and was not restarted.
    EXPECT_GE(info.normalizedTime, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, ShippedUnitControllers,
                         ::testing::Values(UnitCase{"SoldierMelee", true}, UnitCase{"SoldierRanged", true},
                                           UnitCase{"EnemyMelee", false}, UnitCase{"EnemyRanged", false},
                                           UnitCase{"EnemyArcher", false},
                                           UnitCase{"Boss", false}),
                         [](const ::testing::TestParamInfo<UnitCase>& i) { return std::string(i.param.file); });

// The trigger starts an action and the integer chooses which. Both are set before the frame, so
// the transition sees them together.
TEST_F(AnimDataTest, NpcSpecialActionPlaysTheNumberedActionAndConsumesTheTrigger) {
    std::string err;
    auto ctl = LoadAnimatorControllerFile(testing_support::SourceDir() + "/data/Resources/Animations/NpcActions.json", err);
    ASSERT_TRUE(ctl) << err;
    auto* a = GameObject::Create("Npc")->AddComponent<Animator>();
    a->controller = ctl;
    a->SetFloat("Blend", 1.0f);
    a->SetTrigger("ActionTrigger");
    a->SetInteger("Action", 3);
    StepFrames(1);
    EXPECT_EQ(a->currentStateName(), "Action3");
    // Taking the transition used up the trigger. The integer stays at 3, so it is the spent
    // trigger that keeps the action from starting over.
    EXPECT_FALSE(a->GetBool("ActionTrigger"));
    StepSeconds(1.0);
    EXPECT_EQ(a->currentStateName(), "Action3") << "a held action does not restart itself";
    AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    // Normalized time multiplied by length gives seconds in the state: the 1 s just stepped plus
    // the entry frame, which counts too. A restart would have brought it back down.
    EXPECT_NEAR(info.normalizedTime * info.length, 1.0f + 1.0f / 60.0f, 0.02f);
    // A new number and a fresh trigger lead from one action straight to another in a single frame,
    // with no stop in Idle between.
    a->SetInteger("Action", 1);
    a->SetTrigger("ActionTrigger");
    StepFrames(1);
    EXPECT_EQ(a->currentStateName(), "Action1");
}

TEST_F(AnimDataTest, ControllersLoadAsResourcesAndThroughTemplateFields) {
    // The resource name leaves out the extension, and the same name is kept as assetPath.
    auto ctl = Resources::Load<AnimatorController>("Animations/SoldierMelee");
    ASSERT_TRUE(ctl) << Resources::lastError();
    EXPECT_EQ(ctl->assetPath, "Animations/SoldierMelee");
    // Comparing the pointers shows that the second load returns the same object and not an equal
    // copy.
    EXPECT_EQ(Resources::Load<AnimatorController>("Animations/SoldierMelee"), ctl) << "cached per world";

    std::string err;
    // The asset entry goes through the same resource lookup as a direct load, and speed is set as
    // an ordinary field, so an animator can be fully set up from data.
    auto t = Template::Parse(R"({"name": "Model", "components": [
        {"component": "AnimTestReceiver"},
        {"component": "Animator", "controller": {"asset": "Animations/SoldierMelee"}, "speed": 2}]})",
                             "Test/Model", "Model.json", err);
    ASSERT_TRUE(t) << err;
    GameObject* go = Instantiate(*t);
    ASSERT_TRUE(go) << Resources::lastError();
    auto* a = go->GetComponent<Animator>();
    ASSERT_TRUE(a);
    // Objects made from templates share the cached controller, so a change to it would reach every
    // animator that uses it.
    EXPECT_EQ(a->controller, ctl);
    EXPECT_FLOAT_EQ(a->speed, 2.0f);
    a->SetBool("Attack", true);
    // 0.5 s at speed 2 covers 1 s of clip time.
    StepSeconds(0.5);  // double speed: one strike at 0.45 s of clip time
    EXPECT_EQ(a->currentStateName(), "Attack");
    EXPECT_EQ(go->GetComponent<Receiver>()->strikes, 1);

    // A missing resource gives null and an error in the log that names the path asked for.
    EXPECT_FALSE(Resources::Load<AnimatorController>("Animations/Nope"));
    EXPECT_TRUE(LoggedAt(LogType::Error, "Animations/Nope"));
}

}  // namespace
