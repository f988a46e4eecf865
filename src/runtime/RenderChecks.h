// What the renderer reports about what it is given, each thing once: materials naming a shader it
// does not have, and GL errors (checked once per frame in debug builds and with --debug).
#pragma once

#include <functional>
#include <set>
#include <string>
#include <unordered_map>

namespace engine {
class Material;
class World;
}  // namespace engine

namespace app {

// The shaders the renderer draws with: "Standard", "Transparent", "Overlay" and the "Unlit" family
// ("Unlit", "Unlit/Color"...). Any other name is drawn as "Standard".
bool IsKnownShader(const std::string& name);

class RenderChecks {
public:
    // Call for every material drawn; cheap when the material was seen before with the same shader.
    void CheckMaterial(const engine::Material& m, const engine::World& world);
    // Drains the GL error queue through `nextError` (glGetError) and logs each error code not seen
    // before. Does nothing outside debug builds and --debug.
    void CheckGlErrors(const std::function<unsigned()>& nextError);
    // WebGL's CONTEXT_LOST_WEBGL: no drawing fault, and what follows it says nothing more.
    static constexpr unsigned kContextLost = 0x9242;

private:
    std::unordered_map<const engine::Material*, std::string> seen_;  // material -> shader checked
    std::set<std::string> reported_;                                // "file|shader" already said
    std::set<unsigned> glErrors_;
};

}  // namespace app
