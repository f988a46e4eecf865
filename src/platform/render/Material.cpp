/*
 * Stores a material's properties and gives property names their integer ids. The main colour and
 * main texture live in their own members, and the setters and getters send their alias names
 * there; other names go to small lists searched in order. The id table is shared by the whole
 * process behind a lock, and the id overloads turn an id back into its name before doing the same
 * work. Each newly made material draws a fresh family number, which copies keep.
 */
#include "platform/render/Material.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/core/Debug.h"

namespace engine {

namespace {
struct PropertyNames {
    std::mutex lock;
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};
PropertyNames& Names() {
    static PropertyNames p;
    return p;
}
bool IsMainColor(const std::string& n) { return n == "_Color" || n == "_BaseColor"; }
bool IsMainTexture(const std::string& n) { return n == "_MainTex" || n == "_BaseMap"; }
}  // namespace

// Ids are positions in names: the first name asked for gets 0, the next new one 1, and asking
// again returns the same id. Entries must not be removed or reordered, or ids already handed out
// would change meaning.
int Shader::PropertyToID(const std::string& name) {
    auto& p = Names();
    std::lock_guard<std::mutex> g(p.lock);
    auto it = p.ids.find(name);
    if (it != p.ids.end()) return it->second;
    int id = (int)p.names.size();
    p.names.push_back(name);
    p.ids.emplace(name, id);
    return id;
}

const std::string& Shader::IDToName(int id) {
    static const std::string none;
    auto& p = Names();
    std::lock_guard<std::mutex> g(p.lock);
    return id >= 0 && id < (int)p.names.size() ? p.names[(size_t)id] : none;
}

uint64_t Material::NewFamily() {
    static std::atomic<uint64_t> next{1};
    // Only uniqueness matters, not ordering with other memory, so a relaxed increment is enough.
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Property lists are copied by value, while textures stay shared through their pointers. The Asset
// part starts fresh, apart from the name set below.
Material::Material(const Material& o)
    : Asset(),
      color(o.color),
      mainTexture(o.mainTexture),
      shader(o.shader),
      renderQueue(o.renderQueue),
      transparent(o.transparent),
      floats(o.floats),
      colors(o.colors),
      textures_(o.textures_),
      family_(o.family_) {
    assetName = o.assetName.empty() ? std::string() : o.assetName + " (Instance)";
}

// The main names count as present even when mainTexture is null.
bool Material::HasProperty(const std::string& name) const {
    if (IsMainColor(name) || IsMainTexture(name)) return true;
    for (auto& f : floats)
        if (f.name == name) return true;
    for (auto& c : colors)
        if (c.name == name) return true;
    for (auto& t : textures_)
        if (t.name == name) return true;
    return false;
}

// Overwrites the first entry of that name, the same one GetFloat reads, or appends a new one.
void Material::SetFloat(const std::string& name, float value) {
    for (auto& f : floats)
        if (f.name == name) {
            f.value = value;
            return;
        }
    floats.push_back({name, value});
}

float Material::GetFloat(const std::string& name) const {
    for (auto& f : floats)
        if (f.name == name) return f.value;
    return 0.0f;
}

void Material::SetColor(const std::string& name, const Color& value) {
    if (IsMainColor(name)) {
        color = value;
        return;
    }
    for (auto& c : colors)
        if (c.name == name) {
            c.value = value;
            return;
        }
    colors.push_back({name, value});
}

Color Material::GetColor(const std::string& name) const {
    if (IsMainColor(name)) return color;
    for (auto& c : colors)
        if (c.name == name) return c.value;
    return Color::clear();
}

void Material::SetTexture(const std::string& name, std::shared_ptr<Texture> value) {
    if (IsMainTexture(name)) {
        auto tex = std::dynamic_pointer_cast<Texture2D>(value);
        // A null value also gives a null tex, but it passes this test and clears the main texture.
        // Only a texture of another kind is refused, leaving the old one in place.
        if (value && !tex) {
            Debug::LogWarning("Material " + assetName + ": " + name + " takes a Texture2D; " + value->name() + " ignored");
            return;
        }
        mainTexture = std::move(tex);
        return;
    }
    for (auto& t : textures_)
        if (t.name == name) {
            t.value = std::move(value);
            return;
        }
    textures_.push_back({name, std::move(value)});
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const {
    if (IsMainTexture(name)) return mainTexture;
    for (auto& t : textures_)
        if (t.name == name) return t.value;
    return nullptr;
}

void MaterialFloat::Reflect(Type<MaterialFloat>& t) { t.field("name", &MaterialFloat::name).field("value", &MaterialFloat::value); }
void MaterialColor::Reflect(Type<MaterialColor>& t) { t.field("name", &MaterialColor::name).field("value", &MaterialColor::value); }

void Material::Reflect(Type<Material>& t) {
    t.field("color", &Material::color)
        .field("mainTexture", &Material::mainTexture)
        .field("shader", &Material::shader)
        .field("renderQueue", &Material::renderQueue)
        .field("transparent", &Material::transparent)
        .field("floats", &Material::floats)
        .field("colors", &Material::colors);
}

}  // namespace engine
