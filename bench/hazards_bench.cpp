// A shot tower firing into a 50-soldier army with every bullet drawn from the pool: simulated
// seconds per wall second, and the objects made after warm-up (the pool should make none).
#include <benchmark/benchmark.h>

#include "GameWorld.h"

#include <memory>

#include "RegisterGameTypes.h"
#include "combat/BulletPool.h"
#include "combat/HealthObject.h"
#include "combat/ShotTower.h"
#include "platform/core/Debug.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "platform/physics/Physics.h"

namespace {

using namespace engine;
using namespace Scripts::TamskGameKit::Tools;

constexpr float kFrame = 1.0f / 60.0f;

// Objects (of any kind) made since `before` was taken.
int NextInstanceId() {
    Object probe;
    return probe.GetInstanceID();
}

struct TowerScene {
    TowerScene() {
        world = MakeGameWorld();

        GameObject* poolObject = GameObject::Create("BulletPool");
        pool = poolObject->AddComponent<BulletPool>();
        for (const char* p : {"Pieces/Arrow", "Pieces/PistolBullet", "Pieces/MachineGunBullet"})
            pool->bulletPrefab.push_back(Resources::Load<Template>(*world, p));
        pool->bulletRoot = GameObject::Create("Bullets", poolObject->transform())->transform();
        pool->enemyLayer = 1 << world->NameToLayer("EnemyBullet");

        tower = Instantiate(Resources::Load<Template>(*world, "Pieces/Tower"), Vector3(-4.3f, 0, 0),
                            Quaternion::identity())->GetComponent<ShotTower>();
        tower->interval = 0.05f;  // a heavy gun: 20 shots a second
        // The army in its lane: 5 across, 10 deep, kept alive so the tower never runs out of targets.
        for (int i = 0; i < 50; ++i) {
            GameObject* s = GameObject::Create("Soldier");
            s->set_tag("Player");
            s->set_layer(world->NameToLayer("Soldier"));
            s->transform()->set_position({-2.6f + 0.55f * float(i % 5), 0, -4.0f + 0.8f * float(i / 5)});
            s->AddComponent<Rigidbody>()->set_useGravity(false);
            auto* c = s->AddComponent<CapsuleCollider>();
            c->set_radius(0.25f);
            c->set_height(1.6f);
            c->set_center({0, 0.8f, 0});
            auto* h = s->AddComponent<HealthObject>();
            h->hp = h->maxHp = HealthObject::MAX_HP;
        }
        // Warm-up: the pool fills, the tower tracks everyone and every bullet in flight has been made.
        for (int i = 0; i < 600; ++i) world->Step(kFrame);
    }
    ~TowerScene() { world->DestroyAll(); }

    std::unique_ptr<World> world;
    BulletPool* pool = nullptr;
    ShotTower* tower = nullptr;
};

void BM_ShotTower_Into50Soldiers(benchmark::State& state) {
    TowerScene scene;
    const int made = scene.pool->createdCount();
    const int firstId = NextInstanceId();
    for (auto _ : state) scene.world->Step(kFrame);
    const int objectsMade = NextInstanceId() - firstId - 1;
    state.counters["simulated_s_per_wall_s"] =
        benchmark::Counter(double(kFrame), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["objects_created_after_warmup"] = double(objectsMade);
    state.counters["bullets_made_after_warmup"] = double(scene.pool->createdCount() - made);
    state.counters["bullets_in_pool"] = double(scene.pool->createdCount());
    state.counters["tracked_soldiers"] = double(scene.tower->enemyGrp.size());
}
BENCHMARK(BM_ShotTower_Into50Soldiers)->Unit(benchmark::kMicrosecond);

}  // namespace
