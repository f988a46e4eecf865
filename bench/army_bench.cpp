// The army's cost: frames of a level with a 100-soldier army (animators, bodies, contacts) beside
// the same level without one, stepped in turn in one run; and the cost of one merge.
#include <benchmark/benchmark.h>

#include "GameWorld.h"

#include <chrono>
#include <cmath>
#include <memory>

#include "RegisterGameTypes.h"
#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "army/ParticleManager.h"
#include "platform/core/Debug.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "platform/physics/Physics.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.0f / 60.0f;

// Steers the army from side to side, as a player's drag does.
struct Sway : Component {
    void Update() override {
        transform()->set_position({2.0f * std::sin((float)world().time()), 0, transform()->position().z});
    }
};

struct ArmyLevel {
    explicit ArmyLevel(int soldiers) {
        world = MakeGameWorld();
        GameObject* level = GameObject::Create("Level");
        GameObject* ground = GameObject::Create("Ground", level->transform());
        ground->transform()->set_position({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->set_size({40, 1, 80});
        auto* fx = GameObject::Create("Effects", level->transform())->AddComponent<ParticleManager>();
        fx->mergeEffect = Resources::Load<Template>(*world, "Pieces/ArmyMergeEffect");
        framing = GameObject::Create("Framing", level->transform())->AddComponent<FramingGroup>();
        GameObject* a = GameObject::Create("Army", level->transform());
        army = a->AddComponent<ModelParent>();
        army->targetGroup = framing;
        army->sceneParent = level->transform();
        a->AddComponent<Sway>();
        // No level-2 melee soldier: a merged level-1 pair stays a level-2 soldier, no chain follows.
        const char* kinds[] = {"Units/MeleeSoldier1", "Units/RangedSoldier1", "Units/MeleeSoldier3", "Units/RangedSoldier2"};
        // Ten across, 0.75 apart: neighbours stand clear, every soldier stands on the ground.
        for (int i = 0; i < soldiers; ++i) AddMember(kinds[i % 4], {-3.4f + 0.75f * float(i % 10), 0, -0.75f * float(i / 10)});
        for (int i = 0; i < 30; ++i) world->Step(kFrame);
    }
    ~ArmyLevel() {
        world->MakeCurrent();
        world->DestroyAll();
    }
    GameObject* AddMember(const char* unit, Vector3 local) {
        GameObject* s = Instantiate(Resources::Load<Template>(*world, unit), army->transform());
        s->transform()->set_localPosition(local);
        s->GetComponent<ModelChild>()->isOnQuene = true;
        army->childList.emplace_back(s);
        framing->AddMember(s->transform(), 1, 1);
        return s;
    }
    double Step() {
        world->MakeCurrent();
        auto t0 = Clock::now();
        world->Step(kFrame);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }

    std::unique_ptr<World> world;
    ModelParent* army = nullptr;
    FramingGroup* framing = nullptr;
};

void BM_LevelFrames_Army100_vs_NoArmy(benchmark::State& state) {
    ArmyLevel empty(0), full(100);
    double tEmpty = 0, tFull = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        tEmpty += empty.Step();
        tFull += full.Step();
        ++frames;
    }
    state.counters["army_simulated_s_per_wall_s"] = double(frames) * kFrame / tFull;
    state.counters["no_army_simulated_s_per_wall_s"] = double(frames) * kFrame / tEmpty;
    state.counters["frame_us_no_army"] = tEmpty / double(frames) * 1e6;
    state.counters["frame_us_army100"] = tFull / double(frames) * 1e6;
    state.counters["us_per_soldier_per_frame"] = (tFull - tEmpty) / double(frames) / 100.0 * 1e6;
    full.world->MakeCurrent();
    state.counters["contacts"] = double(full.world->GetSystem<PhysicsSystem>().contactCount());
}
BENCHMARK(BM_LevelFrames_Army100_vs_NoArmy)->Unit(benchmark::kMicrosecond);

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
