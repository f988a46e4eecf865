// Inside of the physics layer (its sources only): Bullet conversions, the records kept for every
// collider and body, and the Bullet world with the contact bookkeeping.
#pragma once

#include "platform/physics/Physics.h"
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <unordered_map>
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

inline uint64_t PairKey(const Collider* a, const Collider* b) {
    uint32_t x = (uint32_t)a->GetInstanceID(), y = (uint32_t)b->GetInstanceID();
    if (x > y) std::swap(x, y);
    return ((uint64_t)x << 32) | y;
}

}  // namespace physics_detail
using namespace physics_detail;

// ---------------------------------------------------------------------------------------------
// Records kept by the system for every registered collider and body.

struct BodyRec;

struct Owner {
    bool isBody = false;
    int layer = 0;
    bool hasShape = true;  // bodies without solid colliders never collide
};

struct ColRec : Owner {
    Collider* c = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    Vector3 scale;
    std::unique_ptr<btCollisionObject> obj;  // own object: static collider or trigger
    BodyRec* body = nullptr;                  // attached rigid body (solid part of it, or a trigger following it)
    uint64_t stamp = 0;
    bool shapeDirty = false;
    int pairCount = 0;
    size_t index = 0;  // in Impl::cols
};

struct BodyRec : Owner {
    Rigidbody* rb = nullptr;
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
    uint64_t key;
    ColRec* a;  // lower instance id
    ColRec* b;
    uint32_t seen = 0;
    bool entered = false;
    bool trigger = false;
    std::vector<ContactPoint> points;  // a's view, this step
};

struct Event {
    enum Kind { Enter, Stay, Exit } kind;
    bool trigger;
    Ref<Collider> a, b;
    uint32_t firstPoint, pointCount;  // a's view, in Impl::eventPoints
    Vector3 velA, velB;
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
    std::vector<Pair> pairs;
    std::unordered_map<uint64_t, size_t> pairIndex;
    // Ended pairs hand back their map node and contact buffer, so pairs that keep beginning and
    // ending (units walking past each other) allocate nothing once these are warm.
    std::vector<std::unordered_map<uint64_t, size_t>::node_type> spareNodes;
    std::vector<std::vector<ContactPoint>> spareBuffers;
    uint32_t step = 0;
    // Buffers kept from step to step, so a steady scene allocates nothing per step.
    std::vector<Event> events;
    std::vector<ContactPoint> eventPoints;
    std::vector<ContactPoint> sidePoints;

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
        for (BodyRec* b : bodies) delete b;
    }

    static Owner* OwnerOf(const btCollisionObject* o) { return static_cast<Owner*>(o->getUserPointer()); }
    static Rigidbody* BodyOfOwner(const Owner* o) {
        if (o->isBody) return static_cast<const BodyRec*>(o)->rb;
        auto* r = static_cast<const ColRec*>(o);
        return r->body ? r->body->rb : nullptr;
    }

    // Broadphase: the layer matrix, and no pair that could never produce a contact or a response.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = OwnerOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        auto* o1 = OwnerOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!o0 || !o1 || !o0->hasShape || !o1->hasShape) return false;
        if (!sys->LayersCollide(o0->layer, o1->layer)) return false;
        Rigidbody* r0 = BodyOfOwner(o0);
        Rigidbody* r1 = BodyOfOwner(o1);
        if (!r0 && !r1) return false;
        if (r0 == r1) return false;
        bool trig0 = !o0->isBody && static_cast<ColRec*>(o0)->c->isTrigger();
        bool trig1 = !o1->isBody && static_cast<ColRec*>(o1)->c->isTrigger();
        if (trig0 || trig1) return true;
        return (r0 && !r0->isKinematic()) || (r1 && !r1->isKinematic());
    }

    // The collider behind a manifold side (`index` is the compound child).
    static ColRec* Resolve(Owner* o, int index) {
        if (!o) return nullptr;
        if (!o->isBody) return static_cast<ColRec*>(o);
        auto* b = static_cast<BodyRec*>(o);
        if (b->solids.empty()) return nullptr;
        if (!b->compound) return b->solids[0];
        return index >= 0 && (size_t)index < b->solids.size() ? b->solids[(size_t)index] : nullptr;
    }

    // ---- bookkeeping ----
    void AddPair(ColRec* a, ColRec* b, uint64_t key, bool trigger) {
        if (!spareNodes.empty()) {
            auto node = std::move(spareNodes.back());
            spareNodes.pop_back();
            node.key() = key;
            node.mapped() = pairs.size();
            pairIndex.insert(std::move(node));
        } else {
            pairIndex[key] = pairs.size();
        }
        std::vector<ContactPoint> buffer;
        if (!spareBuffers.empty()) {
            buffer = std::move(spareBuffers.back());
            spareBuffers.pop_back();
        }
        pairs.push_back(Pair{key, a, b, 0, false, trigger, std::move(buffer)});
        ++a->pairCount;
        ++b->pairCount;
    }

    void ForgetPair(Pair& p) {
        spareNodes.push_back(pairIndex.extract(p.key));
        p.points.clear();
        spareBuffers.push_back(std::move(p.points));
    }

    void RemovePairsOf(ColRec* r) {
        if (r->pairCount == 0) return;
        size_t out = 0;
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair& p = pairs[i];
            if (p.a == r || p.b == r) {
                --p.a->pairCount;
                --p.b->pairCount;
                ForgetPair(p);
                continue;
            }
            if (out != i) {
                pairs[out] = std::move(p);
                pairIndex[pairs[out].key] = out;
            }
            ++out;
        }
        pairs.resize(out);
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

    void Attach(ColRec* r, BodyRec* b, bool rebuild) {
        r->body = b;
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
        r->body = nullptr;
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
        delete r;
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
        for (size_t i = 0; i < cols.size(); ++i) {
            ColRec* r = cols[i];
            Transform* t = r->c->transform();
            int layer = r->c->gameObject()->layer();
            uint64_t stamp = t->changeStamp();
            if (stamp != r->stamp || r->shapeDirty) {
                r->stamp = stamp;
                Vector3 s = t->lossyScale();
                if (r->shapeDirty || ScaleChanged(s, r->scale)) RefreshShape(r, s);
                if (r->obj) {
                    btTransform pose = ColliderPose(r->c, r->scale);
                    r->obj->setWorldTransform(pose);
                    if (updateAabbs) world.updateSingleAabb(r->obj.get());
                } else if (r->body) {
                    r->body->stamp = 0;  // the body recomputes its pose below
                    if (r->c->gameObject() != r->body->rb->gameObject()) r->body->multiObject = true;
                }
            }
            if (r->obj && layer != r->layer) {
                r->layer = layer;
                world.removeCollisionObject(r->obj.get());
                AddOwnObject(r);
            }
        }
        for (size_t i = 0; i < bodies.size(); ++i) {
            BodyRec* b = bodies[i];
            Transform* t = b->rb->transform();
            int layer = b->rb->gameObject()->layer();
            if (layer != b->layer) {
                b->layer = layer;
                if (b->inWorld) {
                    RemoveBodyFromWorld(b);
                    AddBodyToWorld(b);
                }
            }
            uint64_t stamp = t->changeStamp();
            if (stamp == b->stamp) continue;
            if (b->multiObject) {
                RebuildBody(b);  // child colliders may have moved relative to the body
                continue;
            }
            b->stamp = stamp;
            btTransform w = TransformPose(t) * b->offset;
            b->body->setWorldTransform(w);
            if (!b->rb->isKinematic_) b->body->setInterpolationWorldTransform(w);
            b->lastWritten = w;
            if (updateAabbs && b->inWorld) world.updateSingleAabb(b->body.get());
        }
    }

    void WriteBack() {
        for (BodyRec* b : bodies) {
            if (b->rb->isKinematic_ || !b->inWorld) continue;
            const btTransform& w = b->body->getWorldTransform();
            if (w == b->lastWritten) continue;
            b->lastWritten = w;
            btTransform pose = w * b->offsetInv;
            Transform* t = b->rb->transform();
            t->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
            b->stamp = t->changeStamp();
            for (ColRec* r : b->solids) r->stamp = r->c->transform()->changeStamp();
            for (ColRec* r : b->triggers) {
                r->obj->setWorldTransform(ColliderPose(r->c, r->scale));
                r->stamp = r->c->transform()->changeStamp();
            }
        }
    }

    static Vector3 VelocityOf(const ColRec* r) {
        if (!r->body || !r->body->body) return {};
        return FromBt(r->body->body->getLinearVelocity());
    }

    static bool Qualifies(const ColRec* a, const ColRec* b, bool& trigger) {
        Rigidbody* ra = a->body ? a->body->rb : nullptr;
        Rigidbody* rb = b->body ? b->body->rb : nullptr;
        if (ra && ra == rb) return false;
        trigger = a->c->isTrigger() || b->c->isTrigger();
        if (trigger) return ra || rb;
        return (ra && !ra->isKinematic_) || (rb && !rb->isKinematic_);
    }

    void FindContacts() {
        ++step;
        events.clear();
        eventPoints.clear();
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const int np = m->getNumContacts();
            if (np == 0) continue;
            Owner* o0 = OwnerOf(m->getBody0());
            Owner* o1 = OwnerOf(m->getBody1());
            uint64_t lastKey = 0;  // points of one manifold nearly always name the same pair
            size_t lastIdx = 0;
            for (int j = 0; j < np; ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                ColRec* c0 = Resolve(o0, pt.m_index0);
                ColRec* c1 = Resolve(o1, pt.m_index1);
                if (!c0 || !c1 || c0 == c1) continue;
                uint64_t key = PairKey(c0->c, c1->c);
                auto it = key == lastKey ? pairIndex.end() : pairIndex.find(key);
                Pair* p;
                if (key == lastKey) {
                    p = &pairs[lastIdx];
                } else if (it == pairIndex.end()) {
                    if (pt.getDistance() > 0) continue;
                    bool trigger = false;
                    if (!Qualifies(c0, c1, trigger)) continue;
                    bool lowFirst = (uint32_t)c0->c->GetInstanceID() < (uint32_t)c1->c->GetInstanceID();
                    AddPair(lowFirst ? c0 : c1, lowFirst ? c1 : c0, key, trigger);
                    p = &pairs.back();
                } else {
                    p = &pairs[it->second];
                }
                lastKey = key;
                lastIdx = (size_t)(p - pairs.data());
                if (p->seen != step) {
                    // A new contact needs touching; one that exists lasts while Bullet keeps the manifold
                    // point, so bodies resting on each other do not flicker in and out.
                    if (!p->entered && pt.getDistance() > 0) continue;
                    bool trigger = false;
                    if (!Qualifies(p->a, p->b, trigger)) continue;  // e.g. both just turned kinematic
                    p->seen = step;
                    p->trigger = trigger;
                    p->points.clear();
                }
                if (!p->trigger && pt.getDistance() <= 0) {
                    // Bullet's normal points from body1 towards body0.
                    bool aIs0 = p->a == c0;
                    ContactPoint cp;
                    cp.thisCollider = p->a->c;
                    cp.otherCollider = p->b->c;
                    cp.separation = pt.getDistance();
                    cp.point = FromBt(aIs0 ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA());
                    cp.normal = FromBt(aIs0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB);
                    p->points.push_back(cp);
                }
            }
        }
        // Diff: seen this step -> enter or stay; not seen -> exit.
        size_t out = 0;
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair& p = pairs[i];
            if (p.seen == step) {
                events.push_back(Event{p.entered ? Event::Stay : Event::Enter, p.trigger, p.a->c, p.b->c,
                                       (uint32_t)eventPoints.size(), (uint32_t)p.points.size(), VelocityOf(p.a),
                                       VelocityOf(p.b)});
                eventPoints.insert(eventPoints.end(), p.points.begin(), p.points.end());
                p.points.clear();  // keeps its room for the next step
                p.entered = true;
                if (out != i) {
                    pairs[out] = std::move(p);
                    pairIndex[pairs[out].key] = out;
                }
                ++out;
            } else {
                events.push_back(Event{Event::Exit, p.trigger, p.a->c, p.b->c, 0, 0, VelocityOf(p.a), VelocityOf(p.b)});
                --p.a->pairCount;
                --p.b->pairCount;
                ForgetPair(p);
            }
        }
        pairs.resize(out);
    }

    static bool Live(Collider* c) { return c && c->rec_ != nullptr; }

    // Component snapshots of the objects being called; a stack, so a nested step stays correct.
    std::vector<Ref<Component>> scratch;

    void DeliverTo(GameObject* go, const Event& e, const Ref<Collider>& selfRef, const Ref<Collider>& otherRef,
                   const Collision* col) {
        const size_t begin = scratch.size();
        // Only components that override a contact callback are called (the others would do nothing).
        for (auto& c : go->components())
            if (c->callbackMask() & callbacks::Contacts) scratch.emplace_back(c.get());
        const size_t end = scratch.size();
        struct Pop {
            std::vector<Ref<Component>>& v;
            size_t n;
            ~Pop() { v.resize(n); }
        } pop{scratch, begin};
        for (size_t i = begin; i < end; ++i) {
            // A callback may switch off or destroy either side: the contact then ends here.
            Collider* other = otherRef.get();
            if (!Live(selfRef.get()) || !Live(other)) return;
            Component* c = scratch[i].get();
            if (!c || !c->isActiveAndEnabled()) continue;
            if (e.trigger) {
                switch (e.kind) {
                    case Event::Enter: c->OnTriggerEnter(other); break;
                    case Event::Stay: c->OnTriggerStay(other); break;
                    case Event::Exit: c->OnTriggerExit(other); break;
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

    // One side of an event: to the collider's object and, if different, its rigid body's object.
    static bool Receives(const GameObject* go) {
        for (auto& c : go->components())
            if (c->callbackMask() & callbacks::Contacts) return true;
        return false;
    }

    void DeliverSide(Event& e, const Ref<Collider>& selfRef, const Ref<Collider>& otherRef, bool flip) {
        Collider* self = selfRef.get();
        Collider* other = otherRef.get();
        if (!Live(self) || !Live(other)) return;
        Rigidbody* rb = self->attachedRigidbody();
        GameObject* bodyGo = rb && rb->gameObject() != self->gameObject() ? rb->gameObject() : nullptr;
        if (!Receives(self->gameObject()) && !(bodyGo && Receives(bodyGo))) return;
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
            col.rigidbody = other->attachedRigidbody();
            col.gameObject = other->gameObject();
            col.transform = other->transform();
            col.contacts.assign(eventPoints.begin() + e.firstPoint, eventPoints.begin() + e.firstPoint + e.pointCount);
            if (flip)
                for (auto& cp : col.contacts) {
                    cp.normal = -cp.normal;
                    std::swap(cp.thisCollider, cp.otherCollider);
                }
            col.relativeVelocity = flip ? e.velB - e.velA : e.velA - e.velB;
        }
        Ref<GameObject> bodyObj = bodyGo;
        DeliverTo(self->gameObject(), e, selfRef, otherRef, &col);
        if (GameObject* bo = bodyObj.get()) DeliverTo(bo, e, selfRef, otherRef, &col);
    }

    void Deliver() {
        // By index: the list is not touched by callbacks, but stays valid if a step ever nests.
        for (size_t i = 0; i < events.size(); ++i) {
            Event e = events[i];
            DeliverSide(e, e.a, e.b, false);
            DeliverSide(e, e.b, e.a, true);
        }
    }
};

}  // namespace engine
