// Scene objects, components and transforms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/math/Math.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Collider;
struct Collision;
struct PointerEventData;
class Routine;

// Handle of a running routine; null when it could not start or already ended.
struct Coroutine {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// The three per-frame loops a component can take part in (a frame runs FixedUpdate first).
enum class UpdateLoop : uint8_t { Update, FixedUpdate, LateUpdate };
constexpr size_t kUpdateLoops = 3;
constexpr uint8_t LoopBit(UpdateLoop loop) { return (uint8_t)(1u << (unsigned)loop); }

namespace callbacks {
// Contacts: overrides a collision or trigger callback (physics calls only those components).
constexpr uint8_t Update = LoopBit(UpdateLoop::Update), FixedUpdate = LoopBit(UpdateLoop::FixedUpdate),
                  LateUpdate = LoopBit(UpdateLoop::LateUpdate), Contacts = 8;
}

class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    World& world() const;
    std::string name() const override;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;
    bool IsBeingDestroyed() const override;

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    bool isActiveAndEnabled() const;

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    // Lifecycle; game components override what they need.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}
    // Contact callbacks, called after each physics step for what began (Enter), went on (Stay) or
    // ended (Exit) touching: first on the components of the collider's own object, then on those
    // of its rigid body's object, in the order the contacts began.
    // - The Collision handed in is transient: its points live only for the call. Keep what you
    //   need (a point, the other object as a Ref), never the Collision or a pointer into it.
    // - A callback may destroy, deactivate or disable either side. Destroy takes effect at the end
    //   of the frame; a side switched off now (SetActive(false), a disabled collider,
    //   DestroyImmediate) hears no more of the contact and gets no Exit: the calls still due for
    //   it in this step are skipped. Later contacts of the step are judged by each side's state
    //   when their turn comes.
    // - A callback may move either side, make objects or add colliders and receivers: physics
    //   sees them from the next step, as the contacts of this step were found before any call.
    // - A callback must not step the world or tear it down: both are refused with an error.
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider*) {}
    virtual void OnTriggerStay(Collider*) {}
    virtual void OnTriggerExit(Collider*) {}

    // Routines: run to the first wait inside this call; end with the owner's destruction or deactivation.
    Coroutine StartCoroutine(Routine&& routine);
    void StopCoroutine(Coroutine handle);
    void StopAllCoroutines();

    // Delayed calls of a reflected method by name; they survive deactivation and disabling.
    void Invoke(const std::string& method, float delay);
    void InvokeRepeating(const std::string& method, float delay, float rate);
    void CancelInvoke(const std::string& method);
    void CancelInvoke();
    bool IsInvoking(const std::string& method) const;
    bool IsInvoking() const;

    uint8_t callbackMask() const { return mask_; }

    static void Reflect(Type<Component>& t);

protected:
    Component() = default;

private:
    friend class World;
    friend class GameObject;
    template <class T> friend Component* CreateComponentOf();
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;  // OnEnable ran without a matching OnDisable
    bool started_ = false;
    uint8_t mask_ = 0;
    uint32_t classId_ = 0;  // 0: made outside CreateComponentOf, always asked with dynamic_cast
    int32_t listIndex_[kUpdateLoops] = {-1, -1, -1};  // by UpdateLoop
    int32_t classIndex_ = -1;  // in the world's list of its class
    template <class T> friend T* ComponentAs(Component* c);
};

namespace component_detail {
uint32_t NextClassId();
template <class T>
uint32_t ClassIdOf() {
    static const uint32_t id = NextClassId();
    return id;
}
// Per query type: for each component class id, -1 not asked yet, 0 no, 1 yes.
template <class T>
inline std::vector<int8_t> isA;
template <class T>
T* Learn(Component* c, uint32_t id) {
    T* t = dynamic_cast<T*>(c);
    auto& table = isA<T>;
    if (table.size() <= id) table.resize(id + 1, -1);
    table[id] = t ? 1 : 0;
    return t;
}
}  // namespace component_detail

// `dynamic_cast<T*>(c)` for component queries without the string compares of RTTI on the hot path:
// a class id read from the component and a byte per class in T's table; interfaces (types that
// are no component) still go through dynamic_cast.
template <class T>
T* ComponentAs(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else if constexpr (std::is_base_of_v<Component, T>) {
        const uint32_t id = c->classId_;
        if (id == 0) return dynamic_cast<T*>(c);
        const auto& table = component_detail::isA<T>;
        if (id < table.size() && table[id] >= 0) return table[id] ? static_cast<T*>(c) : nullptr;
        return component_detail::Learn<T>(c, id);
    } else {
        return dynamic_cast<T*>(c);
    }
}

template <class T>
constexpr uint8_t CallbackMaskOf() {
    uint8_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= callbacks::Update;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= callbacks::FixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= callbacks::LateUpdate;
    using OnCollision = void (Component::*)(const Collision&);
    using OnTrigger = void (Component::*)(Collider*);
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), OnCollision> ||
                  !std::is_same_v<decltype(&T::OnCollisionStay), OnCollision> ||
                  !std::is_same_v<decltype(&T::OnCollisionExit), OnCollision> ||
                  !std::is_same_v<decltype(&T::OnTriggerEnter), OnTrigger> ||
                  !std::is_same_v<decltype(&T::OnTriggerStay), OnTrigger> ||
                  !std::is_same_v<decltype(&T::OnTriggerExit), OnTrigger>)
        m |= callbacks::Contacts;
    return m;
}

template <class T>
Component* CreateComponentOf() {
    T* c = new T();
    c->mask_ = CallbackMaskOf<T>();
    c->classId_ = component_detail::ClassIdOf<T>();
    return c;
}

// Bumped by every change that can move, hide or reorder UI: the pose of a transform that places a
// rect, any reparenting or sibling reorder, and (from the UI model) its own fields and components.
// UI layout and raycast caches hold while it stays the same.
struct UiStamp {
    static inline uint64_t value = 1;
    static void Bump() { ++value; }
    // Sets a UI field; a change bumps the stamp.
    template <class V>
    static void Set(V& field, const V& v) {
        if (field == v) return;
        field = v;
        Bump();
    }
    static void Set(Vector2& field, const Vector2& v) {
        if (field.x == v.x && field.y == v.y) return;  // exact: Vector2's == is approximate
        field = v;
        Bump();
    }
};

class Transform : public Component {
public:
    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return (int)children_.size(); }
    Transform* GetChild(int i) const { return children_.at((size_t)i); }
    Transform* Find(std::string_view path) const;  // "A/B" by child names
    Transform* root();
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    bool IsChildOf(const Transform* p) const;

    void SetParent(Transform* p, bool worldPositionStays = true);

    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void set_localPosition(const Vector3& v);
    void set_localRotation(const Quaternion& q);
    void set_localScale(const Vector3& v);
    void set_localEulerAngles(const Vector3& e) { set_localRotation(Quaternion::Euler(e)); }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    Vector3 lossyScale() const;
    void set_position(const Vector3& p);
    void set_rotation(const Quaternion& q);
    void set_eulerAngles(const Vector3& e) { set_rotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    void set_forward(const Vector3& f) { set_rotation(Quaternion::LookRotation(f)); }

    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform* target, const Vector3& worldUp = Vector3::up()) { LookAt(target->position(), worldUp); }
    void Translate(const Vector3& d, bool worldSpace = false);
    void Rotate(const Vector3& eulers, bool worldSpace = false);
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);

    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const;
    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    // Bumped whenever this transform's world pose may have changed (physics pushes poses on change).
    uint64_t changeStamp() const { return stamp_; }
    // Set by the UI on transforms whose pose places a rect: their pose changes then bump UiStamp.
    void TrackForUi() { uiTracked_ = true; }

    static void Reflect(Type<Transform>& t);

private:
    friend class GameObject;
    friend class World;
    void MarkDirty();
    void MarkDirtyFrom(uint64_t stamp, bool self);
    void UpdateWorld() const;

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_{1, 1, 1};
    mutable Matrix4x4 world_;
    mutable Quaternion worldRotation_;
    mutable bool dirty_ = true;
    bool uiTracked_ = false;
    uint64_t stamp_ = 1;
};

class GameObject : public Object {
public:
    ~GameObject() override;

    // Made in the current world, at its root or under `parent`.
    static GameObject* Create(const std::string& name = "GameObject", Transform* parent = nullptr);
    // Made without running any lifecycle step; the loader calls World::FinishConstruction on the root.
    static GameObject* CreateUnderConstruction(const std::string& name, Transform* parent);

    std::string name() const override { return name_; }
    void set_name(const std::string& n) { name_ = n; }
    const std::string& tag() const { return tag_; }
    void set_tag(const std::string& t) { tag_ = t; }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void set_layer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);
    bool IsBeingDestroyed() const override;
    bool underConstruction() const { return constructing_; }

    Transform* transform() const { return transform_; }
    World& world() const { return *world_; }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Bumped when a component is added, so a list derived from the components can tell it is stale.
    uint32_t componentsAdded() const { return componentsAdded_; }

    template <class T> T* AddComponent();
    Component* AddComponent(const TypeInfo& type);
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    // Sends a reflected 0-argument method by name to every component that has it.
    void SendMessage(const std::string& method);

    static void Reflect(Type<GameObject>& t);

private:
    friend class World;
    friend class Transform;
    friend class Component;
    explicit GameObject(World& w, std::string name);
    Component* Attach(Component* c);
    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    uint32_t componentsAdded_ = 0;  // next to the active flags: read with them when contacts go out
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool constructing_ = false;
    bool persistent_ = false;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- templates ---------------------------------------------------------------------------

template <class T>
T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(Attach(CreateComponentOf<T>()));
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = ComponentAs<T>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
    return out;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_ && !constructing_) return;
    for (auto& c : components_)
        if (auto* t = ComponentAs<T>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    for (Transform* ch : transform_->children()) {
        ch->gameObject()->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const { return gameObject_->GetComponentInChildren<T>(inc); }
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool inc) const { return gameObject_->GetComponentsInChildren<T>(inc); }
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

// Destroy at the end of the frame (or after `delay` seconds of scaled time).
void Destroy(Object* obj, float delay = 0.0f);
void DestroyImmediate(Object* obj);
void DontDestroyOnLoad(GameObject* root);

}  // namespace engine
