// What a frame that changes a setting costs the main thread, against copying the values once:
// the disk work must stay on the writer thread.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/data/SettingsStore.h"

namespace {

struct BenchFolder {
    std::string path;
    BenchFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "settings_bench_XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// A progress file of the size the game keeps: a few ints plus array texts.
void Fill(engine::SettingsStore& s, int keys) {
    s.SetInt("CurrentLevel", 3);
    s.SetInt("CurrentGold", 1200);
    s.SetInt("IsFirstLoad", 1);
    for (int i = 3; i < keys; ++i) {
        if (i % 2)
            s.SetString("item_" + std::to_string(i) + "_v1", "[10,-3,0,42,7]");
        else
            s.SetFloat("value_" + std::to_string(i), (float)i * 0.25f);
    }
    s.Save();
}

void BM_SettingsFrameThatChangesAValue(benchmark::State& state) {
    BenchFolder folder;
    engine::SettingsStore s(folder.path);
    Fill(s, (int)state.range(0));
    int gold = 0;
    for (auto _ : state) {
        s.SetInt("CurrentGold", ++gold);
        s.EndOfFrame();
    }
    s.Save();  // after the timed loop
}
BENCHMARK(BM_SettingsFrameThatChangesAValue)->Arg(8)->Arg(64);

void BM_SettingsCopySnapshot(benchmark::State& state) {
    BenchFolder folder;
    engine::SettingsStore s(folder.path);
    Fill(s, (int)state.range(0));
    for (auto _ : state) {
        engine::SettingsStore::Values copy = s.values();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SettingsCopySnapshot)->Arg(8)->Arg(64);

// Frames that change nothing must cost next to nothing.
void BM_SettingsFrameWithoutChange(benchmark::State& state) {
    BenchFolder folder;
    engine::SettingsStore s(folder.path);
    Fill(s, 64);
    for (auto _ : state) s.EndOfFrame();
}
BENCHMARK(BM_SettingsFrameWithoutChange);

}  // namespace
