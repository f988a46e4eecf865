// Assets loaded by path from data/Resources (materials, controllers, tables, textures, templates...).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace engine {

class Asset : public Object {
public:
    // Resource path without extension ("Materials/Overlay"); empty for assets made at run time.
    std::string assetPath;
    std::string assetName;
    std::string name() const override { return assetName; }
};

// Pixels the renderer uploads: image files and render targets. The GPU copy is the renderer's own.
class Texture : public Asset {
public:
    int width = 0;
    int height = 0;
    // Whatever the renderer keeps for its GPU copy; never copied or saved.
    mutable std::shared_ptr<void> native;
};

// Plain text resource (CSV tables, command files): `Resources::Load<TextAsset>("Tables/Levels")`.
class TextAsset : public Asset {
public:
    std::string text;
};

// Loads assets of type T from a resource path; the implementation lives with Resources.
std::shared_ptr<Asset> LoadAssetByType(const std::string& path, std::type_index type, std::string& error);

// How to make an empty data asset of a type known only by its type_index (filled from JSON by Resources).
void RegisterAssetFactory(std::type_index type, std::function<std::shared_ptr<Asset>()> make);
template <class T>
void RegisterAssetFactoryOf() {
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        RegisterAssetFactory(typeid(T), [] { return std::static_pointer_cast<Asset>(std::make_shared<T>()); });
}

// {"asset": "Materials/Overlay"} in a template or data asset; null stays null.
template <class T>
struct AssetValueType : ValueType {
    AssetValueType() {
        name = "asset";
        kind = ValueKind::Asset;
        RegisterAssetFactoryOf<std::remove_const_t<T>>();
    }
    bool FromJson(void* dst, const Json& j, LoadContext& ctx) const override {
        auto* p = static_cast<std::shared_ptr<T>*>(dst);
        if (j.is_null()) {
            p->reset();
            return true;
        }
        if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string())
            return ctx.Fail("an asset reference {\"asset\": \"path\"}");
        std::string err;
        auto a = LoadAssetByType(j["asset"].get<std::string>(), typeid(T), err);
        auto t = std::dynamic_pointer_cast<T>(a);
        if (!t) return ctx.Fail("an existing asset (" + (err.empty() ? "wrong asset type" : err) + ")");
        *p = std::move(t);
        return true;
    }
    void Copy(void* dst, const void* src, const CloneContext&) const override {
        *static_cast<std::shared_ptr<T>*>(dst) = *static_cast<const std::shared_ptr<T>*>(src);
    }
    Json ToJson(const void* src) const override {
        auto& p = *static_cast<const std::shared_ptr<T>*>(src);
        return p ? Json{{"asset", p->assetPath}} : Json(nullptr);
    }
};
template <class T>
struct ValueTraits<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static const ValueType* Get() {
        static AssetValueType<T> t;
        return &t;
    }
};

}  // namespace engine
