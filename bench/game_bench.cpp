// Whole levels played headless by the winning bot, as simulated seconds per wall second of
// stepping (start-up reported beside it): the shipped Level13, and Level13 with a 100-soldier army.
#include <benchmark/benchmark.h>

#include "HeadlessGame.h"

namespace {

constexpr int kLevel13Row = 15;  // the level table's row of Levels/Level13

void PlayLevel(benchmark::State& state, const std::string& dataRoot) {
    double wall = 0, startup = 0, simulated = 0;
    int64_t frames = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<bench::HeadlessGame>(kLevel13Row, dataRoot);
        state.ResumeTiming();
        ok = ok && game->ok;
        startup += game->startupSeconds;
        const double before = game->world->unscaledTime();
        wall += game->Play(300);
        simulated += game->world->unscaledTime() - before;
        frames += game->frames;
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    if (!ok) state.SkipWithError("the start scene or the level did not load");
    const double n = double(state.iterations());
    state.counters["realtime_x"] = simulated / wall;
    state.counters["startup_ms"] = startup / n * 1e3;
    state.counters["game_s"] = simulated / n;
    state.counters["frame_us"] = wall / double(frames) * 1e6;
}

void BM_HeadlessLevel13_Bot(benchmark::State& state) { PlayLevel(state, TROOPLINE_SOURCE_DIR "/data"); }
BENCHMARK(BM_HeadlessLevel13_Bot)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ArmyLevel_100Soldiers_Level13Data(benchmark::State& state) {
    static const std::string data = bench::CrowdData(100);
    PlayLevel(state, data);
}
BENCHMARK(BM_ArmyLevel_100Soldiers_Level13Data)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
