/*
 * Mirrors meshes, images, render textures and font atlases as OpenGL objects, created on first
 * request and found again by the address of their source. Mesh, texture and target entries also
 * hold a weak pointer, which tells a living source from a new one at a reused address and lets
 * Sweep free what has died. Meshes are uploaded again when their version changes, and targets are
 * rebuilt when their size changes. Calls that create or delete objects need a loaded OpenGL and a
 * current context; after a lost context, Forget must come before further lookups.
 */
#include "runtime/GpuCache.h"

#include <vector>

#include "runtime/FontAtlas.h"
#include "platform/core/Debug.h"
#include "platform/data/Resources.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace app {

using namespace gl;

// The delete functions are null pointers until loading succeeds, hence the check. The context must
// still be current here, unless the cache was already emptied.
GpuCache::~GpuCache() {
    if (gl::loaded()) Clear();
}

// Zeroing the handles makes a second Delete harmless and lets Upload see that new objects are
// needed.
void GpuCache::Delete(GpuMesh& g) {
    if (g.ebo) glDeleteBuffers(1, &g.ebo);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    g.vao = g.vbo = g.ebo = 0;
}
void GpuCache::Delete(GpuTexture& t) {
    if (t.texture) glDeleteTextures(1, &t.texture);
    t.texture = 0;
}
// The framebuffer goes first, so its attachments are no longer referenced when they are deleted.
void GpuCache::Delete(GpuTarget& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t.fbo = t.color = t.depth = 0;
}

// Expects a mesh already checked by Mesh(): the triangle indices are used here to address the
// vertices without a further test. The existing buffers are refilled when the entry already has
// them.
void GpuCache::Upload(GpuMesh& g, const engine::Mesh& m) {
    const auto& v = m.vertices();
    const auto& tri = m.triangles();
    std::vector<engine::Vector3> normals = m.normals();
    if (normals.size() != v.size()) {
        // Smooth normals from the faces when the mesh brings none.
        normals.assign(v.size(), engine::Vector3());
        for (size_t i = 0; i + 2 < tri.size(); i += 3) {
            const auto &a = v[(size_t)tri[i]], &b = v[(size_t)tri[i + 1]], &c = v[(size_t)tri[i + 2]];
            // The cross product is left unnormalised, so its length is twice the triangle's area
            // and larger faces weigh more in the shared normal.
            engine::Vector3 n = engine::Vector3::Cross(b - a, c - a);
            for (int k = 0; k < 3; ++k) normals[(size_t)tri[i + (size_t)k]] = normals[(size_t)tri[i + (size_t)k]] + n;
        }
        // Vertices with no usable face, or whose faces cancel out, get the up vector instead of a
        // division by zero.
        for (auto& n : normals) n = n.sqrMagnitude() > 0 ? n.normalized() : engine::Vector3::up();
    }
    const auto& uv = m.uv();
    std::vector<float> data;
    data.reserve(v.size() * 8);
    for (size_t i = 0; i < v.size(); ++i) {
        data.insert(data.end(), {v[i].x, v[i].y, v[i].z, normals[i].x, normals[i].y, normals[i].z});
        // A missing or short UV list is padded with zeros, so each vertex has exactly eight
        // floats.
        if (i < uv.size()) data.insert(data.end(), {uv[i].x, uv[i].y});
        else data.insert(data.end(), {0.0f, 0.0f});
    }
    std::vector<uint32_t> idx(tri.begin(), tri.end());
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    // The vertex array must be bound first, because it records both the element buffer binding and
    // the attribute layout set below.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    // One vertex takes 32 bytes: position at 0, normal at 12 and UV at 24. A quad of four vertices
    // fills 128 bytes.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)(6 * sizeof(float)));
    // Unbinding keeps later element buffer binds from changing this mesh's vertex array.
    glBindVertexArray(0);
    g.indexCount = (GLsizei)idx.size();
    g.version = m.version();
}

const GpuMesh* GpuCache::Mesh(const std::shared_ptr<engine::Mesh>& mesh) {
    if (!mesh) return nullptr;
    auto it = meshes_.find(mesh.get());
    if (it != meshes_.end() && it->second.owner.expired()) {  // a new mesh at a freed address
        Delete(it->second);
        meshes_.erase(it);
        it = meshes_.end();
    }
    if (it == meshes_.end()) {
        it = meshes_.emplace(mesh.get(), GpuMesh{}).first;
        it->second.owner = mesh;
        // Version 0 marks an entry as not yet checked, which relies on meshes reporting a
        // different version.
        it->second.version = 0;
    }
    GpuMesh& g = it->second;
    // Checked and uploaded when the mesh changes, not on every draw.
    if (g.version != mesh->version()) {
        g.drawable = !mesh->triangles().empty() && !mesh->vertices().empty();
        if (g.drawable && (mesh->InvalidTriangleIndices() > 0 || mesh->triangles().size() % 3 != 0)) {
            g.drawable = false;
            // The insert succeeds only the first time for an address, so a broken mesh that
            // changes every frame is not logged every frame.
            if (reported_.insert(mesh.get()).second)
                engine::Debug::LogWarning("renderer: mesh " + (mesh->assetPath.empty() ? std::string("(unnamed)") : mesh->assetPath) +
                                          " has triangle indices outside its vertices; not drawn");
        }
        if (g.drawable) Upload(g, *mesh);
        // Also recorded for a mesh that was not uploaded, so a broken one is not checked again on
        // each draw.
        g.version = mesh->version();
    }
    return g.drawable ? &g : nullptr;
}

TextureView GpuCache::Texture(const std::shared_ptr<engine::Asset>& asset) {
    if (!asset) return {};
    if (auto rt = std::dynamic_pointer_cast<engine::RenderTexture>(asset)) {
        // Sampling a render texture goes through Target, so the buffers are created here if no
        // camera has drawn into it yet. A view should not be kept across a resize, since that
        // deletes the texture behind its id.
        const GpuTarget* t = Target(rt);
        if (!t) return {};
        return {t->color, t->width, t->height, false};
    }
    auto* img = dynamic_cast<const engine::Texture2D*>(asset.get());
    // The pixel data must cover four bytes per texel, since the upload reads that many: a 2 x 2
    // image needs 16.
    if (!img || img->width <= 0 || img->height <= 0 ||
        img->pixels.size() < (size_t)img->width * (size_t)img->height * 4)
        return {};
    auto it = textures_.find(asset.get());
    if (it != textures_.end() && it->second.owner.expired()) {
        Delete(it->second);
        textures_.erase(it);
        it = textures_.end();
    }
    if (it != textures_.end()) return {it->second.texture, it->second.width, it->second.height, true};
    GpuTexture t;
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img->pixels.data());
    // No mipmaps are uploaded, and the default minifying filter would need them for the texture to
    // be complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.width = img->width;
    t.height = img->height;
    t.topRowFirst = true;
    // The temporary shared pointer uses the asset's own reference count, so the weak owner expires
    // with the asset and does not keep it alive.
    t.owner = std::shared_ptr<const void>(asset, asset.get());
    textures_[asset.get()] = t;
    return {t.texture, t.width, t.height, true};
}

// Creating a target leaves framebuffer 0 bound, while a cache hit leaves the binding alone, so
// callers bind their framebuffer after this call. Sizes outside 1..8192 give null without a
// warning.
const GpuTarget* GpuCache::Target(const std::shared_ptr<engine::RenderTexture>& rt) {
    if (!rt || rt->width <= 0 || rt->height <= 0 || rt->width > 8192 || rt->height > 8192) return nullptr;
    auto it = targets_.find(rt.get());
    if (it != targets_.end() &&
        (it->second.owner.expired() || it->second.width != rt->width || it->second.height != rt->height)) {
        Delete(it->second);
        targets_.erase(it);
        it = targets_.end();
    }
    if (it != targets_.end()) return &it->second;
    GpuTarget t;
    t.width = rt->width;
    t.height = rt->height;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t.width, t.height);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Nothing is cached on failure, so the next call tries again, but the warning appears
        // once.
        Delete(t);
        if (reported_.insert(rt.get()).second)
            engine::Debug::LogWarning("renderer: cannot make a " + std::to_string(rt->width) + "x" +
                                      std::to_string(rt->height) + " render texture");
        return nullptr;
    }
    t.owner = std::shared_ptr<const void>(rt, rt.get());
    // Pointers to unordered_map elements survive rehashing, so the result stays valid until this
    // entry is erased.
    return &(targets_[rt.get()] = t);
}

// Keyed by address with no owner to watch, so a font must stay alive and unchanged until Clear or
// Forget. A font that is not loaded is not cached and can be requested again later.
const GpuTexture* GpuCache::Font(const FontAtlas& font) {
    auto it = fonts_.find(&font);
    if (it != fonts_.end()) return &it->second;
    if (!font.loaded()) return nullptr;
    GpuTexture t;
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // One byte per texel matches the atlas bitmap, so glyph coverage arrives in the red channel.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.atlasWidth(), font.atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.bitmap().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.width = font.atlasWidth();
    t.height = font.atlasHeight();
    return &(fonts_[&font] = t);
}

// erase returns the next entry, so the iterator advances only when nothing was removed. Fonts have
// no owner and are left alone.
void GpuCache::Sweep() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired()) {
            Delete(it->second);
            it = meshes_.erase(it);
        } else ++it;
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            Delete(it->second);
            it = textures_.erase(it);
        } else ++it;
    }
    for (auto it = targets_.begin(); it != targets_.end();) {
        if (it->second.owner.expired()) {
            Delete(it->second);
            it = targets_.erase(it);
        } else ++it;
    }
}

void GpuCache::Clear() {
    for (auto& [k, m] : meshes_) Delete(m);
    for (auto& [k, t] : textures_) Delete(t);
    for (auto& [k, t] : targets_) Delete(t);
    for (auto& [k, t] : fonts_) Delete(t);
    Forget();
}

// Deleting here could hit unrelated objects of a new context that reuse the same handle numbers.
// The reported set is emptied too, so warnings can appear again.
void GpuCache::Forget() {
    meshes_.clear();
    textures_.clear();
    targets_.clear();
    fonts_.clear();
    reported_.clear();
}

}  // namespace app
