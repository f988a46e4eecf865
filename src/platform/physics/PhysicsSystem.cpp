// The physics world system: registration of bodies and colliders, the step and contact delivery.
#include "platform/physics/internal/PhysicsInternal.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// PhysicsSystem

PhysicsSystem::PhysicsSystem(World& world) : world_(world), impl_(std::make_unique<Impl>()) {
    impl_->sys = this;
    LoadPhysicsLayers(world, layers_);
}

PhysicsSystem::~PhysicsSystem() = default;

Vector3 PhysicsSystem::gravity() const { return FromBt(impl_->world.getGravity()); }

void PhysicsSystem::set_gravity(const Vector3& g) {
    impl_->world.setGravity(ToBt(g));
    // Bullet keeps gravity per body as well, and setGravity writes it into active bodies. Applying
    // each body's flags must therefore come after it.
    for (BodyRec* b : impl_->bodies) impl_->ApplyBodyFlags(b);
}

void PhysicsSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
    // Layers wrap into 0 to 31, so 33 means layer 1 and the shifts below stay in range.
    a &= 31;
    b &= 31;
    if (ignore) {
        // The matrix is kept symmetric, so both rows change. For layers 3 and 5, row 3 loses bit 5
        // and row 5 loses bit 3.
        layers_.collides[(size_t)a] &= ~(1u << b);
        layers_.collides[(size_t)b] &= ~(1u << a);
    } else {
        layers_.collides[(size_t)a] |= 1u << b;
        layers_.collides[(size_t)b] |= 1u << a;
    }
    // Pairs already in the broadphase were filtered with the old matrix: re-add everything on those layers.
    for (ColRec* r : impl_->cols)
        if (r->obj && (r->layer == a || r->layer == b)) {
            impl_->world.removeCollisionObject(r->obj.get());
            impl_->AddOwnObject(r);
        }
    for (BodyRec* br : impl_->bodies)
        if (br->inWorld && (br->layer == a || br->layer == b)) {
            impl_->RemoveBodyFromWorld(br);
            impl_->AddBodyToWorld(br);
        }
}

void PhysicsSystem::PhysicsStep(float dt) {
    Impl& m = *impl_;
    m.Sync(false);
    // With zero substeps Bullet advances once by exactly dt and does no splitting or
    // interpolation, so the caller is responsible for a steady, small dt.
    m.world.stepSimulation(dt, 0);
    // Simulated poses are written back before events go out, so contact callbacks run after the
    // transforms have been updated.
    m.WriteBack();
    m.FindContacts();
    if (m.events.empty()) return;
    // The scope lasts to the end of the function and so covers both the pending starts and the
    // delivery. Starts run first, so that an object's start comes before its contact events.
    Impl::DeliveryScope scope(m);
    world_.RunPendingStarts();
    m.Deliver();
}

void PhysicsSystem::OnObjectDestroyed(GameObject*) {
    // Colliders and bodies leave in their OnDisable, which destruction always runs.
}

void PhysicsSystem::SyncTransforms() { impl_->Sync(true); }

size_t PhysicsSystem::contactCount() const { return impl_->order.size(); }
size_t PhysicsSystem::bodyCount() const { return impl_->bodies.size(); }

void PhysicsSystem::AddCollider(Collider* c) {
    // A collider that already has a record is registered; a second call changes nothing.
    if (c->rec_) return;
    Impl& m = *impl_;
    auto* r = new ColRec();
    r->c = c;
    r->sole = r;
    r->t = c->transform();
    r->go = c->gameObject();
    r->ref = c;
    r->id = (uint32_t)c->GetInstanceID();
    r->trigger = c->isTrigger();
    r->layer = c->gameObject()->layer();
    r->scale = c->transform()->lossyScale();
    // The shape is built for the scale stored in the record. BoundsOf compares that scale with the
    // current one to tell whether the shape is stale.
    r->shape.reset(c->MakeShape(r->scale));
    r->stamp = c->transform()->changeStamp();
    r->index = m.cols.size();
    m.cols.push_back(r);
    c->rec_ = r;
    // Attaching comes last, once the record is filled in and reachable from both the list and the
    // collider.
    m.Attach(r, Impl::FindBodyFor(c), true);
}

void PhysicsSystem::RemoveCollider(Collider* c) {
    auto* r = static_cast<ColRec*>(c->rec_);
    if (!r) return;
    Impl& m = *impl_;
    // Pairs are dropped while the record is still attached and linked to its collider; the record
    // itself is given up last.
    m.RemovePairsOf(r);
    m.Detach(r, true);
    c->rec_ = nullptr;
    m.RemoveColRec(r);
}

void PhysicsSystem::AddBody(Rigidbody* rb) {
    if (rb->rec_) return;
    Impl& m = *impl_;
    auto* b = new BodyRec();
    b->isBody = true;
    b->rb = rb;
    b->t = rb->transform();
    b->go = rb->gameObject();
    b->layer = rb->gameObject()->layer();
    b->crowd = rb->crowd_;
    b->index = m.bodies.size();
    m.bodies.push_back(b);
    rb->rec_ = b;
    // Colliders already registered below this body now belong to it.
    for (Collider* c : rb->GetComponentsInChildren<Collider>(false)) {
        auto* r = static_cast<ColRec*>(c->rec_);
        // Skips colliders that are not registered and those whose body lookup gives another
        // record, such as a nested body's.
        if (!r || Impl::FindBodyFor(c) != b) continue;
        m.Detach(r, true);
        m.Attach(r, b, false);
    }
    // One rebuild after the loop takes in all the colliders gathered above. The velocities follow
    // it, restoring what RemoveBody saved, so motion survives removing and adding the body again.
    m.RebuildBody(b);
    b->body->setLinearVelocity(ToBt(rb->pendingVelocity_));
    b->body->setAngularVelocity(ToBt(rb->pendingAngular_));
}

void PhysicsSystem::RemoveBody(Rigidbody* rb) {
    auto* b = static_cast<BodyRec*>(rb->rec_);
    if (!b) return;
    Impl& m = *impl_;
    // Velocities are read first, because the Bullet body goes away with the record at the end.
    rb->pendingVelocity_ = FromBt(b->body->getLinearVelocity());
    rb->pendingAngular_ = FromBt(b->body->getAngularVelocity());
    m.RemoveBodyFromWorld(b);
    rb->rec_ = nullptr;
    // Work on a copy: the record's own lists are emptied before its colliders are moved elsewhere.
    std::vector<ColRec*> attached = b->solids;
    attached.insert(attached.end(), b->triggers.begin(), b->triggers.end());
    b->solids.clear();
    b->triggers.clear();
    for (ColRec* r : attached) {
        if (r->obj) {
            // The Bullet world holds plain pointers, so the object must leave it before being
            // freed.
            m.world.removeCollisionObject(r->obj.get());
            r->obj.reset();
        }
        m.SetBody(r, nullptr);
        if (!r->c->isActiveAndEnabled()) {
            RemoveCollider(r->c);  // about to be switched off too: leave quietly now
            continue;
        }
        // rec_ was cleared above, so this body is no longer linked while a new owner is looked up
        // for the collider.
        m.Attach(r, Impl::FindBodyFor(r->c), true);
    }
    size_t i = b->index;
    // The last record fills the gap and takes over its index. With five bodies, removing index 1
    // moves the record at 4 to 1. Order is not kept, but each index still matches its position.
    m.bodies[i] = m.bodies.back();
    m.bodies[i]->index = i;
    m.bodies.pop_back();
    delete b;
}

void PhysicsSystem::BodyChanged(Rigidbody* rb) {
    auto* b = static_cast<BodyRec*>(rb->rec_);
    if (!b) return;
    Impl& m = *impl_;
    bool was = b->inWorld;
    // Bullet sorts a body by its static and kinematic flags when it is added, so the flags may
    // only change while it is outside the world.
    m.RemoveBodyFromWorld(b);
    // The old kinematic state must be read from Bullet before ApplyBodyFlags runs, as it is the
    // only record here of what the body was.
    bool kinematicNow = (b->body->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT) != 0;
    if (kinematicNow != rb->isKinematic_) {
        b->body->setLinearVelocity(btVector3(0, 0, 0));
        b->body->setAngularVelocity(btVector3(0, 0, 0));
        // Bullet derives a kinematic body's velocity from the gap between this transform and the
        // current one. Matching them lets the body start from rest instead of with a jump.
        b->body->setInterpolationWorldTransform(b->body->getWorldTransform());
    }
    m.ApplyBodyFlags(b);
    // A body that was outside the world stays outside.
    if (was) m.AddBodyToWorld(b);
    // Trigger colliders riding on this body keep their pairs, but the broadphase filter saw the old state.
    for (ColRec* r : b->triggers) {
        m.world.removeCollisionObject(r->obj.get());
        m.AddOwnObject(r);
    }
}

void PhysicsSystem::CrowdChanged(Rigidbody* rb) {
    auto* b = static_cast<BodyRec*>(rb->rec_);
    if (!b) return;
    Impl& m = *impl_;
    b->crowd = rb->crowd_;
    ++m.rules;
    // The broadphase keeps the pairs it once let through: filter this body's pairs anew.
    if (b->inWorld) {
        m.RemoveBodyFromWorld(b);
        m.AddBodyToWorld(b);
    }
}

void PhysicsSystem::ColliderShapeChanged(Collider* c) {
    // Only marks the shape, so several changes in a row can share one rebuild. A collider without
    // a record needs no mark, since AddCollider builds its shape afresh.
    if (auto* r = static_cast<ColRec*>(c->rec_)) r->shapeDirty = true;
}

btRigidBody* PhysicsSystem::BodyOf(const Rigidbody* rb) const {
    auto* b = static_cast<BodyRec*>(rb->rec_);
    return b ? b->body.get() : nullptr;
}

Bounds PhysicsSystem::BoundsOf(const Collider* c) const {
    auto* r = static_cast<ColRec*>(c->rec_);
    btVector3 mn, mx;
    if (r) {
        Vector3 s = c->transform()->lossyScale();
        // Bounds may be asked for between steps, so a stale shape is refreshed here rather than
        // waiting for the next sync.
        if (r->shapeDirty || Impl::ScaleChanged(s, r->scale)) impl_->RefreshShape(r, s);
        r->shape->getAabb(ColliderPose(c, r->scale), mn, mx);
    } else {
        Vector3 s = c->transform()->lossyScale();
        // An unregistered collider has no stored shape; a temporary one is built for the
        // measurement and freed on leaving the block.
        std::unique_ptr<btCollisionShape> shape(c->MakeShape(s));
        shape->getAabb(ColliderPose(c, s), mn, mx);
    }
    Bounds b;
    b.SetMinMax(FromBt(mn), FromBt(mx));
    return b;
}

}  // namespace engine
