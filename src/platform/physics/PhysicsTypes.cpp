// Reflection of the physics components for level data.
#include "platform/data/DataCheck.h"
#include "platform/physics/internal/PhysicsInternal.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Reflection

void Rigidbody::Reflect(Type<Rigidbody>& t) {
    // Each value passes through its getter and setter, so one assigned while the body has a
    // physics record reaches Bullet too, and velocity reads the live body when there is one.
    t.base<Component>()
        .property<float>("mass", &Rigidbody::mass, &Rigidbody::set_mass)
        .property<bool>("isKinematic", &Rigidbody::isKinematic, &Rigidbody::set_isKinematic)
        .property<bool>("useGravity", &Rigidbody::useGravity, &Rigidbody::set_useGravity)
        .property<RigidbodyConstraints>("constraints", &Rigidbody::constraints, &Rigidbody::set_constraints)
        .property<Vector3>("velocity", &Rigidbody::velocity, &Rigidbody::set_velocity);
}

void Collider::Reflect(Type<Collider>& t) {
    // The check is hooked up once here on the base; a collider kind supplies only its
    // ShapeExtents.
    t.base<Component>()
        .property<bool>("isTrigger", &Collider::isTrigger, &Collider::set_isTrigger)
        .property<Vector3>("center", &Collider::center, &Collider::set_center)
        .check(&Collider::CheckData);
}

// Looks at the object's own components only, not at parents or children. The cast accepts every
// collider kind, and the trigger flag must match exactly: an object with only trigger colliders
// gives false when asked for solid ones.
bool HasCollider(const GameObject* go, bool trigger) {
    for (auto& c : go->components())
        if (auto* col = dynamic_cast<const Collider*>(c.get()); col && col->isTrigger() == trigger) return true;
    return false;
}

// One rule for every kind: a shape without volume finds no contact, and a huge one touches everything.
void Collider::CheckData(DataReport& r) const {
    std::string field;
    // Fills in field as well as the extents, so it has to run before field is used in a message.
    const Vector3 e = ShapeExtents(field);
    // A type missing from the registry is reported under the plain base name instead of
    // dereferencing null.
    const std::string name = TypeRegistry::Get().TypeOf(this) ? TypeRegistry::Get().TypeOf(this)->name : "Collider";
    // The first bad extent ends the check, so a collider gets at most one report from here. A box
    // of size (1, 0, 1) passes on x, fails on y and is reported as BoxCollider.size.
    for (float v : {e.x, e.y, e.z})
        if (!AboveZeroUpTo(v, kMaxExtent))
            return r.Add(this, name + "." + field,
                         AboveZeroUpToMessage(v, kMaxExtent, "Collider::kMaxExtent", "the size of the volume its contacts are found in"));
    // Tested per axis and before the object's scale is applied; ColliderPose multiplies the centre
    // by that scale later.
    if (!InRange(center_.x, -kMaxExtent, kMaxExtent) || !InRange(center_.y, -kMaxExtent, kMaxExtent) ||
        !InRange(center_.z, -kMaxExtent, kMaxExtent))
        return r.Field("center", "must lie within " + DataNumber(kMaxExtent) +
                                     " m of the object (cap Collider::kMaxExtent): where the volume sits on its object");
}

Vector3 BoxCollider::ShapeExtents(std::string& field) const {
    field = "size";
    return size_;
}
// All three extents are the radius, so a bad one is reported at the first axis.
Vector3 SphereCollider::ShapeExtents(std::string& field) const {
    field = "radius";
    return {radius_, radius_, radius_};
}
Vector3 CapsuleCollider::ShapeExtents(std::string& field) const {
    // Picks the property to blame before anything is tested: a radius out of range is named
    // itself, otherwise any failure is put down to height. Radius 0 with height 2 therefore
    // reports radius.
    field = radius_ > 0 && radius_ <= kMaxExtent ? "height" : "radius";
    // A height below the diameter counts as the diameter: radius 0.5 and height 0.2 give (0.5, 1,
    // 0.5). Height stands first in std::max so that a NaN height comes through to the check
    // instead of being replaced by the diameter. Direction plays no part, as turning the capsule
    // does not change its size.
    return {radius_, std::max(height_, 2 * radius_), radius_};
}

void BoxCollider::Reflect(Type<BoxCollider>& t) {
    t.base<Collider>().property<Vector3>("size", &BoxCollider::size, &BoxCollider::set_size);
}
void SphereCollider::Reflect(Type<SphereCollider>& t) {
    t.base<Collider>().property<float>("radius", &SphereCollider::radius, &SphereCollider::set_radius);
}
void CapsuleCollider::Reflect(Type<CapsuleCollider>& t) {
    t.base<Collider>()
        .property<float>("radius", &CapsuleCollider::radius, &CapsuleCollider::set_radius)
        .property<float>("height", &CapsuleCollider::height, &CapsuleCollider::set_height)
        .property<int>("direction", &CapsuleCollider::direction, &CapsuleCollider::set_direction);
}

void RegisterPhysicsTypes(TypeRegistry& r) {
    // These strings are the names the enum values go by in data, so renaming one breaks data that
    // uses it.
    r.Enum<ForceMode>("ForceMode", {{"Force", ForceMode::Force},
                                    {"Acceleration", ForceMode::Acceleration},
                                    {"Impulse", ForceMode::Impulse},
                                    {"VelocityChange", ForceMode::VelocityChange}});
    r.Enum<RigidbodyConstraints>("RigidbodyConstraints", {{"None", RigidbodyConstraints::None},
                                                          {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
                                                          {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
                                                          {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
                                                          {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
                                                          {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
                                                          {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
                                                          {"FreezePosition", RigidbodyConstraints::FreezePosition},
                                                          {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
                                                          {"FreezeAll", RigidbodyConstraints::FreezeAll}});
    // CheckData puts the registered name in front of the field it reports.
    r.Register<Collider>("Collider");
    r.Register<Rigidbody>("Rigidbody");
    r.Register<BoxCollider>("BoxCollider");
    r.Register<SphereCollider>("SphereCollider");
    r.Register<CapsuleCollider>("CapsuleCollider");
}

}  // namespace engine
