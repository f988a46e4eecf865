// What a camera draws this frame, built from the world's render lists: mesh instances sorted and
// batched by mesh and material, so a backend draws each batch with one instanced call. Lines,
// particles and lights are listed for the backend too; nothing here walks the scene.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/Math.h"

namespace engine {

class Camera;
class Light;
class LineRenderer;
class Material;
class Mesh;
class MeshRenderer;
class ParticleSystem;
class World;

// The renderers, particle systems and lights of a world that can be seen now (enabled, on active
// objects), kept as they are enabled, disabled, activated, deactivated and destroyed.
class RenderLists {
public:
    const std::vector<MeshRenderer*>& meshes() const { return meshes_; }
    const std::vector<LineRenderer*>& lines() const { return lines_; }
    const std::vector<ParticleSystem*>& particles() const { return particles_; }
    // In hierarchy order, as the first lights of the scene are the ones that light it.
    const std::vector<Light*>& lights() const;

    template <class T>
    void Add(T* item, int32_t& slot);
    template <class T>
    void Remove(T* item, int32_t& slot);

private:
    template <class T>
    std::vector<T*>& ListOf();

    std::vector<MeshRenderer*> meshes_;
    std::vector<LineRenderer*> lines_;
    std::vector<ParticleSystem*> particles_;
    mutable std::vector<Light*> lights_;
};

// One mesh drawn once: where, and in which colour (a material's own colour, or its copy's).
struct DrawInstance {
    Matrix4x4 model;
    Color color;
};

// Instances drawn in one call: the same mesh with materials of one family that draw alike.
struct DrawBatch {
    std::shared_ptr<Mesh> mesh;
    const Material* material = nullptr;  // texture, shader and queue of the whole batch
    uint32_t first = 0;                  // into DrawList::instances
    uint32_t count = 0;
    int queue = 2000;
    bool overlay = false;  // a second or later material slot, drawn over its base
};

struct DrawList {
    // In drawing order: opaque batches front to back, then the overlays on opaque bases (an
    // overlay covers only its own base, so their order among themselves does not show), then
    // everything transparent back to front with each overlay right after its base; neighbours
    // of one mesh and material there share a batch.
    std::vector<DrawBatch> opaque, overlays, transparent;
    std::vector<DrawInstance> instances;

    size_t batchCount() const { return opaque.size() + overlays.size() + transparent.size(); }
    void Clear();

    // Scratch kept between frames so building allocates nothing once warm.
    struct Item {
        DrawInstance instance;
        const std::shared_ptr<Mesh>* mesh;
        const Material* material;
        uint64_t family;
        const void* texture;
        float depth;  // along the camera's view
        uint32_t seq; // collection order: slots of one renderer in slot order
        int queue;
        uint8_t stage;  // 0 opaque, 1 overlay on an opaque base, 2 transparent
        bool lit;
        bool overlay;
    };
    std::vector<Item> scratch;
    std::vector<DrawBatch> runs;
    std::vector<uint32_t> batchOf, order, cursor;
};

// A material drawn blended: marked so, in the transparent queues, or see-through by its colour.
bool IsTransparentMaterial(const Material& m);

// Fills `out` with what `cam` sees of `world`'s mesh renderers (the animator's procedural motion
// applied to each model matrix).
void BuildDrawList(World& world, const Camera& cam, DrawList& out);

}  // namespace engine
