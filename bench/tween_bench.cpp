// Tween step cost against tween count, beside a bare loop doing the same easing and lerp, and
// heap allocations per frame and per tween made once the pools are warm.
#include <benchmark/benchmark.h>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "AllocCounter.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenSystem.h"

namespace {

using namespace engine;
constexpr float kDt = 1.0f / 60.0f;

// Allocations made since the scope began.
struct AllocScope {
    uint64_t start = bench::Allocations();
    size_t count() const { return (size_t)(bench::Allocations() - start); }
};

// The same work a float tween does, without any of the bookkeeping.
double BareLoopNs(std::vector<float>& values, std::vector<double>& elapsed, int frames) {
    const size_t n = values.size();
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        for (size_t i = 0; i < n; ++i) {
            elapsed[i] += kDt;
            float t = (float)(elapsed[i] / 1000.0);
            values[i] = 0.0f + (1.0f - 0.0f) * EaseEval(Ease::OutQuad, t);
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / ((double)n * frames);
}

void BM_TweenBareEaseLerp(benchmark::State& state) {
    const size_t n = (size_t)state.range(0);
    std::vector<float> values(n, 0.0f);
    std::vector<double> elapsed(n, 0.0);
    double ns = 0;
    for (auto _ : state) ns += BareLoopNs(values, elapsed, 1) * (double)n;
    state.counters["ns_per_value"] = ns / ((double)n * (double)state.iterations());
}
BENCHMARK(BM_TweenBareEaseLerp)->Arg(64000)->Unit(benchmark::kMicrosecond);

// 64,000 running float tweens (getter/setter tweens on plain floats), one frame per iteration.
void BM_TweenFloatUpdate(benchmark::State& state) {
    const size_t n = (size_t)state.range(0);
    World world;
    world.MakeCurrent();
    std::vector<float> values(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        float* v = &values[i];
        Tweens::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 1000.0f);
    }
    TweenSystem& sys = world.GetSystem<TweenSystem>();
    sys.TweenPhase(kDt);  // starts them
    size_t allocs = 0;
    size_t frames = 0;
    for (auto _ : state) {
        AllocScope scope;
        sys.TweenPhase(kDt);
        allocs += scope.count();
        ++frames;
        benchmark::DoNotOptimize(values.data());
    }
    std::vector<float> bv(n, 0.0f);
    std::vector<double> be(n, 0.0);
    double bare = BareLoopNs(bv, be, 200);
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < 200; ++f) sys.TweenPhase(kDt);
    double tween = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / ((double)n * 200);
    state.counters["ns_per_tween"] = tween;
    state.counters["bare_ns_per_value"] = bare;
    state.counters["x_bare"] = tween / bare;
    state.counters["allocs_per_frame"] = frames ? (double)allocs / frames : 0.0;
    if (sys.aliveCount() != n) state.SkipWithError("tweens ended early");
}
BENCHMARK(BM_TweenFloatUpdate)->Arg(64000)->Unit(benchmark::kMicrosecond);

// Making and finishing 64,000 tweens a round once the pools are warm: allocations per tween made.
void BM_TweenCreateWarm(benchmark::State& state) {
    const size_t n = (size_t)state.range(0);
    World world;
    world.MakeCurrent();
    std::vector<float> values(n, 0.0f);
    TweenSystem& sys = world.GetSystem<TweenSystem>();
    auto round = [&] {
        for (size_t i = 0; i < n; ++i) {
            float* v = &values[i];
            Tweens::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.01f).SetEase(Ease::Linear);
        }
        sys.TweenPhase(kDt);  // all complete and are recycled
    };
    round();
    round();
    size_t allocs = 0, made = 0;
    double ns = 0;
    for (auto _ : state) {
        AllocScope scope;
        auto t0 = std::chrono::steady_clock::now();
        round();
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        allocs += scope.count();
        made += n;
    }
    state.counters["ns_per_tween_made_and_run"] = made ? ns / (double)made : 0.0;
    state.counters["allocs_per_tween"] = made ? (double)allocs / made : 0.0;
}
BENCHMARK(BM_TweenCreateWarm)->Arg(64000)->Unit(benchmark::kMillisecond);

// 50,000 position tweens on transforms, one frame per iteration.
void BM_TweenTransformMoves(benchmark::State& state) {
    const size_t n = (size_t)state.range(0);
    World world;
    world.MakeCurrent();
    for (size_t i = 0; i < n; ++i) {
        Transform* t = GameObject::Create("T")->transform();
        TweenMove(t, Vector3((float)i, 1.0f, 2.0f), 1000.0f);
    }
    TweenSystem& sys = world.GetSystem<TweenSystem>();
    sys.TweenPhase(kDt);
    size_t allocs = 0, frames = 0;
    double ns = 0;
    for (auto _ : state) {
        AllocScope scope;
        auto t0 = std::chrono::steady_clock::now();
        sys.TweenPhase(kDt);
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        allocs += scope.count();
        ++frames;
    }
    state.counters["ns_per_tween"] = frames ? ns / ((double)n * (double)frames) : 0.0;
    state.counters["allocs_per_frame"] = frames ? (double)allocs / frames : 0.0;
}
BENCHMARK(BM_TweenTransformMoves)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
