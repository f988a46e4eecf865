/*
 * Manages the material slots of renderers and computes their world-space boxes. Access through
 * material() or materials() replaces a shared slot with a private copy noted in owned_, while the
 * shared accessors leave slots as they are. Both setters end in set_sharedMaterials, which keeps
 * owned_ in step with the slots. Mesh and line renderers supply their own bounds and join or leave
 * RenderLists as they are enabled and disabled.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/render/DrawList.h"

namespace engine {

void MeshFilter::Reflect(Type<MeshFilter>& t) { t.base<Component>().field("mesh", &MeshFilter::mesh); }

// owned_ holds bare addresses, so those no longer in a slot must go: a later shared material could
// be allocated at the same address and be mistaken for a private copy.
void Renderer::set_sharedMaterials(const std::vector<std::shared_ptr<Material>>& m) {
    materials_ = m;
    // Copies this renderer made stay its own wherever they are put back.
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(),
                                [&](const Material* p) {
                                    return std::none_of(materials_.begin(), materials_.end(),
                                                        [p](const std::shared_ptr<Material>& s) { return s.get() == p; });
                                }),
                 owned_.end());
}

void Renderer::set_sharedMaterial(std::shared_ptr<Material> m) {
    if (materials_.empty()) materials_.push_back(std::move(m));
    else materials_[0] = std::move(m);
    // Assigning the vector to itself changes nothing; the call is made to prune owned_ after slot
    // 0 was replaced.
    set_sharedMaterials(materials_);
}

std::shared_ptr<Material>& Renderer::OwnSlot(size_t i) {
    auto& slot = materials_[i];
    // A null slot stays null, and a slot already holding a private copy is returned as it is, so
    // repeated access yields the same object.
    if (slot && std::find(owned_.begin(), owned_.end(), slot.get()) == owned_.end()) {
        slot = std::make_shared<Material>(*slot);
        owned_.push_back(slot.get());
    }
    return slot;
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
    for (size_t i = 0; i < materials_.size(); ++i) OwnSlot(i);
    return materials_;
}

std::shared_ptr<Material> Renderer::material() {
    if (materials_.empty()) return nullptr;
    return OwnSlot(0);
}

// A box of zero size at the object's position, also used for a mesh renderer without a mesh and a
// line without points.
Bounds Renderer::bounds() const { return Bounds(transform()->position(), Vector3::zero()); }

void Renderer::Reflect(Type<Renderer>& t) {
    // Uses the shared accessors so that reading the property makes no private copies.
    t.base<Component>().property<std::vector<std::shared_ptr<Material>>>("materials", &Renderer::sharedMaterials,
                                                                         &Renderer::set_sharedMaterials);
}

Bounds TransformBounds(const Bounds& local, const Matrix4x4& m) {
    Vector3 c = m.MultiplyPoint3x4(local.center);
    Vector3 e;
    for (int row = 0; row < 3; ++row) {
        float s = 0;
        // The matrix is indexed column first. Absolute values stop terms from cancelling: extents
        // (1, 2, 3) turned 90 degrees about z become (2, 1, 3). Translation affects only the
        // centre.
        for (int col = 0; col < 3; ++col) s += std::fabs(m.m[col][row]) * local.extents[col];
        e[row] = s;
    }
    Bounds b;
    b.center = c;
    b.extents = e;
    return b;
}

Bounds MeshRenderer::bounds() const {
    auto* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return Renderer::bounds();
    return TransformBounds(filter->mesh->bounds(), transform()->localToWorldMatrix());
}

void MeshRenderer::OnEnable() { world().Service<RenderLists>().Add(this, listed_); }
void MeshRenderer::OnDisable() { world().Service<RenderLists>().Remove(this, listed_); }

void LineRenderer::OnEnable() { world().Service<RenderLists>().Add(this, listed_); }
void LineRenderer::OnDisable() { world().Service<RenderLists>().Remove(this, listed_); }

void MeshRenderer::Reflect(Type<MeshRenderer>& t) { t.base<Renderer>(); }

void LineRenderer::SetPosition(int index, const Vector3& p) {
    if (index < 0 || index >= positionCount()) {
        Debug::LogError("LineRenderer " + name() + ": SetPosition index " + std::to_string(index) + " is outside 0.." +
                        std::to_string(positionCount() - 1));
        return;
    }
    positions[(size_t)index] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
    // Unlike SetPosition, a bad index is not logged. WorldPosition then gives the world origin, or
    // the object's own position for a line in local space.
    if (index < 0 || index >= positionCount()) return Vector3::zero();
    return positions[(size_t)index];
}

Vector3 LineRenderer::WorldPosition(int index) const {
    Vector3 p = GetPosition(index);
    return useWorldSpace ? p : transform()->TransformPoint(p);
}

Bounds LineRenderer::bounds() const {
    if (positions.empty()) return Renderer::bounds();
    Vector3 first = WorldPosition(0);
    // Starts at the first point, so the world origin is not drawn into the box.
    Bounds b(first, Vector3::zero());
    for (int i = 1; i < positionCount(); ++i) b.Encapsulate(WorldPosition(i));
    // The points alone have no thickness, so the wider end widens the box.
    b.Expand(std::max(startWidth, endWidth));
    return b;
}

void LineRenderer::Reflect(Type<LineRenderer>& t) {
    t.base<Renderer>()
        .field("positions", &LineRenderer::positions)
        .field("startWidth", &LineRenderer::startWidth)
        .field("endWidth", &LineRenderer::endWidth)
        .field("startColor", &LineRenderer::startColor)
        .field("endColor", &LineRenderer::endColor)
        .field("useWorldSpace", &LineRenderer::useWorldSpace)
        .field("loop", &LineRenderer::loop);
}

}  // namespace engine
