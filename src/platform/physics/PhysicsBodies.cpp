// Bodies: the Bullet world's life, each collider's own object or its place in a rigid body, body
// shapes and flags, and the transform sync before and after a step.
#include "platform/physics/internal/PhysicsInternal.h"
#include <algorithm>
#include <cmath>

namespace engine {

// With a filter callback set, Bullet asks it about each new broadphase pair instead of comparing
// group and mask bits itself.
PhysicsSystem::Impl::Impl() {
    world.getPairCache()->setOverlapFilterCallback(this);
    world.setGravity(btVector3(0, -9.81f, 0));
}

PhysicsSystem::Impl::~Impl() {
    // Components may outlive the system only during teardown; drop their links.
    for (ColRec* r : cols) {
        if (r->obj) world.removeCollisionObject(r->obj.get());
        r->c->rec_ = nullptr;
    }
    for (BodyRec* b : bodies) {
        if (b->inWorld) world.removeRigidBody(b->body.get());
        b->rb->rec_ = nullptr;
    }
    // Records are freed only after their objects have left the Bullet world. The doomed ones were
    // already taken out of `cols` by RemoveColRec, so no record is deleted twice.
    for (ColRec* r : cols) delete r;
    for (ColRec* r : doomed) delete r;
    for (BodyRec* b : bodies) delete b;
}

// The group is one bit per layer (layer 5 gives 32) and the mask accepts everything. The
// activation state is set on each add, because a sleeping object would stop reporting contacts.
void PhysicsSystem::Impl::AddOwnObject(ColRec* r) {
    world.addCollisionObject(r->obj.get(), (int)(1u << (r->layer & 31)), -1);
    r->obj->forceActivationState(DISABLE_DEACTIVATION);
}

// For colliders that are not part of a body's shape: triggers, and solids without a body. One that
// belongs to a body is kinematic because it moves along with it; the rest are static.
void PhysicsSystem::Impl::MakeOwnObject(ColRec* r) {
    r->obj = std::make_unique<btCollisionObject>();
    r->obj->setCollisionShape(r->shape.get());
    // Bullet stores a void pointer, so it must be read back as the type it was stored as. Bodies
    // store an Owner pointer too, which lets one cast serve both kinds of object.
    r->obj->setUserPointer(static_cast<Owner*>(r));
    int flags = r->body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (r->c->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    r->obj->setCollisionFlags(flags);
    r->obj->setWorldTransform(ColliderPose(r->c, r->scale));
    r->obj->setInterpolationWorldTransform(r->obj->getWorldTransform());
    AddOwnObject(r);
}

// Keeps the record's cached links in step with its body. `bodyGo` is set only when the body sits
// on a different object from the collider.
void PhysicsSystem::Impl::SetBody(ColRec* r, BodyRec* b) {
    ++rules;
    r->body = b;
    r->rigidbody = b ? b->rb : nullptr;
    r->bodyGo = b && b->go != r->go ? b->go : nullptr;
}

// With `rebuild` false a solid is only listed; the body's Bullet shape lacks it until RebuildBody
// runs, so several can be attached for the price of one rebuild.
void PhysicsSystem::Impl::Attach(ColRec* r, BodyRec* b, bool rebuild) {
    SetBody(r, b);
    if (b && !r->c->isTrigger()) {
        b->solids.push_back(r);
        if (rebuild) RebuildBody(b);
        return;
    }
    if (b) b->triggers.push_back(r);
    MakeOwnObject(r);
}

// Searches the solids list instead of asking for the trigger flag. With `rebuild` false the Bullet
// body may still point at this collider's shape, so it must be rebuilt or removed before that
// shape is freed.
void PhysicsSystem::Impl::Detach(ColRec* r, bool rebuild) {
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

// The nearest Rigidbody going upwards decides, starting with the collider's own object. If that
// one is not registered the result is null; the search does not go on to a body higher up.
BodyRec* PhysicsSystem::Impl::FindBodyFor(const Collider* c) {
    for (Transform* t = c->transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>()) return static_cast<BodyRec*>(rb->rec_);
    return nullptr;
}

void PhysicsSystem::Impl::ApplyBodyFlags(BodyRec* b) {
    btRigidBody* body = b->body.get();
    Rigidbody* rb = b->rb;
    int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (b->kinematic != rb->isKinematic_) ++rules;
    b->kinematic = rb->isKinematic_;
    if (rb->isKinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    // A body without solids carries only a placeholder sphere, which must not push anything.
    if (!b->hasShape) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body->setCollisionFlags(flags);
    if (rb->isKinematic_) {
        body->setMassProps(0, btVector3(0, 0, 0));
    } else {
        // Bullet takes a mass of 0 to mean an immovable body, hence the floor.
        float m = std::max(rb->mass_, 1e-4f);
        btVector3 inertia(0, 0, 0);
        body->getCollisionShape()->calculateLocalInertia(m, inertia);
        body->setMassProps(m, inertia);
    }
    body->updateInertiaTensor();
    int c = (int)rb->constraints_;
    // A factor of 0 locks an axis: FreezePositionY (4) gives a linear factor of (1, 0, 1).
    body->setLinearFactor(btVector3(c & 2 ? 0.f : 1.f, c & 4 ? 0.f : 1.f, c & 8 ? 0.f : 1.f));
    body->setAngularFactor(btVector3(c & 16 ? 0.f : 1.f, c & 32 ? 0.f : 1.f, c & 64 ? 0.f : 1.f));
    // A body that cannot turn has no spin to keep: skip the solver's gyroscopic term for it.
    const bool turns = (c & 112) != 112;
    body->setFlags(turns ? body->getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY
                         : body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    // Comes after setMassProps because Bullet turns the gravity into a force using the current
    // mass. The disable flag is needed as well as the zero vector: adding a body to the world
    // gives it the world's gravity unless the flag is set.
    if (rb->useGravity_ && !rb->isKinematic_) {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(world.getGravity());
    } else {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
}

void PhysicsSystem::Impl::AddBodyToWorld(BodyRec* b) {
    world.addRigidBody(b->body.get(), (int)(1u << (b->layer & 31)), -1);
    b->body->forceActivationState(DISABLE_DEACTIVATION);
    b->inWorld = true;
}

void PhysicsSystem::Impl::RemoveBodyFromWorld(BodyRec* b) {
    // Lets RebuildBody call this for a body that has not been added yet.
    if (!b->inWorld) return;
    world.removeRigidBody(b->body.get());
    b->inWorld = false;
}

// Rebuilds the body's shape from its solid colliders and puts it back in the world.
void PhysicsSystem::Impl::RebuildBody(BodyRec* b) {
    RemoveBodyFromWorld(b);
    Transform* bt = b->rb->transform();
    btTransform bodyPose = TransformPose(bt);
    btTransform inv = bodyPose.inverse();
    b->multiObject = false;
    // Solids on other objects can move relative to the body, so Sync must then rebuild the whole
    // shape, not just move it.
    for (ColRec* r : b->solids)
        if (r->c->gameObject() != b->rb->gameObject()) b->multiObject = true;
    b->hasShape = !b->solids.empty();
    btCollisionShape* shape = nullptr;
    // The Bullet body still points at the previous shape, so it is kept alive until the new one is
    // set.
    std::unique_ptr<btCollisionShape> old = std::move(b->ownShape);
    if (b->solids.size() == 1) {
        ColRec* r = b->solids[0];
        shape = r->shape.get();
        // A single solid lends its shape directly, and the Bullet body is placed at the collider's
        // pose; `offset` leads there from the transform. Unrotated and unscaled, a body at (5, 0,
        // 0) with a collider centre of (0, 1, 0) has offset (0, 1, 0) and a Bullet position of (5,
        // 1, 0).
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
    // The Bullet body is made once and later only changes shape, so its velocity survives a
    // rebuild. The mass of 1 is provisional; ApplyBodyFlags sets the real one.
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
    // Recording the pose and stamp keeps WriteBack and Sync from taking this placement for a new
    // movement.
    b->lastWritten = w;
    b->stamp = bt->changeStamp();
    // Must follow the shape change, since inertia is computed from the shape, and precede the add,
    // which reads the gravity flag.
    ApplyBodyFlags(b);
    AddBodyToWorld(b);
    old.reset();
}

// Fills the gap with the last record, so removal is quick but the order of `cols` changes:
// removing index 1 of 4 moves the record at 3 to 1, and its `index` must follow.
void PhysicsSystem::Impl::RemoveColRec(ColRec* r) {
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
void PhysicsSystem::Impl::RefreshShape(ColRec* r, const Vector3& scale) {
    r->scale = scale;
    r->shapeDirty = false;
    // The former shape lives until this method returns, by which time Bullet has been given the
    // new one.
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

// The tolerance keeps rounding noise in the computed world scale from causing a new shape.
bool PhysicsSystem::Impl::ScaleChanged(const Vector3& a, const Vector3& b) {
    return std::fabs(a.x - b.x) > 1e-6f || std::fabs(a.y - b.y) > 1e-6f || std::fabs(a.z - b.z) > 1e-6f;
}

// Brings transforms changed by code into Bullet, using change stamps to skip what has not moved.
// Colliders go first because they may rebuild their body or mark it for the second loop.
// `updateAabbs` refreshes the broadphase boxes at once instead of leaving them to the next step.
void PhysicsSystem::Impl::Sync(bool updateAabbs) {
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
        // Bullet fixes the group bit when an object is added, so a new layer takes a removal and
        // another add. It is checked apart from the stamp, so it does not depend on the transform
        // having changed.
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
        // Bullet works out a kinematic body's velocity from the gap between its interpolation and
        // world transforms. Setting both would make a moved kinematic body appear to stand still.
        if (!b->kinematic) b->body->setInterpolationWorldTransform(w);
        b->lastWritten = w;
        if (updateAabbs && b->inWorld) world.updateSingleAabb(b->body.get());
    }
}

// Copies simulated poses to the transforms after a step. Kinematic bodies are skipped because
// their transforms drive them, not the other way round.
void PhysicsSystem::Impl::WriteBack() {
    for (BodyRec* b : bodies) {
        if (b->kinematic || !b->inWorld) continue;
        const btTransform& w = b->body->getWorldTransform();
        if (w == b->lastWritten) continue;
        b->lastWritten = w;
        // Undoes the collider offset: with offset (0, 1, 0) and no rotation, a Bullet position of
        // (5, 1, 0) puts the transform at (5, 0, 0).
        btTransform pose = w * b->offsetInv;
        b->t->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        // The write above changes the stamp; storing the new one stops the next Sync from feeding
        // physics' own result back in. The colliders below need the same, as they move with the
        // body.
        b->stamp = b->t->changeStamp();
        for (ColRec* r : b->solids) r->stamp = r->t->changeStamp();
        for (ColRec* r : b->triggers) {
            // Triggers are separate Bullet objects that the solver does not carry along, so they
            // are placed here by hand.
            r->obj->setWorldTransform(ColliderPose(r->c, r->scale));
            r->stamp = r->t->changeStamp();
        }
    }
}

}  // namespace engine
