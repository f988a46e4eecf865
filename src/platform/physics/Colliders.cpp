// Box, sphere and capsule colliders and their Bullet shapes.
#include "platform/physics/internal/PhysicsInternal.h"
#include <algorithm>

namespace engine {

// ---------------------------------------------------------------------------------------------
// Colliders

Collider::~Collider() = default;

// The flag decides how a collider is held: Attach puts a solid one into its body's shape and gives
// a trigger an object of its own. A registered collider is therefore taken out before the flag
// changes and added back after it.
void Collider::set_isTrigger(bool t) {
    if (isTrigger_ == t) return;
    if (!rec_) {
        isTrigger_ = t;
        return;
    }
    PhysicsSystem* s = SystemOf(this);
    s->RemoveCollider(this);
    isTrigger_ = t;
    s->AddCollider(this);
}
void Collider::set_center(const Vector3& c) {
    center_ = c;
    ShapeChanged();
}
// Without a record there is no Bullet shape to refresh; MakeShape reads the stored fields whenever
// one is built.
void Collider::ShapeChanged() {
    if (rec_) SystemOf(this)->ColliderShapeChanged(this);
}
Bounds Collider::bounds() const {
    if (PhysicsSystem* s = SystemOf(this)) return s->BoundsOf(this);
    return Bounds(transform()->position(), Vector3::zero());
}
Rigidbody* Collider::attachedRigidbody() const {
    if (auto* r = static_cast<ColRec*>(rec_)) return r->rigidbody;
    return nullptr;
}
Vector3 Collider::ClosestPoint(const Vector3& p) const { return bounds().ClosestPoint(p); }

void Collider::OnEnable() { world().GetSystem<PhysicsSystem>().AddCollider(this); }
void Collider::OnDisable() {
    if (auto* s = SystemOf(this)) s->RemoveCollider(this);
}
void Collider::OnDestroy() { OnDisable(); }

void BoxCollider::set_size(const Vector3& s) {
    size_ = s;
    ShapeChanged();
}
// Works in half extents and takes absolute values, so a mirrored scale still gives a valid box:
// size (2, 1, 1) at scale (-1, 1, 1) gives (1, 0.5, 0.5). The floor keeps a flat box from having a
// zero side.
btCollisionShape* BoxCollider::MakeShape(const Vector3& scale) const {
    Vector3 h = Vector3::Max(Abs(Vector3::Scale(size_, scale)) * 0.5f, Vector3(1e-4f, 1e-4f, 1e-4f));
    auto* box = new btBoxShape(ToBt(h));
    // A thin box needs a margin smaller than itself: a smallest half extent of 0.02 gives 0.005,
    // while 0.5 keeps the 0.04 cap.
    box->setMargin(std::min(0.04f, std::min(h.x, std::min(h.y, h.z)) * 0.25f));
    return box;
}

void SphereCollider::set_radius(float r) {
    radius_ = r;
    ShapeChanged();
}
btCollisionShape* SphereCollider::MakeShape(const Vector3& scale) const {
    Vector3 s = Abs(scale);
    // A Bullet sphere cannot be stretched, so the largest axis scale wins: radius 0.5 at scale (1,
    // 2, 3) becomes 1.5.
    return new btSphereShape(std::max(std::fabs(radius_) * std::max(s.x, std::max(s.y, s.z)), 1e-4f));
}

void CapsuleCollider::set_radius(float r) {
    radius_ = r;
    ShapeChanged();
}
void CapsuleCollider::set_height(float h) {
    height_ = h;
    ShapeChanged();
}
void CapsuleCollider::set_direction(int d) {
    direction_ = Mathf::Clamp(d, 0, 2);
    ShapeChanged();
}
// Height follows the scale along the capsule's axis, radius the larger of the other two. With
// radius 0.5, height 2 and a Y axis scaled by 2, r is 0.5 and h is 4 - 1 = 3. A height below two
// radii gives h = 0, which is a sphere.
btCollisionShape* CapsuleCollider::MakeShape(const Vector3& scale) const {
    Vector3 s = Abs(scale);
    float along = direction_ == 0 ? s.x : direction_ == 2 ? s.z : s.y;
    float across = direction_ == 0 ? std::max(s.y, s.z) : direction_ == 2 ? std::max(s.x, s.y) : std::max(s.x, s.z);
    float r = std::max(std::fabs(radius_) * across, 1e-4f);
    // Bullet's height is the distance between the two cap centres.
    float h = std::max(std::fabs(height_) * along - 2.0f * r, 0.0f);
    if (direction_ == 0) return new btCapsuleShapeX(r, h);
    if (direction_ == 2) return new btCapsuleShapeZ(r, h);
    return new btCapsuleShape(r, h);
}

}  // namespace engine
