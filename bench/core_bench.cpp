// One frame step over 10,000 components with an empty Update, beside a bare loop of virtual calls.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace {

struct Empty : engine::Component {
    void Update() override { benchmark::ClobberMemory(); }
};

constexpr int kCount = 10000;

// The same 10,000 components are stepped by the world, then called directly in a bare loop;
// the ratio of the two is the figure that counts.
struct Fixture {
    Fixture() {
        engine::Debug::SetConsoleEnabled(false);
        world.fixedDeltaTime = 1000.0f;  // only the Update loop is measured
        for (int i = 0; i < kCount; ++i) comps.push_back(engine::GameObject::Create("Unit")->AddComponent<Empty>());
        world.Step(1.0f / 60.0f);
    }
    engine::World world;
    std::vector<engine::Component*> comps;
};

void SetPerComponent(benchmark::State& state) {
    state.counters["ns_per_component"] =
        benchmark::Counter(double(kCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WorldStep_EmptyUpdate(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) f.world.Step(1.0f / 60.0f);
    SetPerComponent(state);
}
BENCHMARK(BM_WorldStep_EmptyUpdate)->Unit(benchmark::kMicrosecond);

void BM_BareVirtualLoop_SameComponents(benchmark::State& state) {
    Fixture f;
    for (auto _ : state)
        for (engine::Component* c : f.comps) c->Update();
    SetPerComponent(state);
}
BENCHMARK(BM_BareVirtualLoop_SameComponents)->Unit(benchmark::kMicrosecond);

}  // namespace
