// Inside of the physics layer, for its sources (and the engine's own tests and benchmarks) only:
// Bullet conversions, the records kept for every collider and body, and the Bullet world with its
// contact bookkeeping. Bodies are in PhysicsBodies.cpp, contacts in PhysicsContacts.cpp.
#pragma once

#include "platform/physics/Physics.h"
#include <cmath>
#include <utility>
#include <vector>
#include <btBulletDynamicsCommon.h>
#include "platform/core/Debug.h"

namespace engine {

// Shared by the physics sources only.
namespace physics_detail {

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

inline PhysicsSystem* SystemOf(const Component* c) { return c->world().FindSystem<PhysicsSystem>(); }

// Pose of a collider's shape in the world: its transform, moved by the scaled centre.
inline btTransform ColliderPose(const Collider* c, const Vector3& scale) {
    Transform* t = c->transform();
    btTransform pose(ToBt(t->rotation()), ToBt(t->position()));
    return pose * btTransform(btQuaternion::getIdentity(), ToBt(Vector3::Scale(c->center(), scale)));
}

inline btTransform TransformPose(const Transform* t) { return btTransform(ToBt(t->rotation()), ToBt(t->position())); }

inline uint64_t PairKey(uint32_t x, uint32_t y) {
    if (x > y) std::swap(x, y);
    return ((uint64_t)x << 32) | y;
}

// Pair key -> slot in the pair pool, open addressing with linear probing. Its array grows only when
// more pairs are alive than ever before, so pairs that begin and end allocate nothing.
class PairTable {
public:
    static constexpr uint32_t kNone = 0xffffffffu;

    uint32_t Find(uint64_t key) const;
    void Insert(uint64_t key, uint32_t value);
    void Erase(uint64_t key);

private:
    struct Slot {
        uint64_t key = 0;
        uint32_t value = 0;
    };
    size_t Home(uint64_t key) const { return (size_t)((key * 0x9E3779B97F4A7C15ull) >> shift_); }
    void Grow();

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    unsigned shift_ = 64;
    size_t count_ = 0;
};

}  // namespace physics_detail
using namespace physics_detail;

// ---------------------------------------------------------------------------------------------
// Records kept by the system for every registered collider and body.

struct BodyRec;

// The components of one object that override a contact callback, in component order. Rebuilt when
// the object gains a component; one that is destroyed stays as a dead ref, which is skipped anyway.
struct Receivers {
    static constexpr size_t kInline = 4;
    uint32_t version = ~0u;  // the object's componentsAdded() when built
    uint32_t count = 0;
    bool overflow = false;  // more than fit here: the object is scanned each time
    Ref<Component> list[kInline];

    void Refresh(const GameObject* go);
};

struct ColRec;

struct Owner {
    bool isBody = false;
    int layer = 0;
    bool hasShape = true;  // bodies without solid colliders never collide
    ColRec* sole = nullptr;  // the one collider behind every contact of this object, if there is one
};

struct ColRec : Owner {
    Collider* c = nullptr;
    // Fixed for the record's life (a trigger switch re-registers the collider); kept here so the
    // per-step loops do not chase into the component.
    Transform* t = nullptr;
    GameObject* go = nullptr;
    Ref<Collider> ref;
    uint32_t id = 0;  // instance id, for pair keys
    bool trigger = false;
    Receivers receivers;  // of the collider's own object
    bool removed = false;  // unregistered while contacts were going out; deleted when they are done
    std::unique_ptr<btCollisionShape> shape;
    Vector3 scale;
    std::unique_ptr<btCollisionObject> obj;  // own object: static collider or trigger
    BodyRec* body = nullptr;                  // attached rigid body (solid part of it, or a trigger following it)
    Rigidbody* rigidbody = nullptr;           // body's component, and its object when not `go`; set with
    GameObject* bodyGo = nullptr;             // `body` (SetBody) so contact delivery need not visit it
    uint64_t stamp = 0;
    bool shapeDirty = false;
    int pairCount = 0;
    size_t index = 0;  // in Impl::cols
};

struct BodyRec : Owner {
    Rigidbody* rb = nullptr;
    Transform* t = nullptr;
    GameObject* go = nullptr;
    bool kinematic = false;  // mirrors rb->isKinematic_, set with the Bullet flags
    int crowd = 0;           // mirrors rb->crowd_
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCollisionShape> ownShape;  // compound, or a placeholder when no solid collider
    std::vector<ColRec*> solids;
    std::vector<ColRec*> triggers;
    btTransform offset = btTransform::getIdentity();  // shape frame relative to the body's transform
    btTransform offsetInv = btTransform::getIdentity();
    btTransform lastWritten = btTransform::getIdentity();
    bool compound = false;
    bool inWorld = false;
    bool multiObject = false;  // some solid collider sits on a descendant
    uint64_t stamp = 0;
    size_t index = 0;
};

struct Pair {
    uint64_t key = 0;
    ColRec* a = nullptr;  // lower instance id; null while the slot is free
    ColRec* b = nullptr;
    Collider* ca = nullptr;  // a's and b's colliders, copied so the per-step loops need not visit a and b
    Collider* cb = nullptr;
    Ref<Collider> refA, refB;
    btRigidBody* bodyA = nullptr;  // a's and b's bodies, valid while `rules` is current
    btRigidBody* bodyB = nullptr;
    uint32_t seen = 0;
    uint32_t firstPoint = 0, pointCount = 0;  // a's view this step, in Impl::eventPoints
    uint32_t rules = 0;  // Impl::rules when the pair last qualified
    bool entered = false;
    bool trigger = false;
};

struct Event {
    enum Kind { Enter, Stay, Exit } kind = Enter;
    bool trigger = false;
    Ref<Collider> a, b;
    ColRec* recA = nullptr;  // a's and b's records when the event was made (see Impl::Current)
    ColRec* recB = nullptr;
    uint32_t firstPoint = 0, pointCount = 0;  // a's view, in Impl::eventPoints
    Vector3 velA, velB;                       // collisions only
};

struct PhysicsSystem::Impl : btOverlapFilterCallback {
    PhysicsSystem* sys = nullptr;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<ColRec*> cols;
    std::vector<BodyRec*> bodies;
    // Pairs in contact live in a pool whose slots are reused; `order` lists the live ones in the
    // order they began, which is the order their events go out in.
    std::vector<Pair> pairs;
    std::vector<uint32_t> freePairs;
    std::vector<uint32_t> order;
    PairTable pairIndex;
    // Per manifold, by its place in the dispatcher's list: the pair its points named last step.
    // Checked before use; it spares the table lookup for manifolds that stayed where they were.
    struct ManifoldHint {
        const btPersistentManifold* manifold = nullptr;
        uint32_t slot = PairTable::kNone;
    };
    std::vector<ManifoldHint> hints;
    // Bumped whenever a collider joins or leaves a body or a body turns kinematic or dynamic: a pair
    // that qualified under the same value still does.
    uint32_t rules = 1;
    uint32_t step = 0;
    // Buffers kept from step to step: once they have grown to the busiest step, nothing here
    // allocates, however many pairs begin and end.
    std::vector<Event> events;
    std::vector<ContactPoint> eventPoints;
    std::vector<ContactPoint> sidePoints;
    int delivering = 0;            // DeliveryScopes open (a callback may step the world)
    std::vector<ColRec*> doomed;   // records removed meanwhile

    Impl();
    ~Impl() override;

    static Owner* OwnerOf(const btCollisionObject* o) { return static_cast<Owner*>(o->getUserPointer()); }
    static const BodyRec* BodyOfOwner(const Owner* o) {
        return o->isBody ? static_cast<const BodyRec*>(o) : static_cast<const ColRec*>(o)->body;
    }
    // The collider behind a manifold side (`index` is the compound child).
    static ColRec* Resolve(Owner* o, int index);

    // ---- bodies (PhysicsBodies.cpp) ----
    void AddOwnObject(ColRec* r);
    void MakeOwnObject(ColRec* r);
    void SetBody(ColRec* r, BodyRec* b);
    void Attach(ColRec* r, BodyRec* b, bool rebuild);
    void Detach(ColRec* r, bool rebuild);
    static BodyRec* FindBodyFor(const Collider* c);
    void ApplyBodyFlags(BodyRec* b);
    void AddBodyToWorld(BodyRec* b);
    void RemoveBodyFromWorld(BodyRec* b);
    void RebuildBody(BodyRec* b);
    void RemoveColRec(ColRec* r);
    void RefreshShape(ColRec* r, const Vector3& scale);
    static bool ScaleChanged(const Vector3& a, const Vector3& b);
    // Before a step (and for queries): moved transforms into Bullet. After it: bodies back out.
    void Sync(bool updateAabbs);
    void WriteBack();

    // ---- contacts (PhysicsContacts.cpp) ----
    // Broadphase: the layer matrix, and no pair that could never produce a contact or a response.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    uint32_t AddPair(ColRec* a, ColRec* b, uint64_t key, bool trigger);
    static btRigidBody* BtBodyOf(const ColRec* r);
    void CacheBodies(Pair& p);
    void ForgetPair(uint32_t slot);
    void RemovePairsOf(ColRec* r);
    static bool Qualifies(const ColRec* a, const ColRec* b, bool& trigger);
    static bool SameCrowd(const BodyRec* a, const BodyRec* b) { return a && b && a->crowd != 0 && a->crowd == b->crowd; }
    // Pairs a step's manifolds into contacts; the points of each go to eventPoints as they come.
    void FindContacts();

    static bool Live(Collider* c);
    static Collider* Current(const Ref<Collider>& ref, ColRec* rec);

    // Component snapshots of the objects being called; a stack, so a nested step stays correct.
    std::vector<Ref<Component>> scratch;
    void CollectReceivers(GameObject* go);
    void CollectReceivers(ColRec* r);

    struct Side {
        const Ref<Collider>& ref;
        ColRec* rec;
    };
    void Call(size_t begin, size_t end, const Event& e, Side self, Side other, const Collision* col);
    static bool Receives(const GameObject* go);
    void DeliverSide(const Event& e, Side selfSide, Side otherSide, bool flip);

    // Held from the moment a step's events exist until they are delivered: records removed meanwhile
    // (by a Start or a callback) are kept until then, as the events point at them.
    struct DeliveryScope {
        Impl& m;
        explicit DeliveryScope(Impl& impl);
        ~DeliveryScope();
    };
    void Deliver();
};

}  // namespace engine
