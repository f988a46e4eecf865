// Reflection of the physics components for level data.
#include "platform/physics/internal/PhysicsInternal.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Reflection

void Rigidbody::Reflect(Type<Rigidbody>& t) {
    t.base<Component>()
        .property<float>("mass", &Rigidbody::mass, &Rigidbody::set_mass)
        .property<bool>("isKinematic", &Rigidbody::isKinematic, &Rigidbody::set_isKinematic)
        .property<bool>("useGravity", &Rigidbody::useGravity, &Rigidbody::set_useGravity)
        .property<RigidbodyConstraints>("constraints", &Rigidbody::constraints, &Rigidbody::set_constraints)
        .property<Vector3>("velocity", &Rigidbody::velocity, &Rigidbody::set_velocity);
}

void Collider::Reflect(Type<Collider>& t) {
    t.base<Component>()
        .property<bool>("isTrigger", &Collider::isTrigger, &Collider::set_isTrigger)
        .property<Vector3>("center", &Collider::center, &Collider::set_center);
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
    r.Register<Collider>("Collider");
    r.Register<Rigidbody>("Rigidbody");
    r.Register<BoxCollider>("BoxCollider");
    r.Register<SphereCollider>("SphereCollider");
    r.Register<CapsuleCollider>("CapsuleCollider");
}

}  // namespace engine
