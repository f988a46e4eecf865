// Rigid bodies, colliders, contacts and scene queries. Bullet does the work underneath; nothing here
// exposes it, so game code only sees these types.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/World.h"

class btCollisionShape;
class btCollisionObject;
class btRigidBody;

namespace engine {

class Rigidbody;
class PhysicsSystem;

enum class ForceMode { Force = 0, Acceleration = 5, Impulse = 1, VelocityChange = 2 };

enum class RigidbodyConstraints {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;  // points from the other collider towards this one
    float separation = 0;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a collision callback receives: everything is about the other side.
struct Collision {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    std::vector<ContactPoint> contacts;
    Vector3 relativeVelocity;  // this side's velocity minus the other side's

    int contactCount() const { return (int)contacts.size(); }
    ContactPoint GetContact(int i) const { return contacts.at((size_t)i); }
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void set_mass(float m);
    bool isKinematic() const { return isKinematic_; }
    void set_isKinematic(bool k);
    bool useGravity() const { return useGravity_; }
    void set_useGravity(bool g);
    RigidbodyConstraints constraints() const { return constraints_; }
    void set_constraints(RigidbodyConstraints c);
    // Bodies of one crowd (any id but 0) pass through each other: no contact, push or event
    // between them, while each still meets everything else, triggers included. For a group whose
    // own code keeps its members apart, where contacts among them would only cost.
    int crowd() const { return crowd_; }
    void set_crowd(int id);

    Vector3 velocity() const;
    void set_velocity(const Vector3& v);
    Vector3 angularVelocity() const;  // radians per second
    void set_angularVelocity(const Vector3& v);
    Vector3 position() const;

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    // Pushes the body away from `explosionPosition`, fading linearly to nothing at `explosionRadius`
    // (radius 0: no fall-off). `upwardsModifier` lowers the apparent centre to throw things upwards.
    void AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);
    // No WakeUp/Sleep: bodies never sleep (sleeping bodies would stop reporting contacts).

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Reflect(Type<Rigidbody>& t);

private:
    friend class PhysicsSystem;
    float mass_ = 1.0f;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    int crowd_ = 0;
    // Kept while not in a physics world so values set before activation are not lost.
    Vector3 pendingVelocity_, pendingAngular_;
    void* rec_ = nullptr;  // PhysicsSystem's record while registered
};

// Whether the object carries a collider that is (or is not) a trigger.
bool HasCollider(const GameObject* go, bool trigger);

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void set_isTrigger(bool t);
    const Vector3& center() const { return center_; }
    void set_center(const Vector3& c);

    // World axis-aligned box of the shape (empty at the object's position when not in the world).
    Bounds bounds() const;
    Rigidbody* attachedRigidbody() const;
    Vector3 ClosestPoint(const Vector3& p) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The largest extent a collider may have in level data, in metres.
    static constexpr float kMaxExtent = 1000.0f;
    // The shape's size along each axis before scaling (a box's size, a sphere's diameter...), for
    // the data rule every kind of collider shares; `field` names the value that sets it.
    virtual Vector3 ShapeExtents(std::string& field) const = 0;
    void CheckData(DataReport& report) const;

    static void Reflect(Type<Collider>& t);

protected:
    void ShapeChanged();

private:
    friend class PhysicsSystem;
    // For the physics system: a Bullet shape in world scale, centred on the collider's pivot.
    virtual btCollisionShape* MakeShape(const Vector3& lossyScale) const = 0;
    bool isTrigger_ = false;
    Vector3 center_;
    void* rec_ = nullptr;
};

class BoxCollider : public Collider {
public:
    const Vector3& size() const { return size_; }
    void set_size(const Vector3& s);
    Vector3 ShapeExtents(std::string& field) const override;
    static void Reflect(Type<BoxCollider>& t);

private:
    btCollisionShape* MakeShape(const Vector3& lossyScale) const override;
    Vector3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
public:
    float radius() const { return radius_; }
    void set_radius(float r);
    Vector3 ShapeExtents(std::string& field) const override;
    static void Reflect(Type<SphereCollider>& t);

private:
    btCollisionShape* MakeShape(const Vector3& lossyScale) const override;
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    float radius() const { return radius_; }
    void set_radius(float r);
    float height() const { return height_; }
    void set_height(float h);
    int direction() const { return direction_; }  // 0 = X, 1 = Y, 2 = Z
    void set_direction(int d);
    Vector3 ShapeExtents(std::string& field) const override;
    static void Reflect(Type<CapsuleCollider>& t);

private:
    btCollisionShape* MakeShape(const Vector3& lossyScale) const override;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// Scene queries against the current world's physics.
struct Physics {
    static constexpr int DefaultRaycastLayers = ~(1 << 2);  // everything but "Ignore Raycast"
    static constexpr int AllLayers = ~0;

    static Vector3 gravity();
    static void set_gravity(const Vector3& g);

    // First hit along the ray within `maxDistance`; triggers count.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity, int layerMask = ~0);
    static bool Raycast(const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = ~0);
    // Every collider along the ray once, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = ~0);
    static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, int layerMask = ~0);
    static std::vector<Collider*> OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                             const Quaternion& orientation = Quaternion::identity(), int layerMask = ~0);
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // Pushes transforms moved by code to the physics world now (queries do this themselves).
    static void SyncTransforms();
};

// Layer names and the layer collision matrix, read from <dataRoot>/Resources/Physics/Layers.json.
// A missing file keeps the defaults; a bad one is reported (file and field) and changes nothing.
struct LayerSettings {
    std::array<std::string, 32> names;
    std::array<uint32_t, 32> collides;  // bit j of row i: layers i and j collide
    LayerSettings();
    static bool Parse(const std::string& text, const std::string& fileName, LayerSettings& out, std::string& error);
};
bool LoadPhysicsLayers(World& world, LayerSettings& out);

class PhysicsSystem : public WorldSystem {
public:
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem() override;

    void PhysicsStep(float fixedDeltaTime) override;
    void OnObjectDestroyed(GameObject* go) override;

    Vector3 gravity() const;
    void set_gravity(const Vector3& g);
    bool LayersCollide(int a, int b) const { return (layers_.collides[(size_t)(a & 31)] >> (b & 31)) & 1u; }
    void IgnoreLayerCollision(int a, int b, bool ignore);
    const LayerSettings& layers() const { return layers_; }

    // Queries (see Physics).
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask);
    std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, int layerMask);
    void SyncTransforms();

    // Number of pairs in contact after the last step (collisions and triggers).
    size_t contactCount() const;
    size_t bodyCount() const;

    struct Impl;

private:
    friend class Rigidbody;
    friend class Collider;
    friend struct Physics;
    // Bookkeeping for the components and the Physics statics.
    std::vector<Collider*> Overlap(btCollisionShape& shape, const Vector3& center, const Quaternion& rot, int layerMask);
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    void BodyChanged(Rigidbody* rb);      // kinematic, mass, gravity or constraints switched
    void CrowdChanged(Rigidbody* rb);
    void ColliderShapeChanged(Collider* c);
    btRigidBody* BodyOf(const Rigidbody* rb) const;
    Bounds BoundsOf(const Collider* c) const;

    World& world_;
    LayerSettings layers_;
    std::unique_ptr<Impl> impl_;
};

void RegisterPhysicsTypes(TypeRegistry& r);

}  // namespace engine
