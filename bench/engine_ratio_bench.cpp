// Engine hot paths against the plainest loop doing the same work. Both sides alternate inside one
// benchmark loop and the ratio is printed as a counter, so machine noise between runs cannot skew it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/tween/Tween.h"
#include "platform/tween/internal/TweenSystem.h"
#include "platform/ui/UI.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs `a` and `b` once per iteration and reports a's time over b's. The side that goes first
// alternates, so whatever one side leaves in the caches favours neither.
template <class A, class B>
void Interleaved(benchmark::State& state, A&& a, B&& b, double itemsPerSide) {
    double ta = 0, tb = 0;
    bool aFirst = true;
    auto timed = [](auto& f) {
        auto t0 = Clock::now();
        f();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    for (auto _ : state) {
        if (aFirst) {
            ta += timed(a);
            tb += timed(b);
        } else {
            tb += timed(b);
            ta += timed(a);
        }
        aFirst = !aFirst;
    }
    state.counters["ratio"] = tb > 0 ? ta / tb : 0.0;
    state.counters["ns_per_item"] = ta * 1e9 / (double(state.iterations()) * itemsPerSide);
}

struct Empty : engine::Component {
    void Update() override { benchmark::ClobberMemory(); }
};

// Update dispatch of the frame loop against a bare loop of virtual calls on the same components.
void BM_UpdateDispatch_OverBareVirtualLoop(benchmark::State& state) {
    engine::Debug::SetConsoleEnabled(false);
    engine::World world;
    world.fixedDeltaTime = 1000.0f;  // only the Update loop is measured
    std::vector<engine::Component*> comps;
    const int n = (int)state.range(0);
    for (int i = 0; i < n; ++i) comps.push_back(engine::GameObject::Create("Unit")->AddComponent<Empty>());
    world.Step(1.0f / 60.0f);
    Interleaved(
        state, [&] { world.Step(1.0f / 60.0f); },
        [&] {
            for (engine::Component* c : comps) c->Update();
        },
        n);
}
BENCHMARK(BM_UpdateDispatch_OverBareVirtualLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

template <int N>
struct Part : engine::Component {};
struct Base : engine::Component {};
struct Derived : Base {};

// GetComponent of the last of 8 components (a subclass query) against the dynamic_cast scan it replaced.
void BM_GetComponent8_OverDynamicCastScan(benchmark::State& state) {
    engine::Debug::SetConsoleEnabled(false);
    engine::World world;
    std::vector<engine::GameObject*> objs;
    for (int i = 0; i < 1000; ++i) {
        auto* go = engine::GameObject::Create("Eight");
        go->AddComponent<Part<1>>();
        go->AddComponent<Part<2>>();
        go->AddComponent<Part<3>>();
        go->AddComponent<Part<4>>();
        go->AddComponent<Part<5>>();
        go->AddComponent<Part<6>>();
        go->AddComponent<Derived>();  // with the transform: 8 components
        objs.push_back(go);
    }
    Interleaved(
        state,
        [&] {
            for (auto* go : objs) benchmark::DoNotOptimize(go->GetComponent<Base>());
        },
        [&] {
            for (auto* go : objs) {
                Base* found = nullptr;
                for (auto& c : go->components())
                    if ((found = dynamic_cast<Base*>(c.get()))) break;
                benchmark::DoNotOptimize(found);
            }
        },
        (double)objs.size());
}
BENCHMARK(BM_GetComponent8_OverDynamicCastScan)->Unit(benchmark::kMicrosecond);

// A UI raycast over 200 widgets in a screen canvas, inside a scene of 5,000 other objects, against
// a bare loop testing the same 200 screen rectangles. Arg 0: the UI did not change since the last
// raycast (cached placements). Arg 1: one widget moves before every raycast, so every cached
// placement is recomputed. Arg 2: the event system's whole input phase for a pointer that stands
// still over an unchanged UI.
void BM_UiRaycast200_OverBareRectLoop(benchmark::State& state) {
    const int mode = (int)state.range(0);
    state.SetLabel(mode == 0 ? "unchanged UI" : mode == 1 ? "a widget moved before each" : "still pointer, input phase");
    engine::Debug::SetConsoleEnabled(false);
    engine::World world;
    engine::RegisterUiTypes(engine::TypeRegistry::Get());
    for (int i = 0; i < 5000; ++i) engine::GameObject::Create("Prop")->AddComponent<Empty>();
    auto* canvasGo = engine::GameObject::Create("Canvas");
    canvasGo->AddComponent<engine::RectTransform>();
    canvasGo->AddComponent<engine::Canvas>();
    std::vector<engine::RectTransform*> rects;
    for (int i = 0; i < 200; ++i) {
        auto* w = engine::GameObject::Create("Widget", canvasGo->transform());
        auto* rt = w->AddComponent<engine::RectTransform>();
        rt->set_sizeDelta({60, 40});
        rt->set_anchoredPosition({float(i % 10) * 70 - 315, float(i / 10) * 50 - 475});
        w->AddComponent<engine::Image>();
        rects.push_back(rt);
    }
    auto& events = world.GetSystem<engine::EventSystem>();
    const engine::Vector2 point{360, 640};
    world.GetSystem<engine::InputSystem>().QueuePointerMove(point);
    world.Step(1.0f / 60.0f);
    world.Step(1.0f / 60.0f);  // no new events: the pointer now stands still
    std::vector<engine::Rect> screen;
    for (auto* rt : rects) screen.push_back(rt->GetScreenRect());
    engine::RectTransform* mover = rects.back();
    const engine::Vector2 home = mover->anchoredPosition();
    int flip = 0;
    Interleaved(
        state,
        [&] {
            if (mode == 2) {
                events.InputPhase();
                return;
            }
            if (mode == 1) mover->set_anchoredPosition(home + engine::Vector2(float(++flip & 1), 0));
            benchmark::DoNotOptimize(events.Raycast(point));
        },
        [&] {
            int hit = -1;
            for (int i = 0; i < (int)screen.size(); ++i)
                if (screen[(size_t)i].Contains(point)) hit = i;
            benchmark::DoNotOptimize(hit);
        },
        1);
    if (mode == 2) state.counters["raycasts"] = (double)events.pointerRaycasts();
}
BENCHMARK(BM_UiRaycast200_OverBareRectLoop)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// 64,000 running float-field tweens (default ease) against a loop doing the same ease and lerp
// inline over the same data (each value its own time, duration, start and end), writing the same floats.
void BM_FloatTweens64k_OverInlineEaseLerp(benchmark::State& state) {
    engine::Debug::SetConsoleEnabled(false);
    engine::World world;
    world.MakeCurrent();
    const size_t n = 64000;
    const float dt = 1.0f / 60.0f;
    std::vector<float> values(n, 0.0f), from(n, 0.0f), to(n, 1.0f), duration(n);
    for (size_t i = 0; i < n; ++i) {
        duration[i] = 100000.0f + (float)(i % 7);
        engine::Tweens::To(&values[i], to[i], duration[i]);
    }
    engine::TweenSystem& sys = world.GetSystem<engine::TweenSystem>();
    sys.TweenPhase(dt);  // starts them
    std::vector<double> elapsed(n, dt);
    uint64_t allocs = 0;
    Interleaved(
        state,
        [&] {
            const uint64_t before = bench::Allocations();
            sys.TweenPhase(dt);
            allocs += bench::Allocations() - before;
        },
        [&] {
            for (size_t i = 0; i < n; ++i) {
                elapsed[i] += dt;
                const float t = (float)(elapsed[i] / duration[i]);
                const float e = t * (2.0f - t);
                values[i] = from[i] + (to[i] - from[i]) * e;
            }
            benchmark::ClobberMemory();
        },
        (double)n);
    state.counters["allocs_per_frame"] = (double)allocs / (double)state.iterations();
    if (sys.aliveCount() != n) state.SkipWithError("tweens ended early");
}
BENCHMARK(BM_FloatTweens64k_OverInlineEaseLerp)->Unit(benchmark::kMicrosecond);

}  // namespace
