/*
 * Pins down when a world calls its components and systems, when destroyed objects are really
 * freed, and how time is scaled. Small components act from inside their own callbacks (creating,
 * toggling, destroying, stepping) and leave what happened in g_trace, g_self or their own fields.
 * The tests build objects in the fixture's world, advance it with StepFrames or Step, then compare
 * the recorded order or counts. Later tests cover the headless runner, systems made in the middle
 * of a frame, refused nested steps and teardowns, and which world is current.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "platform/core/World.h"
#include "platform/tween/Tween.h"

using namespace engine;

namespace {

// Shared by all Probe objects and kept outside them, so OnDisable and OnDestroy entries can still
// be read after the objects are freed. LifecycleTest::SetUp empties it.
std::vector<std::string> g_trace;

// Records its lifecycle calls as "<object>.<Callback>".
struct Probe : Component {
    void Awake() override { g_trace.push_back(name() + ".Awake"); }
    void OnEnable() override { g_trace.push_back(name() + ".OnEnable"); }
    void Start() override { g_trace.push_back(name() + ".Start"); }
    void Update() override { g_trace.push_back(name() + ".Update"); }
    void FixedUpdate() override { g_trace.push_back(name() + ".FixedUpdate"); }
    void OnDisable() override { g_trace.push_back(name() + ".OnDisable"); }
    void OnDestroy() override { g_trace.push_back(name() + ".OnDestroy"); }
};

struct Panel : Component {};

// Finds the panel in its own Start.
struct Level : Component {
    // Turns true only if Start is held back until the panel exists, since Manager makes the level
    // first.
    bool foundPanel = false;
    void Start() override { foundPanel = FindObjectOfType<Panel>() != nullptr; }
};

// Makes the level first, then the panel, inside its Start.
struct Manager : Component {
    Level* level = nullptr;
    void Start() override {
        level = GameObject::Create("Level")->AddComponent<Level>();
        GameObject::Create("Panel")->AddComponent<Panel>();
    }
};

struct SpawnInUpdate : Component {
    Probe* spawned = nullptr;
    void Update() override {
        // The null check limits this to one spawn, so a trace entry for "Spawned" can only come
        // from a single object.
        if (!spawned) spawned = GameObject::Create("Spawned")->AddComponent<Probe>();
    }
};

// In its Update, toggles other components the way gameplay code does mid-frame.
struct Toggler : Component {
    // Filled by the test between frames and emptied after one Update, so the toggling happens in
    // one frame and the frames after it show the settled state.
    std::vector<Component*> reenable, enableThenDisable;
    void Update() override {
        g_trace.push_back(name() + ".Update");
        for (Component* c : reenable) {
            c->set_enabled(false);
            c->set_enabled(true);
        }
        for (Component* c : enableThenDisable) {
            c->set_enabled(true);
            c->set_enabled(false);
        }
        reenable.clear();
        enableThenDisable.clear();
    }
};

struct DestroysOther : Component {
    Ref<GameObject> other;
    void OnDestroy() override {
        // The Ref reads as false once its object has been freed, so a target that went first is
        // skipped.
        if (other) Destroy(other.get());
    }
};


// Destroys its own object from one of its own callbacks, then goes on reading itself. It records
// in globals, since the object itself is freed at the end of the frame.
enum class SelfKill { InUpdate, InRoutine, InOnDestroy, InOnDisable, InTweenCallback };
// One case's tally. It lives outside SelfDestroyer because freed is raised by the destructor and
// the rest is read after the object is gone. The test resets it before each case.
struct SelfKillRecord {
    int destroyed = 0, disabled = 0, resumed = 0, freed = 0;
    bool freedDuringStep = false;
    std::string nameAfter;
} g_self;
struct SelfDestroyer : Component {
    SelfKill where = SelfKill::InUpdate;
    bool immediate = true;
    bool killed = false;
    ~SelfDestroyer() override { ++g_self.freed; }
    // Asks for destruction twice in each way it uses, then reads the object again. With immediate
    // set, the deferred calls still follow, so both kinds are mixed on one object. The name and
    // position are read last: "Self" at x = 3 gives "Self/3", which shows that the memory was
    // still valid after four requests.
    void Kill() {
        killed = true;
        if (immediate) {
            DestroyImmediate(gameObject());
            DestroyImmediate(gameObject());
        }
        Destroy(gameObject());
        Destroy(gameObject());
        g_self.freedDuringStep = g_self.freed > 0;
        g_self.nameAfter = gameObject()->name() + "/" + std::to_string((int)transform()->position().x);
    }
    void Start() override {
        // The choice is made in Start because the test sets where after AddComponent has returned,
        // and Start does not run until the first step.
        if (where == SelfKill::InRoutine) StartCoroutine(Walk());
        if (where == SelfKill::InTweenCallback)
            Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 0.05f).SetTarget(this).OnComplete([this] { Kill(); });
    }
    Routine Walk() {
        // This first wait moves Kill out of Start and into a resumed routine. The second wait is
        // where the routine has to end, so resumed stays 0.
        co_await Wait::Frame();
        Kill();
        co_await Wait::Frame();
        ++g_self.resumed;
    }
    void Update() override {
        if (where == SelfKill::InUpdate && !killed) Kill();
    }
    void OnDisable() override {
        ++g_self.disabled;
        // There is no killed check here or in OnDestroy: Kill runs while the object is already
        // being torn down, and the counts of 1 show that the nested requests do not repeat the
        // callbacks.
        if (where == SelfKill::InOnDisable) Kill();
    }
    void OnDestroy() override {
        ++g_self.destroyed;
        if (where == SelfKill::InOnDestroy) Kill();
    }
};

class LifecycleTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        g_trace.clear();
    }
    // Position of the first matching entry. A missing one gives SIZE_MAX, which is never less than
    // another index, so an absent left-hand entry fails a less-than check.
    static size_t IndexOf(const std::string& s) {
        for (size_t i = 0; i < g_trace.size(); ++i)
            if (g_trace[i] == s) return i;
        return SIZE_MAX;
    }
};

TEST_F(LifecycleTest, TreeRunsEveryAwakeBeforeAnyOnEnable) {
    // CreateUnderConstruction holds the callbacks back until FinishConstruction, which goes
    // through the tree twice: first each Awake, parent before child, then each OnEnable. A
    // component's OnEnable can therefore rely on the whole tree having awoken.
    GameObject* root = GameObject::CreateUnderConstruction("Root", nullptr);
    root->AddComponent<Probe>();
    GameObject* child = GameObject::CreateUnderConstruction("Child", root->transform());
    child->AddComponent<Probe>();
    EXPECT_TRUE(g_trace.empty()) << "nothing runs while the tree is built";
    world->FinishConstruction(root);
    std::vector<std::string> want{"Root.Awake", "Child.Awake", "Root.OnEnable", "Child.OnEnable"};
    EXPECT_EQ(g_trace, want);
}

TEST_F(LifecycleTest, InactiveChildAwakesOnFirstActivation) {
    GameObject* root = GameObject::CreateUnderConstruction("Root", nullptr);
    GameObject* child = GameObject::CreateUnderConstruction("Child", root->transform());
    child->AddComponent<Probe>();
    // Switched off before construction finishes, so FinishConstruction passes it by and the first
    // SetActive(true) has to supply the Awake.
    child->SetActive(false);
    world->FinishConstruction(root);
    EXPECT_TRUE(g_trace.empty());
    child->SetActive(true);
    std::vector<std::string> want{"Child.Awake", "Child.OnEnable"};
    EXPECT_EQ(g_trace, want);
    // A second round of activation repeats OnEnable but not Awake, which runs once in an object's
    // life.
    child->SetActive(false);
    child->SetActive(true);
    EXPECT_EQ(g_trace.back(), "Child.OnEnable");
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "Child.Awake"), 1);
}

TEST_F(LifecycleTest, LevelMadeInStartFindsPanelMadeAfterIt) {
    auto* m = GameObject::Create("GameManager")->AddComponent<Manager>();
    // One step is enough for the whole chain: Manager's Start makes both objects, and the new
    // level's Start follows within the same frame.
    StepFrames(1);
    ASSERT_NE(m->level, nullptr);
    EXPECT_TRUE(m->level->foundPanel);
}

TEST_F(LifecycleTest, ComponentMadeInUpdateStartsBeforeItsFirstFixedUpdate) {
    auto* s = GameObject::Create("Spawner")->AddComponent<SpawnInUpdate>();
    StepFrames(1);
    ASSERT_NE(s->spawned, nullptr);
    EXPECT_EQ(IndexOf("Spawned.Update"), SIZE_MAX) << "no Update in the frame it was made";
    // Two frames of 0.02 s are long enough for a FixedUpdate to happen, which the ordering check
    // below needs.
    StepFrames(2, 0.02f);
    size_t start = IndexOf("Spawned.Start"), fixed = IndexOf("Spawned.FixedUpdate");
    ASSERT_NE(start, SIZE_MAX);
    ASSERT_NE(fixed, SIZE_MAX);
    EXPECT_LT(start, fixed);
}

TEST_F(LifecycleTest, DestroyedObjectAnswersUntilEndOfFrame) {
    GameObject* go = GameObject::Create("Doomed");
    go->AddComponent<Probe>();
    Ref<GameObject> ref(go);
    // Taken before Destroy, so the test can see both references turn false once the frame ends.
    Ref<Probe> probe(go->GetComponent<Probe>());
    Destroy(go);
    EXPECT_TRUE(ref);
    EXPECT_TRUE(go->IsBeingDestroyed());
    EXPECT_EQ(world->FindObjectOfType<Probe>(), nullptr) << "objects being destroyed are skipped by queries";
    EXPECT_EQ(go->GetComponent<Probe>(), probe.get());
    StepFrames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(probe);
    EXPECT_LT(IndexOf("Doomed.OnDisable"), IndexOf("Doomed.OnDestroy"));
}

TEST_F(LifecycleTest, DestroyingTwiceOrFromItsOwnCallbacksIsSafe) {
    struct Case {
        const char* label;
        SelfKill where;
        bool immediate;
    } cases[] = {
        {"immediate in Update", SelfKill::InUpdate, true},
        {"deferred in Update", SelfKill::InUpdate, false},
        {"immediate in its routine", SelfKill::InRoutine, true},
        {"deferred in its routine", SelfKill::InRoutine, false},
        {"immediate in a tween callback", SelfKill::InTweenCallback, true},
        {"immediate in OnDisable", SelfKill::InOnDisable, true},
        {"immediate in OnDestroy", SelfKill::InOnDestroy, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        g_self = {};
        g_trace.clear();
        GameObject* go = GameObject::Create("Self");
        // Gives the position that Kill reads back: x = 3 becomes the "/3" in nameAfter.
        go->transform()->set_position(Vector3(3, 0, 0));
        GameObject::Create("Child", go->transform())->AddComponent<Probe>();
        auto* d = go->AddComponent<SelfDestroyer>();
        // Set before the first step. AddComponent has already run by now, so nothing in
        // SelfDestroyer may read these fields before Start.
        d->where = c.where;
        d->immediate = c.immediate;
        Ref<GameObject> ref(go);
        StepFrames(1);
        // In these two cases Kill runs only as part of a teardown, so something outside has to
        // begin one. The others destroy themselves.
        if (c.where == SelfKill::InOnDisable || c.where == SelfKill::InOnDestroy) Destroy(go);
        // The number of frames differs by case: the tween lasts 0.05 s, about three frames of 1/60
        // s, while the Update case is over in the first step. The limit of 10 keeps an object that
        // never dies from hanging the test.
        for (int i = 0; i < 10 && ref; ++i) StepFrames(1);
        // One more frame after the object has gone, so a routine that was wrongly kept would
        // resume and be counted.
        StepFrames(1);
        EXPECT_FALSE(ref);
        EXPECT_EQ(g_self.destroyed, 1);
        EXPECT_EQ(g_self.disabled, 1);
        EXPECT_EQ(g_self.freed, 1);
        EXPECT_FALSE(g_self.freedDuringStep) << "the rest of the step reads a live object";
        EXPECT_EQ(g_self.nameAfter, "Self/3");
        EXPECT_EQ(g_self.resumed, 0) << "the routine ends at its next wait";
        EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "Child.OnDestroy"), 1);
    }
}

TEST_F(LifecycleTest, ChildDestroyingItsParentFromOnDestroy) {
    struct KillsParent : Component {
        // Runs while the child is being destroyed, and the parent's teardown reaches that same
        // child again. The counts of 1 below show that the child is not destroyed a second time.
        void OnDestroy() override { DestroyImmediate(transform()->parent()->gameObject()); }
    };
    GameObject* root = GameObject::Create("Root");
    root->AddComponent<Probe>();
    GameObject* child = GameObject::Create("Child", root->transform());
    child->AddComponent<KillsParent>();
    child->AddComponent<Probe>();
    Ref<GameObject> r(root), c(child);
    StepFrames(1);
    DestroyImmediate(child);
    // Both references are already empty without another step, because DestroyImmediate was called
    // from outside the world's step.
    EXPECT_FALSE(r);
    EXPECT_FALSE(c);
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "Child.OnDestroy"), 1);
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "Root.OnDestroy"), 1);
    EXPECT_TRUE(world->roots().empty());
}

TEST_F(LifecycleTest, DestroyRunsChildrenFirst) {
    GameObject* root = GameObject::Create("Root");
    root->AddComponent<Probe>();
    GameObject::Create("Child", root->transform())->AddComponent<Probe>();
    Destroy(root);
    StepFrames(1);
    EXPECT_LT(IndexOf("Child.OnDestroy"), IndexOf("Root.OnDestroy"));
}

TEST_F(LifecycleTest, DestroyRequestedInOnDestroyHappensInSamePass) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    // b is requested only while the destroy pass is handling a, so the single step below shows
    // that the pass also picks up requests added while it runs.
    a->AddComponent<DestroysOther>()->other = b;
    Ref<GameObject> rb(b);
    Destroy(a);
    StepFrames(1);
    EXPECT_FALSE(rb);
}

TEST_F(LifecycleTest, DelayedDestroyUsesScaledTime) {
    Ref<GameObject> go(GameObject::Create("Later"));
    Destroy(go.get(), 1.0f);
    // 59 frames of 1/60 s come to about 0.98 s, short of the 1 s delay. The 60th reaches it.
    StepFrames(59);
    EXPECT_TRUE(go);
    StepFrames(1);
    EXPECT_FALSE(go);
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdate) {
    auto* p = GameObject::Create("P")->AddComponent<Probe>();
    StepFrames(1);
    p->set_enabled(false);
    g_trace.clear();
    StepFrames(3);
    EXPECT_TRUE(g_trace.empty());
    // OnEnable comes from set_enabled itself, as no step follows before the check.
    p->set_enabled(true);
    EXPECT_EQ(g_trace.back(), "P.OnEnable");
}

// A component re-enabled by an earlier one mid-Update waits for the next frame and then runs once;
// one enabled and disabled again in the same Update never runs.
TEST_F(LifecycleTest, ComponentsToggledDuringUpdateRunFromTheNextFrameOnce) {
    // Creation order matters: T updates first, so it toggles the others before their turn in the
    // same frame.
    auto* t = GameObject::Create("T")->AddComponent<Toggler>();
    auto* again = GameObject::Create("Again")->AddComponent<Probe>();
    auto* off = GameObject::Create("Off")->AddComponent<Probe>();
    auto* last = GameObject::Create("Last")->AddComponent<Probe>();
    StepFrames(1);
    // Starts out disabled, so that the toggler's enable is a real change which its disable then
    // takes back.
    off->set_enabled(false);
    t->reenable = {again, last};
    t->enableThenDisable = {off};
    g_trace.clear();
    StepFrames(1);
    // Keeps only the Update entries, in order. The dot belongs to the seven characters compared:
    // "Again.FixedUpdate" ends in "dUpdate" and is left out. The size check also keeps size() - 7
    // from wrapping around on short strings.
    auto updates = [] {
        std::vector<std::string> u;
        for (auto& s : g_trace)
            if (s.size() > 7 && s.compare(s.size() - 7, 7, ".Update") == 0) u.push_back(s);
        return u;
    };
    // Again and Last were enabled when the frame began, yet being toggled costs them this frame's
    // turn.
    EXPECT_EQ(updates(), (std::vector<std::string>{"T.Update"}));
    g_trace.clear();
    StepFrames(1);
    EXPECT_EQ(updates(), (std::vector<std::string>{"T.Update", "Again.Update", "Last.Update"}));
    g_trace.clear();
    StepFrames(1);
    EXPECT_EQ(updates(), (std::vector<std::string>{"T.Update", "Again.Update", "Last.Update"}));
}

TEST_F(LifecycleTest, GetComponentMatchesSubclasses) {
    GameObject* go = GameObject::Create("G");
    go->AddComponent<Probe>();
    EXPECT_NE(go->GetComponent<Component>(), nullptr);
    EXPECT_EQ(go->GetComponent<Transform>(), go->transform());
    EXPECT_NE(go->GetComponent<Probe>(), nullptr);
    GameObject* child = GameObject::Create("C", go->transform());
    child->AddComponent<Panel>();
    child->SetActive(false);
    // The panel sits on an inactive child, which the search passes over unless its argument is
    // true.
    EXPECT_EQ(go->GetComponentInChildren<Panel>(), nullptr);
    EXPECT_NE(go->GetComponentInChildren<Panel>(true), nullptr);
}

struct TimeProbe : testing_support::TestWorld {};

TEST_F(TimeProbe, DeltaIsCappedAndScaled) {
    // A step of 1 s is cut to 1/3 s, so a long stall cannot move the game by its full length.
    world->Step(1.0f);
    EXPECT_FLOAT_EQ(world->unscaledDeltaTime(), 1.0f / 3.0f);
    world->timeScale = 0.5f;
    world->Step(0.1f);
    EXPECT_FLOAT_EQ(world->deltaTime(), 0.05f);
    // Game time adds up the capped and scaled deltas: 1/3 from the first step, then 0.1 * 0.5 =
    // 0.05.
    EXPECT_NEAR(world->time(), 1.0 / 3.0 + 0.05, 1e-6);
}

TEST_F(TimeProbe, HitStopSlowsGameTimeForRealSecondsAndNeverUnpauses) {
    // The first argument is the length in real seconds, the second the speed: a step of 0.1 s at
    // speed 0.2 gives a delta of 0.02.
    world->HitStop(0.25f, 0.2f);
    world->Step(0.1f);
    EXPECT_FLOAT_EQ(world->deltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(world->unscaledDeltaTime(), 0.1f) << "real time runs on";
    // A pause set during the hit-stop is still there after it ends.
    world->timeScale = 0.0f;
    // Of the 0.25 s, 0.15 s is left here. It runs down in real time, so it ends although timeScale
    // is 0.
    for (int i = 0; i < 5; ++i) world->Step(0.1f);
    EXPECT_FLOAT_EQ(world->hitStopLeft(), 0.0f);
    EXPECT_FLOAT_EQ(world->timeScale, 0.0f);
    EXPECT_FLOAT_EQ(world->deltaTime(), 0.0f);
    world->timeScale = 1.0f;
    world->Step(0.1f);
    EXPECT_FLOAT_EQ(world->deltaTime(), 0.1f) << "full speed once it is over";
}

TEST_F(TimeProbe, TransformHierarchyComposesPose) {
    GameObject* p = GameObject::Create("P");
    GameObject* c = GameObject::Create("C", p->transform());
    p->transform()->set_position({1, 0, 0});
    p->transform()->set_rotation(Quaternion::Euler(0, 90, 0));
    c->transform()->set_localPosition({0, 0, 1});
    // The parent's 90 degree turn about Y takes the child's local +Z to +X, so (1,0,0) + (1,0,0) =
    // (2,0,0).
    EXPECT_EQ(c->transform()->position(), Vector3(2, 0, 0));
    EXPECT_EQ(c->transform()->forward(), Vector3(1, 0, 0));
    // With true the child keeps its world pose, so its local values are worked out anew when the
    // parent is dropped.
    c->transform()->SetParent(nullptr, true);
    EXPECT_EQ(c->transform()->position(), Vector3(2, 0, 0));
    // World +Z is the child's local -X once it faces +X.
    EXPECT_EQ(c->transform()->InverseTransformPoint({2, 0, 1}), Vector3(-1, 0, 0));
}

}  // namespace

#include "platform/core/Runner.h"

namespace {

struct Quitter : engine::Component {
    int updates = 0;
    bool quitSeen = false;
    void Update() override {
        // Asks to quit in the 30th Update. That frame is still counted, which gives r.frames = 30,
        // well before the limit of 10 seconds.
        if (++updates == 30) world().RequestQuit();
    }
    void OnApplicationQuit() override { quitSeen = true; }
};

TEST_F(LifecycleTest, HeadlessRunnerStopsAtLimitOrQuitAndSendsQuit) {
    auto* q = engine::GameObject::Create("Q")->AddComponent<Quitter>();
    engine::RunOptions o;
    o.seconds = 10.0;
    engine::RunResult r = engine::RunHeadless(*world, o);
    EXPECT_TRUE(r.quitRequested);
    EXPECT_EQ(r.frames, 30);
    EXPECT_TRUE(q->quitSeen);
}

}  // namespace

namespace {

struct LateSystem : engine::WorldSystem {
    explicit LateSystem(engine::World&) {}
    int tweens = 0;
    void TweenPhase(float) override { ++tweens; }
};
// Makes another system from inside its own phase, as a button click starting the first tween does.
struct MakerSystem : engine::WorldSystem {
    explicit MakerSystem(engine::World& w) : world(w) {}
    engine::World& world;
    void InputPhase() override {
        // Repeated calls return the system made by the first one, so asking inside a phase on each
        // frame does not add more.
        for (int i = 0; i < 3; ++i) world.GetSystem<LateSystem>();
    }
    int order() const override { return -10; }
};

TEST_F(LifecycleTest, SystemMadeDuringAPhaseJoinsTheNextPhase) {
    world->GetSystem<MakerSystem>();
    StepFrames(2);
    ASSERT_NE(world->FindSystem<LateSystem>(), nullptr);
    // Two frames give two calls, so the system made in the first frame's InputPhase already took
    // part in that frame's TweenPhase.
    EXPECT_EQ(world->FindSystem<LateSystem>()->tweens, 2);
}

// Steps or tears down its own world from inside the world's callbacks.
enum class Reenter { StepInUpdate, StepInOnDestroy, DestroyAllInOnDestroy };
struct Reentrant : Component {
    Reenter how = Reenter::StepInUpdate;
    void Update() override {
        // Only the refusal by the world ends this, since an accepted inner step would call this
        // Update again without end.
        if (how == Reenter::StepInUpdate) world().Step(1.0f / 60.0f);
    }
    void OnDestroy() override {
        if (how == Reenter::StepInOnDestroy) world().Step(1.0f / 60.0f);
        if (how == Reenter::DestroyAllInOnDestroy) world().DestroyAll();
    }
};

TEST_F(LifecycleTest, AStepFromInsideAStepIsRefusedNamingTheFix) {
    GameObject::Create("Reentrant")->AddComponent<Reentrant>();
    const uint64_t before = world->frameCount();
    StepFrames(1);
    // The frame count rises by one, for the outer step alone.
    EXPECT_EQ(world->frameCount(), before + 1);  // the inner step did not run
    EXPECT_TRUE(LoggedAt(LogType::Error, "World::Step refused: called from inside this world's own step"));
    EXPECT_TRUE(Logged("Invoke, a routine or Tweens::DelayedCall"));
    EXPECT_FALSE(world->stepping());
    StepFrames(2);  // the guard is let go after each frame
    EXPECT_EQ(world->frameCount(), before + 3);
}

// A teardown reached from a callback of a teardown is refused; the outer one finishes its work.
TEST_F(LifecycleTest, ATeardownOrStepFromInsideATeardownIsRefused) {
    struct Case {
        const char* name;
        Reenter how;
        // Chooses which teardown is already running when the callback makes its call.
        bool destroyAll;  // the outer teardown: DestroyAll, or the end-of-frame destroy pass
        const char* refusal;
    };
    for (const Case& c : {
             Case{"DestroyAll in a destroy pass", Reenter::DestroyAllInOnDestroy, false, "World::DestroyAll refused"},
             Case{"DestroyAll in DestroyAll", Reenter::DestroyAllInOnDestroy, true, "World::DestroyAll refused"},
             Case{"Step in DestroyAll", Reenter::StepInOnDestroy, true, "a teardown of this world's objects"},
         }) {
        SCOPED_TRACE(c.name);
        // Two of the cases expect the same refusal text, so a line left from the earlier one would
        // satisfy the later one.
        log->lines.clear();
        GameObject* victim = GameObject::Create("Victim");
        victim->AddComponent<Reentrant>()->how = c.how;
        Ref<GameObject> bystander = GameObject::Create("Bystander");
        const uint64_t frames = world->frameCount();
        if (c.destroyAll) {
            world->DestroyAll();
            EXPECT_TRUE(world->roots().empty());
        } else {
            Destroy(victim);
            StepFrames(1);
            EXPECT_TRUE(bystander) << "the refused DestroyAll destroyed the rest of the world";
        }
        EXPECT_TRUE(LoggedAt(LogType::Error, c.refusal));
        // DestroyAll advances no frame, and the refused inner step adds none. Only the branch that
        // calls StepFrames counts one.
        EXPECT_EQ(world->frameCount(), frames + (c.destroyAll ? 0 : 1));
        EXPECT_FALSE(world->destroying());
        // Clears away the bystander that survives the deferred case, so the next case starts with
        // an empty world.
        world->DestroyAll();
    }
}

TEST_F(LifecycleTest, SteppingOrDestroyingAnotherWorldLeavesTheCurrentOneCurrent) {
    World* mine = world.get();
    {
        World other;
        EXPECT_EQ(World::Current(), &other);  // a new world is current
        // Makes the fixture's world current again before the other one steps, so the check below
        // can tell whether Step puts back what it found.
        mine->MakeCurrent();
        other.Step(1.0f / 60.0f);
        EXPECT_EQ(World::Current(), mine);
        {
            World::CurrentScope scope(&other);
            EXPECT_EQ(World::Current(), &other);
        }
        EXPECT_EQ(World::Current(), mine);
    }
    // The other world has been destroyed by now, and its end must not change which world is
    // current.
    EXPECT_EQ(World::Current(), mine);
}

}  // namespace
