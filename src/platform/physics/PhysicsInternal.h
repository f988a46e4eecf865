// Inside of the physics layer (its sources only): Bullet conversions, the records kept for every
// collider and body, and the Bullet world with the contact bookkeeping.
#pragma once

#include "platform/physics/Physics.h"
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <unordered_set>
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

    uint32_t Find(uint64_t key) const {
        if (slots_.empty()) return kNone;
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.key == key) return s.value;
            if (s.key == 0) return kNone;  // keys are never 0: the higher id of a pair is at least 1
        }
    }

    void Insert(uint64_t key, uint32_t value) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        size_t i = Home(key);
        while (slots_[i].key != 0) i = (i + 1) & mask_;
        slots_[i] = Slot{key, value};
        ++count_;
    }

    void Erase(uint64_t key) {
        if (slots_.empty()) return;
        size_t i = Home(key);
        while (slots_[i].key != key) {
            if (slots_[i].key == 0) return;
            i = (i + 1) & mask_;
        }
        // Backward shift: later entries of the probe run move up so no tombstones are needed.
        for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            if (slots_[j].key == 0) break;
            size_t home = Home(slots_[j].key);
            // Entry j may fill the hole at i only if its home is not in (i, j] (cyclically).
            if (((j - home) & mask_) >= ((j - i) & mask_)) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = Slot{};
        --count_;
    }

private:
    struct Slot {
        uint64_t key = 0;
        uint32_t value = 0;
    };
    size_t Home(uint64_t key) const { return (size_t)((key * 0x9E3779B97F4A7C15ull) >> shift_); }
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        size_t n = old.empty() ? 64 : old.size() * 2;
        slots_.assign(n, Slot{});
        mask_ = n - 1;
        shift_ = 64 - (unsigned)__builtin_ctzll(n);
        count_ = 0;
        for (const Slot& s : old)
            if (s.key != 0) Insert(s.key, s.value);
    }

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

    void Refresh(const GameObject* go) {
        if (go->componentsAdded() == version) return;
        version = go->componentsAdded();
        count = 0;
        overflow = false;
        for (auto& c : go->components()) {
            if (!(c->callbackMask() & callbacks::Contacts)) continue;
            if (count == kInline) {
                overflow = true;
                break;
            }
            list[count++] = c.get();
        }
    }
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

    Impl() {
        world.getPairCache()->setOverlapFilterCallback(this);
        world.setGravity(btVector3(0, -9.81f, 0));
    }

    ~Impl() override {
        // Components may outlive the system only during teardown; drop their links.
        for (ColRec* r : cols) {
            if (r->obj) world.removeCollisionObject(r->obj.get());
            r->c->rec_ = nullptr;
        }
        for (BodyRec* b : bodies) {
            if (b->inWorld) world.removeRigidBody(b->body.get());
            b->rb->rec_ = nullptr;
        }
        for (ColRec* r : cols) delete r;
        for (ColRec* r : doomed) delete r;
        for (BodyRec* b : bodies) delete b;
    }

    static Owner* OwnerOf(const btCollisionObject* o) { return static_cast<Owner*>(o->getUserPointer()); }
    static const BodyRec* BodyOfOwner(const Owner* o) {
        if (o->isBody) return static_cast<const BodyRec*>(o);
        return static_cast<const ColRec*>(o)->body;
    }

    // Broadphase: the layer matrix, and no pair that could never produce a contact or a response.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = OwnerOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        auto* o1 = OwnerOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!o0 || !o1 || !o0->hasShape || !o1->hasShape) return false;
        if (!sys->LayersCollide(o0->layer, o1->layer)) return false;
        const BodyRec* r0 = BodyOfOwner(o0);
        const BodyRec* r1 = BodyOfOwner(o1);
        if (!r0 && !r1) return false;
        if (r0 == r1) return false;
        bool trig0 = !o0->isBody && static_cast<ColRec*>(o0)->trigger;
        bool trig1 = !o1->isBody && static_cast<ColRec*>(o1)->trigger;
        if (trig0 || trig1) return true;
        return (r0 && !r0->kinematic) || (r1 && !r1->kinematic);
    }

    // The collider behind a manifold side (`index` is the compound child).
    static ColRec* Resolve(Owner* o, int index) {
        if (!o) return nullptr;
        if (o->sole) return o->sole;
        if (!o->isBody) return static_cast<ColRec*>(o);
        auto* b = static_cast<BodyRec*>(o);
        if (b->solids.empty()) return nullptr;
        if (!b->compound) return b->solids[0];
        return index >= 0 && (size_t)index < b->solids.size() ? b->solids[(size_t)index] : nullptr;
    }

    // ---- bookkeeping ----
    uint32_t AddPair(ColRec* a, ColRec* b, uint64_t key, bool trigger) {
        uint32_t slot;
        if (!freePairs.empty()) {
            slot = freePairs.back();
            freePairs.pop_back();
        } else {
            if (pairs.size() == pairs.capacity()) {
                // The lists that hold at most one entry per pair grow with the pool, not on their own
                // later (the free list, for one, peaks when many pairs have just ended).
                const size_t room = std::max<size_t>(64, pairs.capacity() * 2);
                pairs.reserve(room);
                freePairs.reserve(room);
                order.reserve(room);
                events.reserve(room);
            }
            slot = (uint32_t)pairs.size();
            pairs.emplace_back();
        }
        Pair& p = pairs[slot];
        p = Pair{};
        p.key = key;
        p.a = a;
        p.b = b;
        p.ca = a->c;
        p.cb = b->c;
        p.refA = a->ref;
        p.refB = b->ref;
        p.trigger = trigger;
        CacheBodies(p);
        pairIndex.Insert(key, slot);
        order.push_back(slot);
        ++a->pairCount;
        ++b->pairCount;
        return slot;
    }

    static btRigidBody* BtBodyOf(const ColRec* r) { return r->body ? r->body->body.get() : nullptr; }
    void CacheBodies(Pair& p) {
        p.rules = rules;
        p.bodyA = BtBodyOf(p.a);
        p.bodyB = BtBodyOf(p.b);
    }

    void ForgetPair(uint32_t slot) {
        Pair& p = pairs[slot];
        --p.a->pairCount;
        --p.b->pairCount;
        pairIndex.Erase(p.key);
        p.a = p.b = nullptr;
        freePairs.push_back(slot);
    }

    void RemovePairsOf(ColRec* r) {
        if (r->pairCount == 0) return;
        size_t out = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            const Pair& p = pairs[order[i]];
            if (p.a == r || p.b == r) {
                ForgetPair(order[i]);
                continue;
            }
            order[out++] = order[i];
        }
        order.resize(out);
    }

    void AddOwnObject(ColRec* r) {
        world.addCollisionObject(r->obj.get(), (int)(1u << (r->layer & 31)), -1);
        r->obj->forceActivationState(DISABLE_DEACTIVATION);
    }

    void MakeOwnObject(ColRec* r) {
        r->obj = std::make_unique<btCollisionObject>();
        r->obj->setCollisionShape(r->shape.get());
        r->obj->setUserPointer(static_cast<Owner*>(r));
        int flags = r->body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (r->c->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        r->obj->setCollisionFlags(flags);
        r->obj->setWorldTransform(ColliderPose(r->c, r->scale));
        r->obj->setInterpolationWorldTransform(r->obj->getWorldTransform());
        AddOwnObject(r);
    }

    void SetBody(ColRec* r, BodyRec* b) {
        ++rules;
        r->body = b;
        r->rigidbody = b ? b->rb : nullptr;
        r->bodyGo = b && b->go != r->go ? b->go : nullptr;
    }

    void Attach(ColRec* r, BodyRec* b, bool rebuild) {
        SetBody(r, b);
        if (b && !r->c->isTrigger()) {
            b->solids.push_back(r);
            if (rebuild) RebuildBody(b);
            return;
        }
        if (b) b->triggers.push_back(r);
        MakeOwnObject(r);
    }

    void Detach(ColRec* r, bool rebuild) {
        if (r->obj) {
            world.removeCollisionObject(r->obj.get());
            r->obj.reset();
        }
        if (BodyRec* b = r->body) {
            auto it = std::find(b->solids.begin(), b->solids.end(), r);
            if (it != b->solids.end()) {
                b->solids.erase(it);
                if (rebuild) RebuildBody(b);
            } else {
                b->triggers.erase(std::remove(b->triggers.begin(), b->triggers.end(), r), b->triggers.end());
            }
        }
        SetBody(r, nullptr);
    }

    static BodyRec* FindBodyFor(const Collider* c) {
        for (Transform* t = c->transform(); t; t = t->parent())
            if (auto* rb = t->gameObject()->GetComponent<Rigidbody>()) return static_cast<BodyRec*>(rb->rec_);
        return nullptr;
    }

    void ApplyBodyFlags(BodyRec* b) {
        btRigidBody* body = b->body.get();
        Rigidbody* rb = b->rb;
        int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        if (b->kinematic != rb->isKinematic_) ++rules;
        b->kinematic = rb->isKinematic_;
        if (rb->isKinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        if (!b->hasShape) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        body->setCollisionFlags(flags);
        if (rb->isKinematic_) {
            body->setMassProps(0, btVector3(0, 0, 0));
        } else {
            float m = std::max(rb->mass_, 1e-4f);
            btVector3 inertia(0, 0, 0);
            body->getCollisionShape()->calculateLocalInertia(m, inertia);
            body->setMassProps(m, inertia);
        }
        body->updateInertiaTensor();
        int c = (int)rb->constraints_;
        body->setLinearFactor(btVector3(c & 2 ? 0.f : 1.f, c & 4 ? 0.f : 1.f, c & 8 ? 0.f : 1.f));
        body->setAngularFactor(btVector3(c & 16 ? 0.f : 1.f, c & 32 ? 0.f : 1.f, c & 64 ? 0.f : 1.f));
        if (rb->useGravity_ && !rb->isKinematic_) {
            body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(world.getGravity());
        } else {
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
    }

    void AddBodyToWorld(BodyRec* b) {
        world.addRigidBody(b->body.get(), (int)(1u << (b->layer & 31)), -1);
        b->body->forceActivationState(DISABLE_DEACTIVATION);
        b->inWorld = true;
    }
    void RemoveBodyFromWorld(BodyRec* b) {
        if (!b->inWorld) return;
        world.removeRigidBody(b->body.get());
        b->inWorld = false;
    }

    // Rebuilds the body's shape from its solid colliders and puts it back in the world.
    void RebuildBody(BodyRec* b) {
        RemoveBodyFromWorld(b);
        Transform* bt = b->rb->transform();
        btTransform bodyPose = TransformPose(bt);
        btTransform inv = bodyPose.inverse();
        b->multiObject = false;
        for (ColRec* r : b->solids)
            if (r->c->gameObject() != b->rb->gameObject()) b->multiObject = true;
        b->hasShape = !b->solids.empty();
        btCollisionShape* shape = nullptr;
        std::unique_ptr<btCollisionShape> old = std::move(b->ownShape);
        if (b->solids.size() == 1) {
            ColRec* r = b->solids[0];
            shape = r->shape.get();
            b->offset = inv * ColliderPose(r->c, r->scale);
            b->compound = false;
        } else if (b->solids.size() > 1) {
            auto comp = std::make_unique<btCompoundShape>(false, (int)b->solids.size());
            for (ColRec* r : b->solids) comp->addChildShape(inv * ColliderPose(r->c, r->scale), r->shape.get());
            shape = comp.get();
            b->ownShape = std::move(comp);
            b->offset.setIdentity();
            b->compound = true;
        } else {
            b->ownShape = std::make_unique<btSphereShape>(0.05f);
            shape = b->ownShape.get();
            b->offset.setIdentity();
            b->compound = false;
        }
        b->offsetInv = b->offset.inverse();
        b->sole = b->solids.size() == 1 ? b->solids[0] : nullptr;
        if (!b->body) {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape);
            b->body = std::make_unique<btRigidBody>(info);
            b->body->setUserPointer(static_cast<Owner*>(b));
            b->body->setFriction(0.6f);
            b->body->setRestitution(0.0f);
        } else {
            b->body->setCollisionShape(shape);
        }
        btTransform w = bodyPose * b->offset;
        b->body->setWorldTransform(w);
        b->body->setInterpolationWorldTransform(w);
        b->lastWritten = w;
        b->stamp = bt->changeStamp();
        ApplyBodyFlags(b);
        AddBodyToWorld(b);
        old.reset();
    }

    void RemoveColRec(ColRec* r) {
        size_t i = r->index;
        cols[i] = cols.back();
        cols[i]->index = i;
        cols.pop_back();
        if (delivering == 0) {
            delete r;
            return;
        }
        r->removed = true;  // events of this step may still name it
        doomed.push_back(r);
    }

    // ---- per step ----
    void RefreshShape(ColRec* r, const Vector3& scale) {
        r->scale = scale;
        r->shapeDirty = false;
        std::unique_ptr<btCollisionShape> old = std::move(r->shape);
        r->shape.reset(r->c->MakeShape(scale));
        if (r->obj) {
            world.removeCollisionObject(r->obj.get());
            r->obj->setCollisionShape(r->shape.get());
            AddOwnObject(r);
        } else if (r->body) {
            RebuildBody(r->body);
        }
    }

    static bool ScaleChanged(const Vector3& a, const Vector3& b) {
        return std::fabs(a.x - b.x) > 1e-6f || std::fabs(a.y - b.y) > 1e-6f || std::fabs(a.z - b.z) > 1e-6f;
    }

    void Sync(bool updateAabbs) {
        for (ColRec* r : cols) {
            uint64_t stamp = r->t->changeStamp();
            if (stamp != r->stamp || r->shapeDirty) {
                r->stamp = stamp;
                Vector3 s = r->t->lossyScale();
                if (r->shapeDirty || ScaleChanged(s, r->scale)) RefreshShape(r, s);
                if (r->obj) {
                    btTransform pose = ColliderPose(r->c, r->scale);
                    r->obj->setWorldTransform(pose);
                    if (updateAabbs) world.updateSingleAabb(r->obj.get());
                } else if (r->body) {
                    r->body->stamp = 0;  // the body recomputes its pose below
                    if (r->go != r->body->go) r->body->multiObject = true;
                }
            }
            if (r->obj && r->go->layer() != r->layer) {
                r->layer = r->go->layer();
                world.removeCollisionObject(r->obj.get());
                AddOwnObject(r);
            }
        }
        for (BodyRec* b : bodies) {
            if (int layer = b->go->layer(); layer != b->layer) {
                b->layer = layer;
                if (b->inWorld) {
                    RemoveBodyFromWorld(b);
                    AddBodyToWorld(b);
                }
            }
            uint64_t stamp = b->t->changeStamp();
            if (stamp == b->stamp) continue;  // not moved since physics last wrote or read it
            if (b->multiObject) {
                RebuildBody(b);  // child colliders may have moved relative to the body
                continue;
            }
            b->stamp = stamp;
            btTransform w = TransformPose(b->t) * b->offset;
            b->body->setWorldTransform(w);
            if (!b->kinematic) b->body->setInterpolationWorldTransform(w);
            b->lastWritten = w;
            if (updateAabbs && b->inWorld) world.updateSingleAabb(b->body.get());
        }
    }

    void WriteBack() {
        for (BodyRec* b : bodies) {
            if (b->kinematic || !b->inWorld) continue;
            const btTransform& w = b->body->getWorldTransform();
            if (w == b->lastWritten) continue;
            b->lastWritten = w;
            btTransform pose = w * b->offsetInv;
            b->t->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
            b->stamp = b->t->changeStamp();
            for (ColRec* r : b->solids) r->stamp = r->t->changeStamp();
            for (ColRec* r : b->triggers) {
                r->obj->setWorldTransform(ColliderPose(r->c, r->scale));
                r->stamp = r->t->changeStamp();
            }
        }
    }

    static bool Qualifies(const ColRec* a, const ColRec* b, bool& trigger) {
        const BodyRec* ra = a->body;
        const BodyRec* rb = b->body;
        if (ra && ra == rb) return false;
        trigger = a->trigger || b->trigger;
        if (trigger) return ra || rb;
        return (ra && !ra->kinematic) || (rb && !rb->kinematic);
    }

    // Pairs a step's manifolds into contacts; the points of each go to eventPoints as they come.
    void FindContacts() {
        ++step;
        events.clear();
        eventPoints.clear();
        const int n = dispatcher.getNumManifolds();
        if (hints.size() < (size_t)n) hints.resize((size_t)n);
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const int np = m->getNumContacts();
            if (np == 0) continue;
            Owner* o0 = OwnerOf(m->getBody0());
            Owner* o1 = OwnerOf(m->getBody1());
            ManifoldHint& hint = hints[(size_t)i];
            uint32_t slot = hint.manifold == m ? hint.slot : PairTable::kNone;
            ColRec* last0 = nullptr;  // points of one manifold nearly always name the same pair
            ColRec* last1 = nullptr;
            for (int j = 0; j < np; ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                ColRec* c0 = Resolve(o0, pt.m_index0);
                ColRec* c1 = Resolve(o1, pt.m_index1);
                if (!c0 || !c1 || c0 == c1) continue;
                if (c0 != last0 || c1 != last1) {
                    const Pair* h = slot != PairTable::kNone ? &pairs[slot] : nullptr;
                    if (!h || !((h->a == c0 && h->b == c1) || (h->a == c1 && h->b == c0))) {
                        const uint64_t key = PairKey(c0->id, c1->id);
                        slot = pairIndex.Find(key);
                        if (slot == PairTable::kNone) {
                            if (pt.getDistance() > 0) continue;
                            bool trigger = false;
                            if (!Qualifies(c0, c1, trigger)) continue;
                            bool lowFirst = c0->id < c1->id;
                            slot = AddPair(lowFirst ? c0 : c1, lowFirst ? c1 : c0, key, trigger);
                        }
                    }
                    last0 = c0;
                    last1 = c1;
                    hint = ManifoldHint{m, slot};
                }
                Pair& p = pairs[slot];
                if (p.seen != step) {
                    // A new contact needs touching; one that exists lasts while Bullet keeps the manifold
                    // point, so bodies resting on each other do not flicker in and out.
                    if (!p.entered && pt.getDistance() > 0) continue;
                    if (p.rules != rules) {
                        bool trigger = false;
                        if (!Qualifies(p.a, p.b, trigger)) continue;  // e.g. both just turned kinematic
                        p.trigger = trigger;
                        CacheBodies(p);
                    }
                    p.seen = step;
                    p.firstPoint = (uint32_t)eventPoints.size();
                    p.pointCount = 0;
                }
                if (!p.trigger && pt.getDistance() <= 0) {
                    if (p.firstPoint + p.pointCount != eventPoints.size()) {
                        // Points from a second manifold of the same pair: move its points to the end.
                        const uint32_t from = p.firstPoint;
                        p.firstPoint = (uint32_t)eventPoints.size();
                        for (uint32_t k = 0; k < p.pointCount; ++k) {
                            ContactPoint copy = eventPoints[from + k];
                            eventPoints.push_back(copy);
                        }
                    }
                    // Bullet's normal points from body1 towards body0.
                    bool aIs0 = p.a == c0;
                    ContactPoint& cp = eventPoints.emplace_back();
                    cp.thisCollider = p.ca;
                    cp.otherCollider = p.cb;
                    cp.separation = pt.getDistance();
                    cp.point = FromBt(aIs0 ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA());
                    cp.normal = FromBt(aIs0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB);
                    ++p.pointCount;
                }
            }
        }
        // Diff, in the order the pairs began: seen this step -> enter or stay; not seen -> exit.
        size_t out = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            const uint32_t slot = order[i];
            Pair& p = pairs[slot];
            Event& e = events.emplace_back();
            e.trigger = p.trigger;
            e.a = p.refA;
            e.b = p.refB;
            e.recA = p.a;
            e.recB = p.b;
            if (!p.trigger) {  // only collisions report velocities
                if (p.rules != rules) CacheBodies(p);
                e.velA = p.bodyA ? FromBt(p.bodyA->getLinearVelocity()) : Vector3{};
                e.velB = p.bodyB ? FromBt(p.bodyB->getLinearVelocity()) : Vector3{};
            }
            if (p.seen == step) {
                e.kind = p.entered ? Event::Stay : Event::Enter;
                e.firstPoint = p.firstPoint;
                e.pointCount = p.pointCount;
                p.entered = true;
                order[out++] = slot;
            } else {
                e.kind = Event::Exit;
                e.firstPoint = e.pointCount = 0;
                ForgetPair(slot);
            }
        }
        order.resize(out);
    }

    static bool Live(Collider* c) { return c && c->rec_ != nullptr; }

    // The collider an event side names, if it is still registered, and its record. A record not
    // removed since the event was made answers without a look at the collider; otherwise the
    // collider is looked up again (it may have been registered anew meanwhile).
    static Collider* Current(const Ref<Collider>& ref, ColRec* rec) {
        if (!rec->removed) return rec->c;
        Collider* c = ref.get();
        return Live(c) ? c : nullptr;
    }

    // Component snapshots of the objects being called; a stack, so a nested step stays correct.
    std::vector<Ref<Component>> scratch;

    // Snapshots the components of `go` that override a contact callback (the others would do nothing).
    void CollectReceivers(GameObject* go) {
        for (auto& c : go->components())
            if (c->callbackMask() & callbacks::Contacts) scratch.emplace_back(c.get());
    }
    void CollectReceivers(ColRec* r) {
        r->receivers.Refresh(r->go);
        if (r->receivers.overflow) return CollectReceivers(r->go);
        scratch.insert(scratch.end(), r->receivers.list, r->receivers.list + r->receivers.count);
    }

    struct Side {
        const Ref<Collider>& ref;
        ColRec* rec;
    };

    // Calls the receivers in scratch[begin, end).
    void Call(size_t begin, size_t end, const Event& e, Side self, Side other, const Collision* col) {
        for (size_t i = begin; i < end; ++i) {
            // A callback may switch off or destroy either side: the contact then ends here.
            Collider* otherNow = Current(other.ref, other.rec);
            if (!Current(self.ref, self.rec) || !otherNow) return;
            Component* c = scratch[i].get();
            if (!c || !c->isActiveAndEnabled()) continue;
            if (e.trigger) {
                switch (e.kind) {
                    case Event::Enter: c->OnTriggerEnter(otherNow); break;
                    case Event::Stay: c->OnTriggerStay(otherNow); break;
                    case Event::Exit: c->OnTriggerExit(otherNow); break;
                }
            } else {
                switch (e.kind) {
                    case Event::Enter: c->OnCollisionEnter(*col); break;
                    case Event::Stay: c->OnCollisionStay(*col); break;
                    case Event::Exit: c->OnCollisionExit(*col); break;
                }
            }
        }
    }

    static bool Receives(const GameObject* go) {
        for (auto& c : go->components())
            if (c->callbackMask() & callbacks::Contacts) return true;
        return false;
    }

    // One side of an event: to the collider's object and, if different, its rigid body's object.
    void DeliverSide(const Event& e, Side selfSide, Side otherSide, bool flip) {
        Collider* self = Current(selfSide.ref, selfSide.rec);
        Collider* other = Current(otherSide.ref, otherSide.rec);
        if (!self || !other) return;
        auto* selfRec = selfSide.rec->removed ? static_cast<ColRec*>(self->rec_) : selfSide.rec;
        auto* otherRec = otherSide.rec->removed ? static_cast<ColRec*>(other->rec_) : otherSide.rec;
        GameObject* bodyGo = selfRec->bodyGo;
        // Stack discipline: what this side pushes is popped when it returns, even past a nested step.
        const size_t begin = scratch.size();
        struct Pop {
            std::vector<Ref<Component>>& v;
            size_t n;
            ~Pop() { v.resize(n); }
        } pop{scratch, begin};
        CollectReceivers(selfRec);
        const size_t end = scratch.size();
        if (end == begin && !(bodyGo && Receives(bodyGo))) return;
        Collision col;
        // The contact list lends its room to the collision and takes it back after the calls.
        col.contacts.swap(sidePoints);
        struct GiveBack {
            std::vector<ContactPoint>& mine;
            Collision& col;
            ~GiveBack() { mine.swap(col.contacts); }
        } giveBack{sidePoints, col};
        if (!e.trigger) {
            col.collider = other;
            col.rigidbody = otherRec->rigidbody;
            col.gameObject = otherRec->go;
            col.transform = otherRec->t;
            // assign() would grow the room to the exact count, one allocation per new largest count.
            if (col.contacts.capacity() < e.pointCount) col.contacts.reserve(std::max<size_t>(8, 2 * e.pointCount));
            col.contacts.assign(eventPoints.begin() + e.firstPoint, eventPoints.begin() + e.firstPoint + e.pointCount);
            if (flip)
                for (auto& cp : col.contacts) {
                    cp.normal = -cp.normal;
                    std::swap(cp.thisCollider, cp.otherCollider);
                }
            col.relativeVelocity = flip ? e.velB - e.velA : e.velA - e.velB;
        }
        Ref<GameObject> bodyObj = bodyGo;
        Call(begin, end, e, selfSide, otherSide, &col);
        if (GameObject* bo = bodyObj.get()) {
            CollectReceivers(bo);
            Call(end, scratch.size(), e, selfSide, otherSide, &col);
        }
    }

    // Held from the moment a step's events exist until they are delivered: records removed meanwhile
    // (by a Start or a callback) are kept until then, as the events point at them.
    struct DeliveryScope {
        Impl& m;
        explicit DeliveryScope(Impl& impl) : m(impl) { ++m.delivering; }
        ~DeliveryScope() {
            if (--m.delivering > 0) return;
            for (ColRec* r : m.doomed) delete r;
            m.doomed.clear();
        }
    };

    void Deliver() {
        // By index: the list is not touched by callbacks, but stays valid if a step ever nests.
        for (size_t i = 0; i < events.size(); ++i) {
            Event e = events[i];
            DeliverSide(e, Side{e.a, e.recA}, Side{e.b, e.recB}, false);
            DeliverSide(e, Side{e.b, e.recB}, Side{e.a, e.recA}, true);
        }
    }
};

}  // namespace engine
