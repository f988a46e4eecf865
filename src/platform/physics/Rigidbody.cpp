// Rigid bodies: mass, kinematic switch, gravity, velocities and forces.
#include "platform/physics/internal/PhysicsInternal.h"
#include <algorithm>

namespace engine {

// ---------------------------------------------------------------------------------------------
// Rigidbody

static btRigidBody* BodyPtr(void* rec) { return static_cast<BodyRec*>(rec)->body.get(); }

// Does not unregister the body; that happens in OnDisable and OnDestroy.
Rigidbody::~Rigidbody() = default;

void Rigidbody::set_mass(float m) {
    mass_ = m;
    // A null rec_ means there is no Bullet body to update, so only the field changes. The field is
    // written first because BodyChanged is given nothing but the component.
    if (rec_) SystemOf(this)->BodyChanged(this);
}
void Rigidbody::set_isKinematic(bool k) {
    if (isKinematic_ == k) return;
    isKinematic_ = k;
    if (rec_) SystemOf(this)->BodyChanged(this);
}
void Rigidbody::set_useGravity(bool g) {
    if (useGravity_ == g) return;
    useGravity_ = g;
    if (rec_) SystemOf(this)->BodyChanged(this);
}
void Rigidbody::set_constraints(RigidbodyConstraints c) {
    constraints_ = c;
    if (rec_) SystemOf(this)->BodyChanged(this);
}
void Rigidbody::set_crowd(int id) {
    // Setting the same id again skips the update. Id 0 means no crowd: SameCrowd matches two
    // bodies only when their ids are equal and not zero.
    if (crowd_ == id) return;
    crowd_ = id;
    if (rec_) SystemOf(this)->CrowdChanged(this);
}

Vector3 Rigidbody::velocity() const {
    // Without a record this returns the last value set; with one, Bullet's value, which the
    // simulation may have changed since.
    if (!rec_) return pendingVelocity_;
    return FromBt(BodyPtr(rec_)->getLinearVelocity());
}
void Rigidbody::set_velocity(const Vector3& v) {
    pendingVelocity_ = v;
    // A kinematic body keeps the value only as pending, so velocity() does not return it while the
    // record exists.
    if (rec_ && !isKinematic_) BodyPtr(rec_)->setLinearVelocity(ToBt(v));
}
Vector3 Rigidbody::angularVelocity() const {
    if (!rec_) return pendingAngular_;
    return FromBt(BodyPtr(rec_)->getAngularVelocity());
}
void Rigidbody::set_angularVelocity(const Vector3& v) {
    pendingAngular_ = v;
    if (rec_ && !isKinematic_) BodyPtr(rec_)->setAngularVelocity(ToBt(v));
}
Vector3 Rigidbody::position() const { return transform()->position(); }

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    // Forces are not stored: a call without a record, or on a kinematic body, is lost.
    if (!rec_ || isKinematic_) return;
    btRigidBody* b = BodyPtr(rec_);
    btVector3 f = ToBt(force);
    // The floor keeps a zero or negative mass from cancelling or reversing an acceleration.
    float m = std::max(mass_, 1e-4f);
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(f); break;
        // Bullet divides force by mass, so multiplying first cancels it: mass 2 and acceleration 3
        // give force 6, which speeds the body up by 3.
        case ForceMode::Acceleration: b->applyCentralForce(f * m); break;
        case ForceMode::Impulse: b->applyCentralImpulse(f); break;
        // setLinearVelocity does not apply the linear factor as the force calls do, so it is
        // applied here to keep frozen axes still.
        case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + f * b->getLinearFactor()); break;
    }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (!rec_ || isKinematic_) return;
    btRigidBody* b = BodyPtr(rec_);
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force: b->applyTorque(t); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
        case ForceMode::Acceleration:
        case ForceMode::VelocityChange: {
            // Both modes bypass the inertia tensor by changing angular velocity directly.
            // Acceleration is spread over one fixed step: 10 with a step of 0.02 adds 0.2.
            btVector3 dw = mode == ForceMode::VelocityChange ? t : t * world().fixedDeltaTime;
            b->setAngularVelocity(b->getAngularVelocity() + dw * b->getAngularFactor());
            break;
        }
    }
}

void Rigidbody::AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    if (!rec_ || isKinematic_) return;
    btRigidBody* b = BodyPtr(rec_);
    Vector3 centre = FromBt(b->getCenterOfMassPosition());
    Vector3 d = centre - explosionPosition;
    float dist = d.magnitude();
    if (explosionRadius > 0 && dist > explosionRadius) return;
    // Fades linearly from the real explosion position, not the lowered one: radius 10 at distance
    // 4 gives 0.6, so force 500 becomes 300. A radius of zero or less means unlimited reach at
    // full strength.
    float falloff = explosionRadius > 0 ? 1.0f - dist / explosionRadius : 1.0f;
    // The lift moves the apparent centre below the explosion so pieces fly up as well as out.
    Vector3 from = explosionPosition - Vector3::up() * upwardsModifier;
    Vector3 dir = centre - from;
    // A body right at the lowered centre has no direction to normalize, so it is pushed straight
    // up.
    if (dir.sqrMagnitude() < 1e-12f) dir = Vector3::up();
    AddForce(dir.normalized() * (explosionForce * falloff), mode);
}

void Rigidbody::OnEnable() { world().GetSystem<PhysicsSystem>().AddBody(this); }
void Rigidbody::OnDisable() {
    // The system is looked up and may be absent, in which case there is nothing to remove.
    if (auto* s = SystemOf(this)) s->RemoveBody(this);
}
void Rigidbody::OnDestroy() { OnDisable(); }

}  // namespace engine
