// Renderers: data components that a backend draws. Mesh filters hold the shape, renderers the materials.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace engine {

class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh; }
    void set_sharedMesh(std::shared_ptr<Mesh> m) { mesh = std::move(m); }

    static void Reflect(Type<MeshFilter>& t);
};

class Renderer : public Component {
public:
    // Slots as assigned (shared with every other user of the same material).
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void set_sharedMaterials(const std::vector<std::shared_ptr<Material>>& m);
    std::shared_ptr<Material> sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    void set_sharedMaterial(std::shared_ptr<Material> m);

    // This renderer's own copies: the first access copies each shared slot, later accesses return the copies.
    std::vector<std::shared_ptr<Material>> materials();
    void set_materials(const std::vector<std::shared_ptr<Material>>& m) { set_sharedMaterials(m); }
    std::shared_ptr<Material> material();
    void set_material(std::shared_ptr<Material> m) { set_sharedMaterial(std::move(m)); }

    // World-space axis-aligned box of what this renderer draws.
    virtual Bounds bounds() const;

    static void Reflect(Type<Renderer>& t);

protected:
    friend class RenderLists;
    int32_t listed_ = -1;  // index in the world's list of its kind
    // Copies the slot unless it already holds this renderer's own copy.
    std::shared_ptr<Material>& OwnSlot(size_t i);
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<const Material*> owned_;
};

class MeshRenderer : public Renderer {
public:
    Bounds bounds() const override;
    // Enabled mesh renderers on active objects are listed for the draw list.
    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(Type<MeshRenderer>& t);
};

// The box that `local` becomes under `m` (exact for boxes: extents through the absolute matrix).
Bounds TransformBounds(const Bounds& local, const Matrix4x4& m);

class LineRenderer : public Renderer {
public:
    std::vector<Vector3> positions;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor = Color::white();
    Color endColor = Color::white();
    bool useWorldSpace = true;
    bool loop = false;

    int positionCount() const { return (int)positions.size(); }
    void set_positionCount(int n) { positions.resize((size_t)std::max(0, n)); }
    // An index outside the line is reported and ignored.
    void SetPosition(int index, const Vector3& p);
    Vector3 GetPosition(int index) const;
    void SetPositions(const std::vector<Vector3>& p) { positions = p; }
    // Points in world space, whatever `useWorldSpace` says.
    Vector3 WorldPosition(int index) const;
    Bounds bounds() const override;
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(Type<LineRenderer>& t);
};

}  // namespace engine
