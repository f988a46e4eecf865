// Templates: JSON object trees instantiated into live objects; and cloning of live objects.
#pragma once

#include <memory>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/data/Asset.h"

namespace engine {

class World;

// A parsed template file. Its content is checked when it is instantiated: a bad one makes nothing.
class Template : public Asset {
public:
    Json root;
    std::string file;  // full path, for messages

    // Parses template text; null with an error naming `file` when it is not a JSON object.
    static std::shared_ptr<Template> Parse(const std::string& text, const std::string& resourcePath,
                                           const std::string& file, std::string& error);
};

// A field holding a template reference: {"template": "Units/MeleeSoldier1"}; null stays null.
using Prefab = std::shared_ptr<const Template>;

struct PrefabValueType : ValueType {
    PrefabValueType() {
        name = "template";
        kind = ValueKind::Asset;
    }
    bool FromJson(void* dst, const Json& j, LoadContext& ctx) const override;
    void Copy(void* dst, const void* src, const CloneContext&) const override {
        *static_cast<Prefab*>(dst) = *static_cast<const Prefab*>(src);
    }
    Json ToJson(const void* src) const override;
};
template <>
struct ValueTraits<Prefab> {
    static const ValueType* Get() {
        static PrefabValueType t;
        return &t;
    }
};

// Builds a template under `parent` (null: at the root). The root is named "<name>(Clone)".
// On bad data: one error (file, JSON path, what was expected) logged and kept in Resources::lastError(),
// and nothing is made.
GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
GameObject* Instantiate(const Prefab& t, Transform* parent = nullptr);
GameObject* Instantiate(const Prefab& t, const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr);
// Clones a live object tree: reflected fields copied (references inside the tree remapped to the copy),
// pose, active flag, tag and layer copied; no routines, delayed calls, listeners or run-time state.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);

// The clone of `original`'s object, returning the copy of `original` itself.
Component* InstantiateComponent(Component* original, Transform* parent, const Vector3* position,
                                const Quaternion* rotation);

template <class T>
T* Instantiate(const Prefab& t, Transform* parent = nullptr) {
    GameObject* go = Instantiate(t, parent);
    return go ? go->GetComponent<T>() : nullptr;
}
template <class T>
T* Instantiate(const Prefab& t, const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr) {
    GameObject* go = Instantiate(t, position, rotation, parent);
    return go ? go->GetComponent<T>() : nullptr;
}
template <class T, class = std::enable_if_t<std::is_base_of_v<Component, T>>>
T* Instantiate(T* original, Transform* parent = nullptr) {
    return static_cast<T*>(InstantiateComponent(original, parent, nullptr, nullptr));
}
template <class T, class = std::enable_if_t<std::is_base_of_v<Component, T>>>
T* Instantiate(T* original, const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr) {
    return static_cast<T*>(InstantiateComponent(original, parent, &position, &rotation));
}

}  // namespace engine
