// The OpenGL backend: draws the world's cameras, renderers, lines, particles and UI each frame.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "runtime/FontAtlas.h"
#include "runtime/Gl.h"
#include "runtime/GpuCache.h"
#include "runtime/RenderChecks.h"
#include "platform/math/Math.h"
#include "platform/render/DrawList.h"

namespace engine {
class World;
class Camera;
class Graphic;
class Button;
class Asset;
class Material;
}  // namespace engine

namespace app {

// Prefix that makes one shader source compile as GLSL 3.30 core or GLSL ES 3.00.
const char* ShaderPrefix(bool gles);

class Renderer {
public:
    Renderer();
    ~Renderer();

    // Compiles the shaders and loads the bundled font from `dataRoot`/Fonts. False with a reason.
    bool Init(const std::string& dataRoot, bool gles, std::string& error);
    // Draws one frame into `width` x `height` pixels of the default framebuffer, from the origin
    // SetScreenOrigin gave (the rest of the framebuffer is cleared black).
    void Render(engine::World& world, int width, int height);
    // Bottom-left pixel of the game's area in the default framebuffer (a pillar-boxed window).
    void SetScreenOrigin(int x, int y) {
        originX_ = x;
        originY_ = y;
    }
    // The context is gone: forget every handle; Init must run again on the new context.
    void ContextLost();

    GpuCache& cache() { return cache_; }
    size_t drawCalls() const { return drawCalls_; }

private:
    struct UnlitVertex {
        float x, y, z;
        float r, g, b, a;
        float u, v;
    };
    enum TexMode { kNoTex = 0, kRgba = 1, kAlpha = 2 };
    struct Basis {
        glm::vec3 origin, ex, ey;  // where local (x, y) of a rect lands: origin + x*ex + y*ey
    };
    struct Lights {
        glm::vec3 ambient{0.5f};
        int count = 0;
        glm::vec4 pos[4];
        glm::vec3 color[4];
        float range[4];
    };

    static constexpr int kInstanceFloats = 29;  // model matrix, normal matrix, colour

    bool BuildPrograms(bool gles, std::string& error);
    void RenderCamera(engine::World& world, engine::Camera& cam, int width, int height);
    bool BeginCamera(engine::Camera& cam);
    void DrawMeshes(engine::World& world, const glm::mat4& vp, const Lights& lights);
    void DrawLines(engine::World& world, engine::Camera& cam, const glm::mat4& vp, const glm::vec3& camPos);
    void DrawParticles(engine::World& world, engine::Camera& cam, const glm::mat4& vp, const glm::vec3& camPos,
                       const glm::vec3& camFwd);
    void DrawWorldCanvases(engine::World& world, engine::Camera& cam, const glm::mat4& vp);
    void DrawScreenUi(engine::World& world, int width, int height);
    void DrawGraphic(engine::Graphic& g, const Basis& b, const glm::mat4& mvp);
    void DrawUnlit(const std::vector<UnlitVertex>& tris, const glm::mat4& mvp, GLuint texture, TexMode mode);
    void GatherLights(engine::World& world, Lights& out);
    engine::Color ButtonTint(const engine::Graphic& g) const;
    TextureView MaterialTexture(const engine::Material& m);
    FontAtlas* FontFor(const std::string& ttfFile);

    GpuCache cache_;
    std::string dataRoot_;
    GLuint litProgram_ = 0, unlitProgram_ = 0;
    struct {
        GLint vp, tex, useTex, lit, ambient, lightCount, lightPos, lightColor, lightRange;
    } litU_{};
    struct {
        GLint mvp, tex, texMode;
    } unlitU_{};
    GLuint streamVao_ = 0, streamVbo_ = 0, instanceVbo_ = 0;
    engine::DrawList drawList_;
    std::vector<float> instanceData_;
    GLuint whiteTex_ = 0, dotTex_ = 0;
    std::map<std::string, std::unique_ptr<FontAtlas>> fonts_;
    std::unordered_set<std::string> badFonts_;
    std::map<const engine::Graphic*, const engine::Button*> buttonTargets_;
    size_t drawCalls_ = 0;
    int originX_ = 0, originY_ = 0;
    bool ready_ = false;
    RenderChecks checks_;
};

}  // namespace app
