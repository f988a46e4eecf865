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
#include "platform/render/Material.h"
#include "platform/tween/Tween.h"
#include "platform/tween/internal/TweenSystem.h"

namespace {

using namespace engine;
constexpr float kDt = 1.0f / 60.0f;

// Allocations made since the scope began.
struct AllocScope {
    uint64_t start = bench::Allocations();
    size_t count() const { return (size_t)(bench::Allocations() - start); }
};

// The same work a float tween does, without any of the bookkeeping (duration 1000 s, from 0 to 1).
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

// 64,000 running float tweens (getter/setter tweens on plain floats), one frame per iteration,
// each frame followed by a bare loop doing the same easing and lerp on the same floats: the ratio
// of the two, measured side by side.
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
    std::vector<double> elapsed(n, kDt);
    size_t allocs = 0;
    double tween = 0, bare = 0;
    for (auto _ : state) {
        AllocScope scope;
        auto t0 = std::chrono::steady_clock::now();
        sys.TweenPhase(kDt);
        auto t1 = std::chrono::steady_clock::now();
        allocs += scope.count();
        tween += std::chrono::duration<double, std::nano>(t1 - t0).count();
        bare += BareLoopNs(values, elapsed, 1) * (double)n;
    }
    const double frames = (double)state.iterations();
    state.counters["ns_per_tween"] = tween / ((double)n * frames);
    state.counters["bare_ns_per_value"] = bare / ((double)n * frames);
    state.counters["ratio"] = bare > 0 ? tween / bare : 0.0;
    state.counters["allocs_per_frame"] = (double)allocs / frames;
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

// 64,000 endless float-field tweens of 0.5 to 3 s, their loop ends spread over every frame (the
// bulk step walks around the tweens whose loop ends), one frame per iteration.
void BM_TweenStaggeredFloatLoops(benchmark::State& state) {
    const size_t n = 64000;
    World world;
    world.MakeCurrent();
    std::vector<float> values(n, 0.0f);
    for (size_t i = 0; i < n; ++i) Tweens::To(&values[i], 1.0f, 0.5f + 2.5f * (float)(i % 997) / 997.0f).SetLoops(-1);
    TweenSystem& sys = world.GetSystem<TweenSystem>();
    sys.TweenPhase(kDt);
    size_t frames = 0;
    double ns = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        sys.TweenPhase(kDt);
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["ns_per_tween"] = frames ? ns / ((double)n * (double)frames) : 0.0;
}
BENCHMARK(BM_TweenStaggeredFloatLoops)->Unit(benchmark::kMicrosecond);

// Heap allocations per tween made once the pools are warm, for each kind of tween the game makes:
// float fields, getter/setter floats, transform moves and material colours named by property.
void BM_TweenWarmCreationAllocations(benchmark::State& state) {
    const size_t n = 4096;
    World world;
    world.MakeCurrent();
    TweenSystem& sys = world.GetSystem<TweenSystem>();
    std::vector<float> values(n, 0.0f);
    std::vector<Transform*> transforms;
    for (size_t i = 0; i < n; ++i) transforms.push_back(GameObject::Create("T")->transform());
    auto material = std::make_shared<Material>();
    material->SetColor("_EmissionColor", Color::black());
    const std::string emission = "_EmissionColor";
    // One round makes n tweens of a kind and runs them to their end, so their records go back to the pools.
    auto allocsPerTween = [&](auto&& make) {
        auto round = [&] {
            for (size_t i = 0; i < n; ++i) make(i);
            sys.TweenPhase(kDt);
        };
        round();
        round();
        AllocScope scope;
        round();
        return (double)scope.count() / (double)n;
    };
    double fieldAllocs = 0, getSetAllocs = 0, moveAllocs = 0, colourAllocs = 0;
    for (auto _ : state) {
        fieldAllocs = allocsPerTween([&](size_t i) { Tweens::To(&values[i], 1.0f, 0.01f); });
        getSetAllocs = allocsPerTween([&](size_t i) {
            float* v = &values[i];
            Tweens::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.01f);
        });
        moveAllocs = allocsPerTween([&](size_t i) { TweenMove(transforms[i], Vector3(1, 2, 3), 0.01f); });
        colourAllocs = allocsPerTween([&](size_t) { TweenColor(material.get(), Color::red(), emission, 0.01f); });
    }
    state.counters["allocs_per_float_field_tween"] = fieldAllocs;
    state.counters["allocs_per_getter_setter_tween"] = getSetAllocs;
    state.counters["allocs_per_move_tween"] = moveAllocs;
    state.counters["allocs_per_colour_property_tween"] = colourAllocs;
}
BENCHMARK(BM_TweenWarmCreationAllocations)->Iterations(3)->Unit(benchmark::kMillisecond);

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
