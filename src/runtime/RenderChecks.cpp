#include "runtime/RenderChecks.h"

#include <cstdio>

#include "platform/core/Debug.h"
#include "platform/data/Resources.h"
#include "platform/render/Material.h"

namespace app {

bool IsKnownShader(const std::string& name) {
    return name == "Standard" || name == "Transparent" || name == "Overlay" || name == "Unlit" ||
           name.rfind("Unlit/", 0) == 0;
}

void RenderChecks::CheckMaterial(const engine::Material& m, const engine::World& world) {
    auto it = seen_.find(&m);
    if (it != seen_.end() && it->second == m.shader) return;
    seen_[&m] = m.shader;
    if (IsKnownShader(m.shader)) return;
    // Copies made at run time have no file of their own; their name says where they came from.
    const std::string file = !m.assetPath.empty() ? engine::Resources::ResolvePath(world, m.assetPath, ".json")
                                                  : "material " + (m.assetName.empty() ? std::string("(unnamed)") : m.assetName);
    if (!reported_.insert(file + "|" + m.shader).second) return;
    engine::Debug::LogError("Renderer: " + file + ": unknown shader \"" + m.shader + "\"; drawn as Standard");
}

void RenderChecks::CheckGlErrors(const std::function<unsigned()>& nextError) {
    if (!engine::Debug::isDebugBuild) return;
    // Bounded: a lost context may report the same error for ever.
    for (int i = 0; i < 16; ++i) {
        unsigned e = nextError();
        if (e == 0) return;
        // The context went away (WebGL): the frame loop hears of it and rebuilds; nothing was drawn wrong.
        if (e == kContextLost) return;
        if (!glErrors_.insert(e).second) continue;
        const char* name = e == 0x0500 ? "GL_INVALID_ENUM"
                           : e == 0x0501 ? "GL_INVALID_VALUE"
                           : e == 0x0502 ? "GL_INVALID_OPERATION"
                           : e == 0x0505 ? "GL_OUT_OF_MEMORY"
                           : e == 0x0506 ? "GL_INVALID_FRAMEBUFFER_OPERATION"
                                         : "an unknown GL error";
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", e);
        engine::Debug::LogError(std::string("Renderer: GL error ") + code + " (" + name + ") in a frame");
    }
}

}  // namespace app
