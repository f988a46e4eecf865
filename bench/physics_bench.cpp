// One physics step of a crowded level (500 moving soldier-sized bodies on a ground box, static triggers
// among them, contact delivery) against a bare Bullet world stepping the same bodies.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "platform/physics/Physics.h"

namespace {

// Bullet allocates through its own hook, not operator new: counted apart, so the engine's own count
// (operator new) and Bullet's can be read side by side.
std::atomic<uint64_t> g_bulletAllocations{0};
void* CountedBulletAlloc(size_t n) {
    g_bulletAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
void BulletFree(void* p) { std::free(p); }
// Still malloc and free underneath, so blocks Bullet took before this runs are freed alike.
[[maybe_unused]] const bool g_bulletHooked = (btAlignedAllocSetCustom(CountedBulletAlloc, BulletFree), true);
uint64_t BulletAllocations() { return g_bulletAllocations.load(std::memory_order_relaxed); }

constexpr int kBodies = 500;
constexpr int kTriggers = 40;
constexpr float kStep = 0.02f;

engine::Vector3 BodyStart(int i) { return {(i % 25) * 0.65f - 8.0f, 0.0f, (i / 25) * 0.65f - 6.5f}; }
engine::Vector3 TriggerPos(int i) { return {(i % 8) * 2.0f - 7.0f, 0.5f, (i / 8) * 2.6f - 5.5f}; }
// Every body walks back and forth, a little sideways, so pairs keep beginning and ending.
engine::Vector3 WalkVelocity(int i, uint64_t step) {
    float dir = ((step / 40) % 2) ? -1.0f : 1.0f;
    return {0.4f * std::sin(i * 0.7f), 0.0f, dir * (1.0f + (i % 3) * 0.2f)};
}

struct Walker : engine::Component {
    engine::Rigidbody* rb = nullptr;
    int index = 0;
    uint64_t step = 0;
    void Start() override { rb = GetComponent<engine::Rigidbody>(); }
    void FixedUpdate() override { rb->set_velocity(WalkVelocity(index, step++)); }
};

struct Counter : engine::Component {
    static inline long contacts = 0;
    static inline long enters = 0;
    void OnTriggerEnter(engine::Collider*) override {
        ++contacts;
        ++enters;
    }
    void OnTriggerStay(engine::Collider*) override { ++contacts; }
    void OnCollisionEnter(const engine::Collision&) override {
        ++contacts;
        ++enters;
    }
    void OnCollisionStay(const engine::Collision&) override { ++contacts; }
};

struct EngineScene {
    engine::World world;
    // Without receivers no component overrides a contact callback; contacts are still tracked.
    explicit EngineScene(bool receivers = true) {
        world.MakeCurrent();
        auto* ground = engine::GameObject::Create("Ground");
        ground->transform()->set_position({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->set_size({100, 1, 100});
        for (int i = 0; i < kTriggers; ++i) {
            auto* t = engine::GameObject::Create("Trap");
            t->transform()->set_position(TriggerPos(i));
            auto* c = t->AddComponent<engine::BoxCollider>();
            c->set_size({1, 1, 0.4f});
            c->set_isTrigger(true);
            if (receivers) t->AddComponent<Counter>();
        }
        for (int i = 0; i < kBodies; ++i) {
            auto* s = engine::GameObject::Create("Soldier");
            s->transform()->set_position(BodyStart(i));
            auto* rb = s->AddComponent<engine::Rigidbody>();
            rb->set_constraints(engine::RigidbodyConstraints::FreezeRotation);
            auto* cap = s->AddComponent<engine::CapsuleCollider>();
            cap->set_radius(0.3f);
            cap->set_height(1.6f);
            cap->set_center({0, 0.8f, 0});
            s->AddComponent<Walker>()->index = i;
            if (receivers) s->AddComponent<Counter>();
        }
        for (int i = 0; i < 10; ++i) world.Step(kStep);  // settle, run starts
    }
    void Step() { world.Step(kStep); }
};

struct RawScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape groundShape{btVector3(50, 0.5f, 50)};
    btBoxShape trapShape{btVector3(0.5f, 0.5f, 0.2f)};
    btCapsuleShape capsule{0.3f, 1.0f};
    btCollisionObject ground;
    std::vector<std::unique_ptr<btCollisionObject>> traps;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    uint64_t step = 0;

    RawScene() {
        world.setGravity(btVector3(0, -9.81f, 0));
        ground.setCollisionShape(&groundShape);
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addCollisionObject(&ground, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        for (int i = 0; i < kTriggers; ++i) {
            auto t = std::make_unique<btCollisionObject>();
            t->setCollisionShape(&trapShape);
            engine::Vector3 p = TriggerPos(i);
            t->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            t->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            world.addCollisionObject(t.get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            traps.push_back(std::move(t));
        }
        btVector3 inertia;
        capsule.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kBodies; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &capsule, inertia);
            auto b = std::make_unique<btRigidBody>(info);
            engine::Vector3 p = BodyStart(i);
            b->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y + 0.8f, p.z)));
            b->setAngularFactor(btVector3(0, 0, 0));
            b->setFriction(0.6f);  // as the engine's bodies
            world.addRigidBody(b.get());
            b->forceActivationState(DISABLE_DEACTIVATION);
            bodies.push_back(std::move(b));
        }
        for (int i = 0; i < 10; ++i) Step();
    }
    void Step() {
        for (int i = 0; i < kBodies; ++i) {
            engine::Vector3 v = WalkVelocity(i, step);
            bodies[(size_t)i]->setLinearVelocity(btVector3(v.x, v.y, v.z));
        }
        ++step;
        world.stepSimulation(kStep, 0);
    }
};

void BM_PhysicsStepEngine(benchmark::State& state) {
    EngineScene scene;
    Counter::contacts = 0;
    long steps = 0;
    for (auto _ : state) {
        scene.Step();
        ++steps;
    }
    state.counters["callbacks/step"] = steps ? (double)Counter::contacts / (double)steps : 0.0;
    state.counters["pairs"] = (double)scene.world.GetSystem<engine::PhysicsSystem>().contactCount();
}
BENCHMARK(BM_PhysicsStepEngine)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepRawBullet(benchmark::State& state) {
    RawScene scene;
    for (auto _ : state) scene.Step();
    state.counters["manifolds"] = scene.dispatcher.getNumManifolds();
}
BENCHMARK(BM_PhysicsStepRawBullet)->Unit(benchmark::kMicrosecond);

// Both side by side in one loop, so the ratio is not skewed by the machine's mood between runs;
// argument 1: contact receivers on every body and trigger, 0: none.
// Allocations are counted after a warm-up of several walk cycles, once the contact pools have
// grown to about the busiest step; pairs still begin and end every step (a step busier than any
// before may still grow one). allocs_per_step is the engine's own (operator new during the engine
// step), bullet_allocs_per_step what Bullet itself allocated during the engine step,
// raw_allocs_per_step everything the raw world's step allocated.
void BM_PhysicsStepEngineOverRaw(benchmark::State& state) {
    EngineScene engineScene(state.range(0) != 0);
    RawScene raw;
    for (int i = 0; i < 400; ++i) {  // five walk cycles
        engineScene.Step();
        raw.Step();
    }
    const long enters0 = Counter::enters;
    using Clock = std::chrono::steady_clock;
    double engineTime = 0, rawTime = 0;
    uint64_t allocs = 0, bulletAllocs = 0, rawAllocs = 0;
    auto engineStep = [&] {
        const uint64_t a0 = bench::Allocations(), b0 = BulletAllocations();
        auto t0 = Clock::now();
        engineScene.Step();
        engineTime += std::chrono::duration<double>(Clock::now() - t0).count();
        allocs += bench::Allocations() - a0;
        bulletAllocs += BulletAllocations() - b0;
    };
    auto rawStep = [&] {
        const uint64_t a0 = bench::Allocations() + BulletAllocations();
        auto t0 = Clock::now();
        raw.Step();
        rawTime += std::chrono::duration<double>(Clock::now() - t0).count();
        rawAllocs += bench::Allocations() + BulletAllocations() - a0;
    };
    // The side that goes first alternates, so what one leaves in the caches favours neither.
    bool engineFirst = true;
    for (auto _ : state) {
        if (engineFirst) {
            engineStep();
            rawStep();
        } else {
            rawStep();
            engineStep();
        }
        engineFirst = !engineFirst;
    }
    const double n = (double)state.iterations();
    state.counters["ratio"] = rawTime > 0 ? engineTime / rawTime : 0.0;
    state.counters["allocs_per_step"] = (double)allocs / n;
    state.counters["bullet_allocs_per_step"] = (double)bulletAllocs / n;
    state.counters["raw_allocs_per_step"] = (double)rawAllocs / n;
    // Contacts that began (each side counted), to show pairs keep beginning while nothing allocates.
    if (state.range(0) != 0) state.counters["enters/step"] = (double)(Counter::enters - enters0) / n;
    state.counters["pairs"] = (double)engineScene.world.GetSystem<engine::PhysicsSystem>().contactCount();
}
BENCHMARK(BM_PhysicsStepEngineOverRaw)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same measurement with a raw world on both sides: what the method reads for equal work (1.00
// when it favours neither side).
void BM_PhysicsStepRawOverRaw(benchmark::State& state) {
    RawScene a, b;
    using Clock = std::chrono::steady_clock;
    double timeA = 0, timeB = 0;
    bool aFirst = true;
    auto timed = [](RawScene& scene, double& total) {
        auto t0 = Clock::now();
        scene.Step();
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    };
    for (auto _ : state) {
        if (aFirst) {
            timed(a, timeA);
            timed(b, timeB);
        } else {
            timed(b, timeB);
            timed(a, timeA);
        }
        aFirst = !aFirst;
    }
    state.counters["ratio"] = timeB > 0 ? timeA / timeB : 0.0;
}
BENCHMARK(BM_PhysicsStepRawOverRaw)->Unit(benchmark::kMicrosecond);

}  // namespace
