// What a frame of an army level asks of the GPU: the draw list's batches (one draw call each) and
// the time to build it, at army sizes from 10 to 400.
#include <benchmark/benchmark.h>

#include "ArmyLevel.h"

#include <chrono>

#include "platform/render/DrawList.h"

namespace {

using bench::ArmyLevel;

void BM_DrawList_Soldiers(benchmark::State& state) {
    const int n = (int)state.range(0);
    ArmyLevel level((int)n);
    engine::DrawList list;
    double wall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        level.Step();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        engine::BuildDrawList(*level.world, *level.camera, list);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(list.instances.data());
    }
    state.counters["draw_calls"] = double(list.batchCount());
    state.counters["instances"] = double(list.instances.size());
    state.counters["build_us"] = wall / double(state.iterations()) * 1e6;
    state.counters["build_ns_per_instance"] = wall / double(state.iterations()) / double(list.instances.size()) * 1e9;
}
BENCHMARK(BM_DrawList_Soldiers)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
