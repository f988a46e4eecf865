/*
 * Implements the identity of objects, the forwarding shell of components and game objects, and the
 * transform hierarchy. Each Object takes a slot in a shared table when built and gives it back
 * when released, which raises the slot's generation. Components and game objects pass activation,
 * coroutines and delayed calls on to their World. Transforms store local values and cache the
 * world matrix and rotation: a change marks the subtree dirty downwards, and a later read
 * recomputes upwards through the parents as far as needed.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace engine {

// ---- Object ----------------------------------------------------------------------------------

static int g_nextInstanceId = 0;

// Never destroyed: assets held by other statics (shared primitive meshes) release their slots at exit.
std::vector<ObjectSlots::Slot>& ObjectSlots::slots() {
    static auto* s = new std::vector<Slot>();
    return *s;
}
std::vector<uint32_t>& ObjectSlots::freeList() {
    static auto* f = new std::vector<uint32_t>();
    return *f;
}
// Reuses the slot freed last, if there is one, and reports the slot's current generation to the
// new owner.
uint32_t ObjectSlots::Acquire(Object* o, uint32_t& generation) {
    auto& s = slots();
    auto& f = freeList();
    uint32_t idx;
    if (!f.empty()) {
        idx = f.back();
        f.pop_back();
    } else {
        idx = (uint32_t)s.size();
        s.push_back({});
        // push_back may move the storage, so the cached pointer and count are refreshed each time
        // the table grows.
        table_ = s.data();
        count_ = (uint32_t)s.size();
    }
    s[idx].ptr = o;
    generation = s[idx].generation;
    return idx;
}
void ObjectSlots::Release(uint32_t index) {
    auto& s = slots();
    s[index].ptr = nullptr;
    // Tells a later owner of the slot from this one: an object in slot 5 with generation 3 leaves
    // it at 4, so a remembered pair (5, 3) no longer matches.
    ++s[index].generation;
    freeList().push_back(index);
}

Object::Object() : instanceId_(++g_nextInstanceId) { slot_ = ObjectSlots::Acquire(this, generation_); }
Object::~Object() { ReleaseSlot(); }
void Object::ReleaseSlot() {
    // Makes a second call harmless, such as the destructor's after an earlier release. Otherwise
    // the index would enter the free list twice and be given to two objects.
    if (slot_ == kNoSlot) return;
    ObjectSlots::Release(slot_);
    slot_ = kNoSlot;
}

// ---- Component -------------------------------------------------------------------------------

uint32_t component_detail::NextClassId() {
    static uint32_t next = 0;
    return ++next;
}

Component::~Component() = default;

// The accessors below read through gameObject_, which Attach sets, so they need an attached
// component; name() checks for it and answers with an empty string.
Transform* Component::transform() const { return gameObject_->transform(); }
World& Component::world() const { return gameObject_->world(); }
std::string Component::name() const { return gameObject_ ? gameObject_->name() : std::string(); }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view t) const { return gameObject_->CompareTag(t); }
bool Component::IsBeingDestroyed() const { return destroyRequested_ || gameObject_->IsBeingDestroyed(); }
void Component::set_enabled(bool on) { world().SetComponentEnabled(this, on); }
bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }

Coroutine Component::StartCoroutine(Routine&& routine) { return world().StartRoutine(this, std::move(routine)); }
void Component::StopCoroutine(Coroutine handle) { world().StopRoutine(this, handle); }
void Component::StopAllCoroutines() { world().StopRoutines(this); }
// The last argument is the repeat rate; a single call passes -1 in its place.
void Component::Invoke(const std::string& method, float delay) { world().AddInvoke(this, method, delay, -1.0f); }
void Component::InvokeRepeating(const std::string& method, float delay, float rate) {
    world().AddInvoke(this, method, delay, rate);
}
void Component::CancelInvoke(const std::string& method) { world().CancelInvokes(this, &method); }
void Component::CancelInvoke() { world().CancelInvokes(this, nullptr); }
bool Component::IsInvoking(const std::string& method) const { return world().HasInvoke(this, &method); }
bool Component::IsInvoking() const { return world().HasInvoke(this, nullptr); }

void Component::Reflect(Type<Component>& t) {
    t.property<bool>("enabled", &Component::enabled, &Component::set_enabled);
}

// ---- GameObject ------------------------------------------------------------------------------

GameObject::GameObject(World& w, std::string name) : world_(&w), name_(std::move(name)) {}
GameObject::~GameObject() = default;

// The new object joins its parent's world. Without a parent it goes to the current world, which
// must then exist.
GameObject* GameObject::Create(const std::string& name, Transform* parent) {
    World* w = parent ? &parent->world() : World::Current();
    return w->NewGameObject(name, parent, false);
}

GameObject* GameObject::CreateUnderConstruction(const std::string& name, Transform* parent) {
    World* w = parent ? &parent->world() : World::Current();
    return w->NewGameObject(name, parent, true);
}

Component* GameObject::Attach(Component* c) {
    // Set before the world hears of the component, since the component's own world() and
    // transform() go through it.
    c->gameObject_ = this;
    components_.emplace_back(c);
    ++componentsAdded_;
    world_->ListComponent(c);
    if (transform_) world_->OnComponentAttached(c);
    return c;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.createComponent) return nullptr;
    return Attach(type.createComponent());
}

void GameObject::SetActive(bool on) { world_->SetObjectActive(this, on); }

// A request on any ancestor counts, so a grandchild reports true as soon as its grandparent is
// marked.
bool GameObject::IsBeingDestroyed() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (t->gameObject()->destroyRequested_) return true;
    return false;
}

void GameObject::SendMessage(const std::string& method) {
    // The called methods may add or destroy components, so the loop runs over weak references
    // taken beforehand. A component destroyed on the way is skipped, and one added on the way does
    // not get the message.
    std::vector<Ref<Component>> comps;
    for (auto& c : components_) comps.emplace_back(c.get());
    for (auto& r : comps)
        if (Component* c = r.get()) TypeRegistry::Get().Call(c, method);
}

void GameObject::Reflect(Type<GameObject>& t) {
    t.method("SetActive", &GameObject::SetActive);
}

// ---- Transform -------------------------------------------------------------------------------

static uint64_t g_transformStamp = 1;

// A dirty transform's descendants are dirty too, so the walk stops at one that already is.
void Transform::MarkDirty() {
    ++g_transformStamp;
    if (uiTracked_) UiStamp::Bump();
    MarkDirtyFrom(g_transformStamp, true);
}

// self is true only for the transform that changed, whose children are visited even if it was
// already dirty. A child that was already dirty still takes the new stamp before the walk stops
// there.
void Transform::MarkDirtyFrom(uint64_t stamp, bool self) {
    stamp_ = stamp;
    if (dirty_ && !self) return;
    dirty_ = true;
    for (Transform* c : children_) c->MarkDirtyFrom(stamp, false);
}

// The parent is brought up to date first, so a clean transform has clean ancestors; MarkDirtyFrom
// relies on this when it stops early. With a parent at (10, 0, 0), unrotated and unscaled, a local
// position of (1, 0, 0) gives (11, 0, 0).
void Transform::UpdateWorld() const {
    if (!dirty_) return;
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    if (parent_) {
        parent_->UpdateWorld();
        world_ = parent_->world_ * local;
        // Rotation is carried beside the matrix so that scale does not mix into it; normalising
        // keeps rounding errors from building up down the chain.
        worldRotation_ = Quaternion::Normalize(parent_->worldRotation_ * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return world_;
}

void Transform::set_localPosition(const Vector3& v) {
    localPosition_ = v;
    MarkDirty();
}
void Transform::set_localRotation(const Quaternion& q) {
    localRotation_ = Quaternion::Normalize(q);
    MarkDirty();
}
void Transform::set_localScale(const Vector3& v) {
    localScale_ = v;
    MarkDirty();
}

Vector3 Transform::position() const {
    UpdateWorld();
    // The matrix is stored by columns, and the fourth one holds the translation.
    return Vector3(glm::vec3(world_.m[3]));
}
Quaternion Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}
// Multiplies the scales up the chain and ignores rotation, so under a rotated child of an unevenly
// scaled parent it is only an approximation.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
    return s;
}

void Transform::set_position(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    MarkDirty();
}
void Transform::set_rotation(const Quaternion& q) {
    // World rotation is parent * local, so the local part is the inverse of the parent's rotation
    // times q.
    localRotation_ = Quaternion::Normalize(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
    MarkDirty();
}
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    set_position(p);
    set_rotation(q);
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    Vector3 d = worldPoint - position();
    // The limit is on the squared length: within a millionth of a unit there is no usable
    // direction, and the rotation stays as it is.
    if (d.sqrMagnitude() < 1e-12f) return;
    set_rotation(Quaternion::LookRotation(d, worldUp));
}

void Transform::Translate(const Vector3& d, bool worldSpace) {
    set_position(position() + (worldSpace ? d : TransformDirection(d)));
}

void Transform::Rotate(const Vector3& eulers, bool worldSpace) {
    Quaternion q = Quaternion::Euler(eulers);
    // The side of the product picks the axes: q on the left turns about the world's axes, q on the
    // right about the transform's own.
    if (worldSpace) set_rotation(q * rotation());
    else set_localRotation(localRotation_ * q);
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // Turns the offset from the point, then adds the point back: 180 degrees about the y axis
    // through the origin takes (1, 0, 0) to (-1, 0, 0). The orientation turns by the same q.
    set_position(point + q * (position() - point));
    set_rotation(q * rotation());
}

Vector3 Transform::TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    // The inverse is computed anew on each call, which adds up when many points are converted.
    return localToWorldMatrix().inverse().MultiplyPoint3x4(p);
}
Vector3 Transform::TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_) return;
    // The walk starts at the new parent itself, so parenting a transform to itself is refused as
    // well. A loop would make every walk up the parents endless.
    for (Transform* a = p; a; a = a->parent_)
        if (a == this) {
            Debug::LogError("Cannot make a transform a child of its own descendant.");
            return;
        }
    // Read before Reparent, because these values depend on the old chain of parents.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    UiStamp::Bump();  // a rect may now sit under another rect, canvas or canvas group
    world().Reparent(this, p);
    if (worldPositionStays) {
        localPosition_ = p ? p->InverseTransformPoint(wp) : wp;
        localRotation_ = Quaternion::Normalize(p ? Quaternion::Inverse(p->rotation()) * wr : wr);
        Vector3 ps = p ? p->lossyScale() : Vector3::one();
        // A world scale of 6 under a parent scale of 2 becomes 3 locally. An axis on which the
        // parent's scale is zero gets 0 instead of a division by zero.
        localScale_ = {ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0};
        MarkDirty();
    }
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// Takes one name per step and follows the first child that bears it, without going back: for "a/b"
// with two children named "a", only the first is searched for "b". An empty path gives the
// transform itself, and a trailing slash changes nothing.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject()->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        // A root has no parent list, so its place among the world's roots is used.
        auto& r = gameObject()->world().roots();
        return (int)(std::find(r.begin(), r.end(), gameObject()) - r.begin());
    }
    auto& s = parent_->children_;
    return (int)(std::find(s.begin(), s.end(), this) - s.begin());
}

// Does nothing for a root. The index counts in the list without this transform: in a, b, c, moving
// a to 1 gives b, a, c.
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    index = std::clamp(index, 0, (int)s.size());
    s.insert(s.begin() + index, this);
    UiStamp::Bump();  // draw order
}
// Far beyond any real child count; the clamp turns it into the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// A transform counts as a child of itself, and a null p gives false.
bool Transform::IsChildOf(const Transform* p) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == p) return true;
    return false;
}

void Transform::Reflect(Type<Transform>& t) {
    t.base<Component>()
        .property<Vector3>("localPosition", &Transform::localPosition, &Transform::set_localPosition)
        .property<Quaternion>("localRotation", &Transform::localRotation, &Transform::set_localRotation)
        .property<Vector3>("localEulerAngles", &Transform::localEulerAngles, &Transform::set_localEulerAngles)
        .property<Vector3>("localScale", &Transform::localScale, &Transform::set_localScale);
}

}  // namespace engine
