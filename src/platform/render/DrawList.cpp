#include "platform/render/DrawList.h"

#include <algorithm>
#include <tuple>

#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/ProceduralMotion.h"
#include "platform/render/Renderer.h"

namespace engine {

template <>
std::vector<MeshRenderer*>& RenderLists::ListOf<MeshRenderer>() { return meshes_; }
template <>
std::vector<LineRenderer*>& RenderLists::ListOf<LineRenderer>() { return lines_; }
template <>
std::vector<ParticleSystem*>& RenderLists::ListOf<ParticleSystem>() { return particles_; }
template <>
std::vector<Light*>& RenderLists::ListOf<Light>() { return lights_; }

template <class T>
void RenderLists::Add(T* item, int32_t& slot) {
    if (slot >= 0) return;
    auto& list = ListOf<T>();
    slot = (int32_t)list.size();
    list.push_back(item);
}

// The slot of each listed item is its index; the last one fills the hole.
template <class T>
void RenderLists::Remove(T* item, int32_t& slot) {
    if (slot < 0) return;
    auto& list = ListOf<T>();
    T* last = list.back();
    list[(size_t)slot] = last;
    last->listed_ = slot;
    list.pop_back();
    slot = -1;
    (void)item;
}

template void RenderLists::Add(MeshRenderer*, int32_t&);
template void RenderLists::Remove(MeshRenderer*, int32_t&);
template void RenderLists::Add(LineRenderer*, int32_t&);
template void RenderLists::Remove(LineRenderer*, int32_t&);
template void RenderLists::Add(ParticleSystem*, int32_t&);
template void RenderLists::Remove(ParticleSystem*, int32_t&);
template void RenderLists::Add(Light*, int32_t&);
template void RenderLists::Remove(Light*, int32_t&);

namespace {

// Root index, then sibling indices down to the object: comparing these orders like a scene walk.
void HierarchyPath(const GameObject* go, std::vector<int>& out) {
    out.clear();
    const Transform* t = go->transform();
    for (; t->parent(); t = t->parent()) out.push_back(t->GetSiblingIndex());
    const auto& roots = go->world().roots();
    out.push_back((int)(std::find(roots.begin(), roots.end(), t->gameObject()) - roots.begin()));
    std::reverse(out.begin(), out.end());
}

}  // namespace

const std::vector<Light*>& RenderLists::lights() const {
    // Lights move in the scene rarely, so they are put in order on every read (there are few).
    if (lights_.size() > 1) {
        std::vector<std::pair<std::vector<int>, Light*>> keyed(lights_.size());
        for (size_t i = 0; i < lights_.size(); ++i) {
            HierarchyPath(lights_[i]->gameObject(), keyed[i].first);
            keyed[i].second = lights_[i];
        }
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i) {
            lights_[i] = keyed[i].second;
            lights_[i]->listed_ = (int32_t)i;
        }
    }
    return lights_;
}

bool IsTransparentMaterial(const Material& m) { return m.transparent || m.color.a < 0.999f || m.renderQueue >= 3000; }

void DrawList::Clear() {
    opaque.clear();
    overlays.clear();
    transparent.clear();
    instances.clear();
    scratch.clear();
    runs.clear();
}

namespace {

using Item = DrawList::Item;

// Same batch: one mesh, one material family drawing alike, one queue and stage.
bool SameBatch(const Item& a, const Item& b) {
    return a.mesh->get() == b.mesh->get() && a.family == b.family && a.texture == b.texture && a.lit == b.lit &&
           a.queue == b.queue && a.stage == b.stage && a.overlay == b.overlay;
}

// Turns the sorted items [begin, end) into batches, one per run of items that batch together.
void MakeRuns(const std::vector<Item>& items, size_t begin, size_t end, std::vector<DrawBatch>& runs) {
    for (size_t i = begin; i < end;) {
        size_t j = i + 1;
        while (j < end && SameBatch(items[i], items[j])) ++j;
        DrawBatch b;
        b.mesh = *items[i].mesh;
        b.material = items[i].material;
        b.first = (uint32_t)i;
        b.count = (uint32_t)(j - i);
        b.queue = items[i].queue;
        b.overlay = items[i].overlay;
        runs.push_back(std::move(b));
        i = j;
    }
}

// Opaque and overlay stages: instances gathered by batch in one pass (there are few batches), the
// batches front to back by their nearest instance, so a single big object keeps its place among
// the others as before.
void GroupedStage(DrawList& out, size_t begin, size_t end, std::vector<DrawBatch>& stage) {
    auto& items = out.scratch;
    auto& runs = out.runs;
    auto& of = out.batchOf;
    runs.clear();
    of.resize(end - begin);
    size_t last = 0;
    for (size_t i = begin; i < end; ++i) {
        const Item& it = items[i];
        size_t b = last < runs.size() && SameBatch(items[runs[last].first], it) ? last : runs.size();
        for (size_t k = 0; b == runs.size() && k < runs.size(); ++k)
            if (SameBatch(items[runs[k].first], it)) b = k;
        if (b == runs.size()) {
            DrawBatch nb;
            nb.mesh = *it.mesh;
            nb.material = it.material;
            nb.first = (uint32_t)i;  // the nearest instance until the instances are laid out
            nb.queue = it.queue;
            nb.overlay = it.overlay;
            runs.push_back(std::move(nb));
        } else if (std::tie(it.depth, it.seq) < std::tie(items[runs[b].first].depth, items[runs[b].first].seq)) {
            runs[b].first = (uint32_t)i;
        }
        ++runs[b].count;
        of[i - begin] = (uint32_t)b;
        last = b;
    }
    auto& order = out.order;
    order.resize(runs.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = (uint32_t)k;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const Item& x = items[runs[a].first];
        const Item& y = items[runs[b].first];
        return std::tie(runs[a].queue, x.depth, x.seq) < std::tie(runs[b].queue, y.depth, y.seq);
    });
    // Each batch's slice of the instances in batch order; inside a slice, collection order.
    auto& cursor = out.cursor;
    cursor.resize(runs.size());
    uint32_t at = (uint32_t)out.instances.size();
    for (uint32_t b : order) {
        cursor[b] = at;
        at += runs[b].count;
    }
    out.instances.resize(at);
    for (uint32_t b : order) {
        DrawBatch d = runs[b];
        d.first = cursor[b];
        stage.push_back(std::move(d));
    }
    for (size_t i = begin; i < end; ++i) out.instances[cursor[of[i - begin]]++] = items[i].instance;
}

}  // namespace

void BuildDrawList(World& world, const Camera& cam, DrawList& out) {
    out.Clear();
    const RenderLists* lists = world.FindService<RenderLists>();
    if (!lists) return;
    static const Material kDefault;
    const Vector3 camPos = cam.transform()->position();
    const Vector3 camFwd = cam.transform()->forward();
    auto& items = out.scratch;
    uint32_t seq = 0;
    const Animator* posed = nullptr;
    bool posedMoves = false;
    Matrix4x4 pose;
    for (MeshRenderer* mr : lists->meshes()) {
        GameObject* go = mr->gameObject();
        if (go->IsBeingDestroyed() || !cam.Draws(go->layer())) continue;
        auto* mf = go->GetComponent<MeshFilter>();
        if (!mf || !mf->mesh) continue;
        Matrix4x4 model = mr->transform()->localToWorldMatrix();
        if (auto* an = go->GetComponentInParent<Animator>(); an && an->enabled()) {
            // A model's parts sit next to each other in the list: its pose is worked out once.
            if (an != posed) {
                posed = an;
                MotionKind k = MotionForState(an->currentStateName());
                posedMoves = k != MotionKind::None;
                if (posedMoves) {
                    const Matrix4x4& a = an->transform()->localToWorldMatrix();
                    pose = a * MotionMatrix(k, an->currentNormalizedTime()) * a.inverse();
                }
            }
            if (posedMoves) model = pose * model;
        }
        const Vector3 centre(glm::vec3(model.m[3]));
        const float depth = Vector3::Dot(centre - camPos, camFwd);
        const auto& mats = mr->sharedMaterials();
        const size_t slots = std::max<size_t>(1, mats.size());
        bool baseOpaque = true;
        for (size_t i = 0; i < slots; ++i) {
            if (i < mats.size() && !mats[i]) continue;  // an empty slot draws nothing
            const Material& m = i < mats.size() ? *mats[i] : kDefault;
            const bool overlay = i > 0;
            if (overlay && m.color.a <= 0.001f) continue;
            const bool transparent = IsTransparentMaterial(m);
            if (i == 0) baseOpaque = !transparent;
            Item it;
            it.instance = {model, m.color};
            it.mesh = &mf->mesh;
            it.material = &m;
            it.family = m.family();
            it.texture = m.mainTexture.get();
            it.depth = depth;
            it.seq = seq++;
            it.queue = m.renderQueue;
            it.stage = !overlay && !transparent ? 0 : overlay && baseOpaque ? 1 : 2;
            it.lit = m.shader.find("Unlit") == std::string::npos;
            it.overlay = overlay;
            items.push_back(it);
        }
    }
    // Stages in place: opaque, overlays on opaque bases, transparent.
    auto mid1 = std::stable_partition(items.begin(), items.end(), [](const Item& i) { return i.stage == 0; });
    auto mid2 = std::stable_partition(mid1, items.end(), [](const Item& i) { return i.stage == 1; });
    const size_t n0 = (size_t)(mid1 - items.begin()), n1 = (size_t)(mid2 - items.begin());
    GroupedStage(out, 0, n0, out.opaque);
    GroupedStage(out, n0, n1, out.overlays);

    // Transparent: back to front as before (queue, far first, an overlay after its base), and
    // only neighbours in that order share a batch, so blending comes out the same.
    std::sort(mid2, items.end(), [](const Item& a, const Item& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.overlay != b.overlay) return !a.overlay;
        return a.seq < b.seq;
    });
    out.runs.clear();
    MakeRuns(items, n1, items.size(), out.runs);
    for (DrawBatch& b : out.runs) {
        const uint32_t from = b.first;
        b.first = (uint32_t)out.instances.size();
        for (uint32_t k = 0; k < b.count; ++k) out.instances.push_back(items[from + k].instance);
        out.transparent.push_back(std::move(b));
    }
}

}  // namespace engine
