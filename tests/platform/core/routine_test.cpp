/*
 * Covers code that runs later or through a level of indirection: coroutines, named invokes, async
 * delays, events and reflected calls. Walker and the other helpers note what ran and in what
 * order; the tests start something, step frames of 1/60 s and compare the notes. Coroutines and
 * invokes follow scaled time and async delays unscaled time, which the tests tell apart by setting
 * timeScale to zero. Types whose members are reached by name must be registered with the
 * TypeRegistry first.
 */
#include <string>
#include <vector>

#include "TestWorld.h"
#include "platform/core/Event.h"
#include "platform/core/World.h"

using namespace engine;

namespace {

struct Walker : Component {
    std::vector<std::string> steps;
    int invoked = 0;
    // Leaves one note on each side of the wait, so one step means still waiting and two mean
    // finished.
    Routine Walk(double seconds) {
        steps.push_back("before");
        co_await Wait::Seconds(seconds);
        steps.push_back("after");
    }
    Routine Frames() {
        steps.push_back("f0");
        co_await Wait::Frame();
        steps.push_back("f1");
        co_await Wait::Frame();
        steps.push_back("f2");
    }
    void Ping() { ++invoked; }
    // Exposes Ping under its name, which Invoke, IsInvoking and CancelInvoke take as a string.
    static void Reflect(Type<Walker>& t) { t.base<Component>().method("Ping", &Walker::Ping); }
};

class RoutineTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        TypeRegistry::Get().Register<Walker>("Walker");
        walker = GameObject::Create("Walker")->AddComponent<Walker>();
    }
    Walker* walker = nullptr;
};

TEST_F(RoutineTest, CodeBeforeFirstWaitRunsInsideStartCoroutine) {
    Coroutine c = walker->StartCoroutine(walker->Walk(1.0));
    EXPECT_TRUE(c);
    EXPECT_EQ(walker->steps, std::vector<std::string>{"before"});
}

TEST_F(RoutineTest, FrameWaitResumesNextFrameNeverTheSame) {
    // "f0" is noted during this call, so the first step adds just "f1" and not "f2" as well.
    walker->StartCoroutine(walker->Frames());
    StepFrames(1);
    EXPECT_EQ(walker->steps, (std::vector<std::string>{"f0", "f1"}));
    StepFrames(1);
    EXPECT_EQ(walker->steps.back(), "f2");
}

TEST_F(RoutineTest, HundredTwentyFramesOfSixtiethReachTwoSeconds) {
    walker->StartCoroutine(walker->Walk(2.0));
    // 119 frames make about 1.983 s. The 120th must complete the wait although 1/60 has no exact
    // binary form.
    StepFrames(119);
    EXPECT_EQ(walker->steps.size(), 1u);
    StepFrames(1);
    EXPECT_EQ(walker->steps.back(), "after");
}

TEST_F(RoutineTest, RoutineEndsWithOwner) {
    struct Case {
        const char* name;
        std::function<void(Walker*)> end;
    };
    std::vector<Case> cases{
        {"destroyed", [](Walker* w) { Destroy(w->gameObject()); }},
        {"deactivated", [](Walker* w) { w->gameObject()->SetActive(false); }},
        {"stopped", [](Walker* w) { w->StopAllCoroutines(); }},
    };
    for (auto& c : cases) {
        Walker* w = GameObject::Create(c.name)->AddComponent<Walker>();
        Ref<Walker> ref(w);
        w->StartCoroutine(w->Walk(0.5));
        c.end(w);
        StepFrames(60);
        // False in the "destroyed" case, where w now points to a freed component and must not be
        // touched.
        if (ref) {
            EXPECT_EQ(w->steps.size(), 1u) << c.name;
            // Picks out the "deactivated" case; the "stopped" walker is still active.
            if (!w->gameObject()->activeSelf()) {
                w->gameObject()->SetActive(true);
                StepFrames(60);
                EXPECT_EQ(w->steps.size(), 1u) << c.name << ": a stopped routine does not come back";
            }
        }
    }
    // Routines that were cut short must also leave the world's list, not merely stop making
    // progress.
    EXPECT_EQ(world->runningRoutines(), 0u);
}

TEST_F(RoutineTest, InvokeSurvivesDeactivationAndCancelStopsIt) {
    walker->Invoke("Ping", 0.5f);
    walker->gameObject()->SetActive(false);
    EXPECT_TRUE(walker->IsInvoking("Ping"));
    // 30 frames of 1/60 s cover the 0.5 s delay. Unlike a coroutine, the pending call outlives the
    // deactivation.
    StepFrames(30);
    EXPECT_EQ(walker->invoked, 1);
    EXPECT_FALSE(walker->IsInvoking("Ping"));

    walker->Invoke("Ping", 0.5f);
    walker->CancelInvoke("Ping");
    StepFrames(60);
    EXPECT_EQ(walker->invoked, 1);
}

TEST_F(RoutineTest, TimeScaleZeroFreezesWaitsAndInvokes) {
    walker->StartCoroutine(walker->Walk(0.5));
    walker->Invoke("Ping", 0.5f);
    world->timeScale = 0.0f;
    StepFrames(120);
    EXPECT_EQ(walker->steps.size(), 1u);
    EXPECT_EQ(walker->invoked, 0);
    world->timeScale = 1.0f;
    // The 120 frozen frames counted for nothing, so the full 0.5 s, or 30 frames, is still to run.
    StepFrames(30);
    EXPECT_EQ(walker->steps.back(), "after");
    EXPECT_EQ(walker->invoked, 1);
}

// Global because CountDown is a free function with no component to hold its results.
std::vector<int> g_ticks;
Task CountDown(int from) {
    // Notes the number before waiting, so from 3 the ticks come at 0, 1 and 2 s, and the final 0
    // at 3 s.
    for (int i = from; i > 0; --i) {
        g_ticks.push_back(i);
        co_await Delay(1.0);
    }
    g_ticks.push_back(0);
}

TEST_F(RoutineTest, AsyncDelaysResumeOnTheFrameLoopOnUnscaledTime) {
    g_ticks.clear();
    CountDown(3);
    EXPECT_EQ(g_ticks, std::vector<int>{3});
    world->timeScale = 0.0f;  // unscaled timers go on
    StepFrames(60);
    EXPECT_EQ(g_ticks, (std::vector<int>{3, 2}));
    // 60 + 120 frames make 3 s, just enough for the last delay to end.
    StepFrames(120);
    EXPECT_EQ(g_ticks, (std::vector<int>{3, 2, 1, 0}));
}

// ---- events ----

struct Listener : Component {
    int calls = 0;
    // Not owned; the test points it at an event on its own stack, which outlives the raises.
    Event<void(int)>* ev = nullptr;
    void OnValue(int) { ++calls; }
    void OnValueRemovingSelf(int) {
        ++calls;
        ev->Remove<&Listener::OnValueRemovingSelf>(this);
    }
};

TEST_F(RoutineTest, ListenerOnDestroyedObjectIsSkippedAndPruned) {
    Event<void(int)> ev;
    auto* a = GameObject::Create("A")->AddComponent<Listener>();
    auto* b = GameObject::Create("B")->AddComponent<Listener>();
    ev.Add<&Listener::OnValue>(a);
    ev.Add<&Listener::OnValue>(b);
    // The listener is never removed by hand. The event has to notice that its target is gone and
    // drop the entry itself.
    Destroy(a->gameObject());
    StepFrames(1);
    ev.Invoke(1);
    EXPECT_EQ(b->calls, 1);
    EXPECT_EQ(ev.size(), 1u);
}

TEST_F(RoutineTest, ListenerRemovingItselfWhileRaised) {
    Event<void(int)> ev;
    auto* a = GameObject::Create("A")->AddComponent<Listener>();
    a->ev = &ev;
    std::vector<std::string> order;
    ev.Add([&](int) { order.push_back("first"); });
    ev.Add<&Listener::OnValueRemovingSelf>(a);
    ev.Add([&](int) { order.push_back("last"); });
    ev.Invoke(1);
    ev.Invoke(2);
    EXPECT_EQ(a->calls, 1);
    // "last" follows "first" in the first raise too, so an entry removed in mid-raise does not
    // make the next listener miss its turn.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "last", "first", "last"}));
}

TEST_F(RoutineTest, BoundDelegatesCompareByObjectAndMethod) {
    auto* a = GameObject::Create("A")->AddComponent<Listener>();
    auto d1 = Delegate<void(int)>::Bind<&Listener::OnValue>(a);
    auto d2 = Delegate<void(int)>::Bind<&Listener::OnValue>(a);
    auto d3 = Delegate<void(int)>::Bind<&Listener::OnValueRemovingSelf>(a);
    EXPECT_TRUE(d1.SameBinding(d2));
    EXPECT_FALSE(d1.SameBinding(d3));
    Event<void(int)> ev;
    ev.Add(d1);
    // d2 is a separate delegate, yet it removes d1, because the match is on object and method.
    ev.Remove(d2);
    EXPECT_TRUE(ev.empty());
    ev.Invoke(0);  // no listeners: nothing happens
}

struct Clicked : Component {
    std::vector<std::string> calls;
    void Press() { calls.push_back("Press()"); }
    void Press(int n) { calls.push_back("Press(" + std::to_string(n) + ")"); }
    static void Reflect(Type<Clicked>& t) {
        // Press is overloaded, so each cast selects one signature; both are registered under the
        // same name and are told apart by argument count.
        t.base<Component>()
            .method("Press", static_cast<void (Clicked::*)()>(&Clicked::Press))
            .method("Press", static_cast<void (Clicked::*)(int)>(&Clicked::Press));
    }
};

TEST_F(RoutineTest, BindableEventRunsDataCallsFirstAndPicksOverloadByArgumentCount) {
    TypeRegistry::Get().Register<Clicked>("Clicked");
    auto* c = GameObject::Create("Target")->AddComponent<Clicked>();
    BindableEvent ev;
    // Added first but expected last, since the persistent calls run ahead of runtime listeners.
    ev.AddListener([&] { c->calls.push_back("runtime"); });
    ev.persistentCalls.push_back({Ref<Object>(c), "Press", {}, false});
    // The final flag says whether the stored argument is passed: true leads to Press(3), false
    // above to Press().
    ev.persistentCalls.push_back({Ref<Object>(c), "Press", Arg{3}, true});
    ev.Invoke();
    EXPECT_EQ(c->calls, (std::vector<std::string>{"Press()", "Press(3)", "runtime"}));
}

TEST_F(RoutineTest, ReflectionReachesBaseFieldsAndMethods) {
    struct Base : Component {
        float speed = 1;
        void Go() { speed = 9; }
        static void Reflect(Type<Base>& t) { t.base<Component>().field("speed", &Base::speed).method("Go", &Base::Go); }
    };
    struct Derived : Base {
        int extra = 0;
        // base<Base>() links the two types, which is how "speed" and "Go" are found from Derived.
        static void Reflect(Type<Derived>& t) { t.base<Base>().field("extra", &Derived::extra); }
    };
    auto& r = TypeRegistry::Get();
    r.Register<Base>("TestBase");
    r.Register<Derived>("TestDerived");
    auto* d = GameObject::Create("D")->AddComponent<Derived>();
    const TypeInfo* t = r.TypeOf(d);
    ASSERT_NE(t, nullptr);
    // Field access works on this pointer rather than on d itself, so the conversion has to come
    // first.
    void* self = t->fromObject(d);
    const FieldInfo* f = t->FindField("speed", self);
    ASSERT_NE(f, nullptr);
    // Handed over by address, so its type has to match the field, which is a float.
    float v = 4;
    f->set(self, &v);
    EXPECT_EQ(d->speed, 4);
    EXPECT_TRUE(r.Call(d, "Go"));
    EXPECT_EQ(d->speed, 9);
    // An unknown name is reported by returning false.
    EXPECT_FALSE(r.Call(d, "Missing"));
    EXPECT_TRUE(t->IsA(r.Of<Component>()));
}

}  // namespace
