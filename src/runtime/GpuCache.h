// Every GPU object the renderer uses, keyed by the engine object it mirrors. All of it can be
// dropped and rebuilt from the engine data (Android loses the GL context in the background).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "runtime/Gl.h"

namespace engine {
class Asset;
class Mesh;
class RenderTexture;
}  // namespace engine

namespace app {

class FontAtlas;

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
    uint64_t version = 0;  // of the mesh last checked
    bool drawable = false;  // the mesh at that version: not empty, indices inside its vertices
    std::weak_ptr<const engine::Mesh> owner;
};

struct GpuTexture {
    GLuint texture = 0;
    int width = 0, height = 0;
    // Images arrive top row first, render targets bottom row first.
    bool topRowFirst = true;
    std::weak_ptr<const void> owner;
};

// What a draw call needs of a texture; id 0 means there is none.
struct TextureView {
    GLuint id = 0;
    int width = 0, height = 0;
    bool topRowFirst = true;
};

struct GpuTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    std::weak_ptr<const void> owner;
};

class GpuCache {
public:
    GpuCache() = default;
    ~GpuCache();
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;

    // Null for an empty or broken mesh (reported once); checked again only when the mesh changes.
    const GpuMesh* Mesh(const std::shared_ptr<engine::Mesh>& mesh);
    // A Texture2D's pixels or a RenderTexture's colour buffer; null for anything else.
    TextureView Texture(const std::shared_ptr<engine::Asset>& texture);
    // The framebuffer a camera with this target texture draws into (made or resized as needed).
    const GpuTarget* Target(const std::shared_ptr<engine::RenderTexture>& rt);
    // The glyph atlas of a font, uploaded once.
    const GpuTexture* Font(const FontAtlas& font);

    // Frees objects whose engine owner is gone. Call once a frame.
    void Sweep();
    // Deletes everything (the context is still alive).
    void Clear();
    // Forgets every handle without deleting: the context that owned them is gone.
    void Forget();

    size_t meshCount() const { return meshes_.size(); }
    size_t textureCount() const { return textures_.size() + targets_.size(); }

private:
    void Upload(GpuMesh& g, const engine::Mesh& m);
    static void Delete(GpuMesh& g);
    static void Delete(GpuTexture& t);
    static void Delete(GpuTarget& t);

    std::unordered_map<const void*, GpuMesh> meshes_;
    std::unordered_map<const void*, GpuTexture> textures_;
    std::unordered_map<const void*, GpuTarget> targets_;
    std::unordered_map<const void*, GpuTexture> fonts_;
    std::unordered_set<const void*> reported_;
};

}  // namespace app
