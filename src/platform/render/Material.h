// Materials: a main colour, a main texture, a shader name and named float/colour/texture properties.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/Asset.h"
#include "platform/math/Math.h"
#include "platform/data/Resources.h"
#include "platform/render/Texture.h"

namespace engine {

// Property names as small integers, stable for the whole run.
struct Shader {
    static int PropertyToID(const std::string& name);
    static const std::string& IDToName(int id);
};

struct MaterialFloat {
    std::string name;
    float value = 0.0f;
    static void Reflect(Type<MaterialFloat>& t);
};
struct MaterialColor {
    std::string name;
    Color value;
    static void Reflect(Type<MaterialColor>& t);
};
// A named texture slot: a Texture2D or a RenderTexture.
struct MaterialTexture {
    std::string name;
    std::shared_ptr<Texture> value;
};

class Material : public Asset {
public:
    Material() : family_(NewFamily()) {}
    explicit Material(const std::string& shaderName) : shader(shaderName), family_(NewFamily()) {}
    // An independent copy: later changes to either leave the other alone.
    Material(const Material& other);
    Material& operator=(const Material&) = default;

    // Main colour; "_Color" and "_BaseColor" name it as a property too.
    Color color = Color::white();
    std::shared_ptr<Texture2D> mainTexture;
    std::string shader = "Standard";
    int renderQueue = 2000;
    bool transparent = false;
    std::vector<MaterialFloat> floats;
    std::vector<MaterialColor> colors;

    bool HasProperty(const std::string& name) const;
    bool HasProperty(int id) const { return HasProperty(Shader::IDToName(id)); }

    void SetFloat(const std::string& name, float value);
    void SetFloat(int id, float value) { SetFloat(Shader::IDToName(id), value); }
    float GetFloat(const std::string& name) const;
    float GetFloat(int id) const { return GetFloat(Shader::IDToName(id)); }
    // Integers are kept as floats, as shaders see them.
    void SetInt(const std::string& name, int value) { SetFloat(name, (float)value); }
    void SetInt(int id, int value) { SetFloat(id, (float)value); }
    int GetInt(const std::string& name) const { return (int)GetFloat(name); }

    void SetColor(const std::string& name, const Color& value);
    void SetColor(int id, const Color& value) { SetColor(Shader::IDToName(id), value); }
    Color GetColor(const std::string& name) const;
    Color GetColor(int id) const { return GetColor(Shader::IDToName(id)); }

    // A Texture2D or RenderTexture; "_MainTex" names the main texture (a Texture2D). Null clears the slot.
    void SetTexture(const std::string& name, std::shared_ptr<Texture> value);
    void SetTexture(int id, std::shared_ptr<Texture> value) { SetTexture(Shader::IDToName(id), std::move(value)); }
    std::shared_ptr<Texture> GetTexture(const std::string& name) const;
    std::shared_ptr<Texture> GetTexture(int id) const { return GetTexture(Shader::IDToName(id)); }
    const std::vector<MaterialTexture>& textures() const { return textures_; }

    // The same for a material and every copy made of it (and of those copies), so the draw list
    // can batch a renderer's own copies with their original; a copy's colour travels per instance.
    uint64_t family() const { return family_; }

    static void Reflect(Type<Material>& t);

private:
    static uint64_t NewFamily();
    std::vector<MaterialTexture> textures_;
    uint64_t family_;
};

}  // namespace engine
