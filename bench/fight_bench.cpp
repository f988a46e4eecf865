// The largest fight the levels hold, from the shipped unit templates: an army of melee and ranged
// soldiers against melee enemies, archers and gunners, with arrows and bullet shots in flight, run
// until one side is gone. Reports simulated seconds per wall second.
#include <benchmark/benchmark.h>

#include "GameWorld.h"

#include <string>

#include "RegisterGameTypes.h"
#include "army/ModelParent.h"
#include "army/ParticleManager.h"
#include "combat/Enemy.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "platform/physics/Physics.h"

namespace {

using namespace engine;

// One battle in its own world: the constructor builds both sides and pairs them, the caller steps
// the world until Over() returns true. There is no destructor that clears the scene, so the caller
// does that through the public world pointer.
struct Fight {
    std::unique_ptr<World> world;
    ModelParent* army = nullptr;

    Fight(int soldiers, int enemies) {
        // Must come first: it makes the new world current, and the Create and Load calls below
        // name no world.
        world = MakeGameWorld();
        auto* level = GameObject::Create("Level")->transform();
        GameObject::Create("Effects", level)->AddComponent<ParticleManager>()->mergeEffect =
            Resources::Load<Template>("Pieces/ArmyMergeEffect");
        auto* fallen = GameObject::Create("Fallen", level)->transform();
        auto* armyGo = GameObject::Create("Army", level);
        army = armyGo->AddComponent<ModelParent>();
        army->sceneParent = fallen;
        const char* soldierKinds[] = {"Units/MeleeSoldier3", "Units/MeleeSoldier2", "Units/RangedSoldier2", "Units/RangedSoldier3"};
        // Rows of six, centred on x = 0 and going back along -z: soldier 7 stands at x = -1.35, z
        // = -0.9.
        for (int i = 0; i < soldiers; ++i) {
            GameObject* s = Instantiate(Resources::Load<Template>(soldierKinds[i % 4]),
                                        Vector3((i % 6) * 0.9f - 2.25f, 0, -(float)(i / 6) * 0.9f), Quaternion::identity(),
                                        armyGo->transform());
            army->childList.emplace_back(s);
        }
        const char* enemyKinds[] = {"Units/EnemyMelee3", "Units/EnemyMelee2", "Units/EnemyRanged1", "Units/EnemyRanged3"};
        // Enemies start at z = 9 with wider gaps, turned 180 degrees to face the army. Ten of them
        // fill one row and put four in a second at z = 10.2.
        for (int i = 0; i < enemies; ++i) {
            GameObject* e = Instantiate(Resources::Load<Template>(enemyKinds[i % 4]),
                                        Vector3((i % 6) * 1.2f - 3.0f, 0, 9.0f + (float)(i / 6) * 1.2f),
                                        Quaternion::Euler({0, 180, 0}), level);
            // The unit's own type picks its list; anything other than RangedEnemy counts as melee.
            auto* lu = e->GetComponent<Scripts::TamskGameKit::Tools::LevelUpdater>();
            (lu->type == Scripts::TamskGameKit::Tools::CharacterType::RangedEnemy ? army->rangedEnemyList
                                                                                  : army->meleeEnemyList)
                .emplace_back(e);
        }
        // Both lists are full by now; these frames let the new components start before the sides
        // are matched.
        world->Step(1.0f / 60.0f);
        world->Step(1.0f / 60.0f);
        army->MatchMeleeChildAndEnemy();
        army->MatchRangedSoldierChildAndEnemy();
    }
    bool Over() { return army->CheckLastEnemy() || army->CheckLastChild(); }
};

void BM_LargestFight(benchmark::State& state) {
    Debug::SetConsoleEnabled(false);
    RegisterGameTypes();
    double simulated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fight f((int)state.range(0), (int)state.range(1));
        state.ResumeTiming();
        // Capped at 7200 frames, 120 simulated seconds, so a stalemate still ends.
        int frames = 0;
        while (!f.Over() && frames < 60 * 120) f.world->Step(1.0f / 60.0f), ++frames;
        simulated += frames / 60.0;
        state.PauseTiming();
        // Teardown happens while the timer is paused. Without the explicit reset, the world would
        // be freed at the end of the loop body, after timing resumes.
        f.world->DestroyAll();
        f.world.reset();
        state.ResumeTiming();
    }
    // kIsRate divides the total by the measured time, which leaves out the paused setup and
    // teardown.
    state.counters["sim_seconds_per_wall_second"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["sim_seconds_per_fight"] = simulated / (double)state.iterations();
}
// Soldiers against enemies: the biggest level fight, and a crowd well beyond it.
BENCHMARK(BM_LargestFight)->Args({16, 10})->Args({48, 30})->Unit(benchmark::kMillisecond);

}  // namespace
