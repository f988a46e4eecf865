// The army's cost: frames of a level with a 100-soldier army (animators, bodies, contacts) beside
// the same level without one, stepped in turn in one run; and the cost of one merge.
#include <benchmark/benchmark.h>

#include "ArmyLevel.h"

#include <chrono>
#include <cmath>
#include <memory>

#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "platform/physics/Physics.h"

namespace {

using namespace engine;
using bench::ArmyLevel;
using bench::kFrame;
using bench::Sway;

// Frames of a level with a 100-soldier army, as simulated seconds per wall second.
void BM_ArmyLevel_100Soldiers(benchmark::State& state) {
    ArmyLevel level(100);
    double wall = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        wall += level.Step();
        ++frames;
    }
    state.counters["realtime_x"] = double(frames) * kFrame / wall;
    state.counters["frame_us"] = wall / double(frames) * 1e6;
    level.world->MakeCurrent();
    state.counters["contacts"] = double(level.world->GetSystem<PhysicsSystem>().contactCount());
}
BENCHMARK(BM_ArmyLevel_100Soldiers)->Unit(benchmark::kMicrosecond);

// Frame cost against army size: linear means us_per_soldier stays flat.
void BM_ArmyLevel_Soldiers(benchmark::State& state) {
    const int n = (int)state.range(0);
    ArmyLevel level(n), empty(0);
    double wall = 0, wallEmpty = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        wall += level.Step();
        wallEmpty += empty.Step();
        ++frames;
    }
    state.counters["frame_us"] = wall / double(frames) * 1e6;
    state.counters["us_per_soldier"] = (wall - wallEmpty) / double(frames) / n * 1e6;
    state.counters["realtime_x"] = double(frames) * kFrame / wall;
    level.world->MakeCurrent();
    state.counters["contacts"] = double(level.world->GetSystem<PhysicsSystem>().contactCount());
}
BENCHMARK(BM_ArmyLevel_Soldiers)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);

// One stray walking into its partner in a 50-soldier army, beside the same number of frames in
// which nothing merges; the difference is what the merge costs.
void BM_OneMerge_In50SoldierArmy(benchmark::State& state) {
    ArmyLevel merging(50), idle(50);
    merging.army->GetComponent<Sway>()->set_enabled(false);
    idle.army->GetComponent<Sway>()->set_enabled(false);
    auto stray = Resources::Load<Template>(*merging.world, "Units/MeleeSoldier1");
    double tMerge = 0, tIdle = 0;
    int64_t merges = 0, frames = 0;
    for (auto _ : state) {
        merging.world->MakeCurrent();
        // The first soldier is a level-1 melee one: a stray just in front of it merges with it.
        GameObject* partner = merging.army->childList.front().get();
        const Vector3 at = partner->transform()->position();
        const size_t before = merging.army->childList.size();
        Ref<GameObject> s = Instantiate(stray, at + Vector3(0.2f, 0, 0.4f), Quaternion::identity());
        int n = 0;
        do {
            tMerge += merging.Step();
            tIdle += idle.Step();
            ++n;
        } while (n < 600 && (s || merging.army->childList.size() != before));
        frames += n;
        ++merges;
        // Put a level-1 soldier back at the front for the next round.
        merging.world->MakeCurrent();
        GameObject* made = merging.army->childList.back().get();
        merging.army->childList.pop_back();
        Destroy(made);
        GameObject* again = merging.AddMember("Units/MeleeSoldier1", merging.army->transform()->InverseTransformPoint(at));
        merging.army->childList.pop_back();
        merging.army->childList.insert(merging.army->childList.begin(), Ref<GameObject>(again));
        tMerge += merging.Step();
        tIdle += idle.Step();
    }
    state.counters["frames_per_merge"] = double(frames) / double(merges);
    state.counters["us_per_merge_over_idle"] = (tMerge - tIdle) / double(merges) * 1e6;
}
BENCHMARK(BM_OneMerge_In50SoldierArmy)->Unit(benchmark::kMillisecond);

}  // namespace
