/*
 * Keeps the vertex data of meshes, builds the primitive shapes, and reads and writes mesh fields
 * as JSON. Changing the data bumps version_, and changing positions also drops the cached box,
 * which bounds() rebuilds when next asked. Primitive() runs one Build function into a Builder,
 * where Tri settles the winding, then hands the arrays to a new Mesh and caches it for later
 * requests. MeshValueType turns a primitive's name into that shared mesh and back, using
 * primitive_ to tell such meshes from assets.
 */
#include "platform/render/Mesh.h"

#include <array>
#include <cmath>
#include <mutex>

namespace engine {

// The box depends on positions alone, so the setters for normals, uv and triangles leave it valid.
void Mesh::set_vertices(const std::vector<Vector3>& v) {
    vertices_ = v;
    boundsValid_ = false;
    ++version_;
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    triangles_.clear();
    boundsValid_ = false;
    ++version_;
}

const Bounds& Mesh::bounds() const {
    if (!boundsValid_) {
        bounds_ = Bounds();
        if (!vertices_.empty()) {
            // Starting from the first vertex keeps the origin out: x values 3 and 5 give a box
            // from 3 to 5, not 0 to 5. A mesh without vertices keeps the default Bounds.
            Vector3 mn = vertices_[0], mx = vertices_[0];
            for (const Vector3& p : vertices_) {
                mn = Vector3::Min(mn, p);
                mx = Vector3::Max(mx, p);
            }
            bounds_.SetMinMax(mn, mx);
        }
        boundsValid_ = true;
    }
    return bounds_;
}

void Mesh::RecalculateBounds() {
    boundsValid_ = false;
    bounds();
}

// Counts indices, not triangles: with 4 vertices, the triangle 0, 1, 9 adds 1.
int Mesh::InvalidTriangleIndices() const {
    int bad = 0;
    for (int i : triangles_)
        if (i < 0 || i >= (int)vertices_.size()) ++bad;
    return bad;
}

// Sums the face cross products at each vertex, then normalizes. A cross product is as long as
// twice the triangle's area, so large faces weigh more in a shared normal.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> n(vertices_.size());
    // An incomplete last triple is ignored: 7 indices give two triangles.
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= (int)n.size() || b >= (int)n.size() || c >= (int)n.size()) continue;
        Vector3 f = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        n[a] += f;
        n[b] += f;
        n[c] += f;
    }
    for (auto& v : n) v = v.normalized();
    normals_ = std::move(n);
    ++version_;
}

// ---- primitives -------------------------------------------------------------------------------

namespace {

// Add puts one entry in each of v, n and uv, so the index it returns serves all three and is what
// t stores.
struct Builder {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> t;

    int Add(const Vector3& p, const Vector3& normal, const Vector2& tex) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(tex);
        return (int)v.size() - 1;
    }
    // Front faces have Cross(b - a, c - a) along the outward normal; degenerate triangles are dropped.
    void Tri(int a, int b, int c) {
        Vector3 f = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
        // At a sphere's poles a whole ring shares one point, so half of each quad there collapses
        // and ends here.
        if (f.sqrMagnitude() < 1e-14f) return;
        // Callers may give corners in either direction. BuildQuad's first triangle has its cross
        // product along +Z but normals along -Z, so the dot product is negative and b and c trade
        // places.
        if (Vector3::Dot(f, n[a] + n[b] + n[c]) < 0.0f) std::swap(b, c);
        t.insert(t.end(), {a, b, c});
    }
    // Splits along the diagonal from a to c, so the corners must follow one another around the
    // edge.
    void Quad(int a, int b, int c, int d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
};

void BuildCube(Builder& b) {
    const std::array<Vector3, 6> normals = {Vector3::right(), Vector3::left(), Vector3::up(),
                                            Vector3::down(), Vector3::forward(), Vector3::back()};
    for (const Vector3& nrm : normals) {
        // Two axes spanning the face.
        Vector3 u = std::fabs(nrm.y) > 0.5f ? Vector3::right() : Vector3::up();
        // u must not be parallel to the normal, or this product would be zero and the face would
        // collapse.
        Vector3 w = Vector3::Cross(nrm, u);
        Vector3 c = nrm * 0.5f;
        // Each face has its own four vertices, 24 in all, because a corner needs a different
        // normal on each of its three faces.
        int i0 = b.Add(c - u * 0.5f - w * 0.5f, nrm, {0, 0});
        int i1 = b.Add(c + u * 0.5f - w * 0.5f, nrm, {1, 0});
        int i2 = b.Add(c + u * 0.5f + w * 0.5f, nrm, {1, 1});
        int i3 = b.Add(c - u * 0.5f + w * 0.5f, nrm, {0, 1});
        b.Quad(i0, i1, i2, i3);
    }
}

// Rings of a sphere of radius 0.5; `offset(theta)` shifts a ring along y (capsules split at the equator).
void BuildRings(Builder& b, const std::vector<std::pair<float, float>>& rings, int slices) {
    int first = (int)b.v.size();
    for (size_t r = 0; r < rings.size(); ++r) {
        float theta = rings[r].first, dy = rings[r].second;
        // The extra last column repeats the first position with u = 1, so the final slice does not
        // run its texture back to 0.
        for (int s = 0; s <= slices; ++s) {
            float phi = 2.0f * Mathf::PI * s / slices;
            Vector3 nrm(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            b.Add(nrm * 0.5f + Vector3(0, dy, 0), nrm, {(float)s / slices, 1.0f - (float)r / (rings.size() - 1)});
        }
    }
    int row = slices + 1;
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < slices; ++s) {
            // With 16 slices a row holds 17 vertices: ring 2, slice 3 is 2 * 17 + 3 = 37 past
            // first, and the vertex below it is 54 past.
            int a = first + (int)r * row + s;
            b.Quad(a, a + 1, a + row + 1, a + row);
        }
}

void BuildSphere(Builder& b) {
    const int stacks = 10, slices = 16;
    std::vector<std::pair<float, float>> rings;
    for (int i = 0; i <= stacks; ++i) rings.push_back({Mathf::PI * i / stacks, 0.0f});
    BuildRings(b, rings, slices);
}

void BuildCapsule(Builder& b) {
    const int half = 4, slices = 16;
    std::vector<std::pair<float, float>> rings;
    for (int i = 0; i <= half; ++i) rings.push_back({0.5f * Mathf::PI * i / half, 0.5f});
    // The equator appears a second time, now at -0.5. The quads between the two equators form the
    // straight wall, and the whole capsule reaches from y = 1 to y = -1.
    for (int i = 0; i <= half; ++i) rings.push_back({0.5f * Mathf::PI + 0.5f * Mathf::PI * i / half, -0.5f});
    BuildRings(b, rings, slices);
}

void BuildCylinder(Builder& b) {
    const int slices = 24;
    int first = (int)b.v.size();
    for (int s = 0; s <= slices; ++s) {
        float phi = 2.0f * Mathf::PI * s / slices;
        Vector3 nrm(std::cos(phi), 0, std::sin(phi));
        // Top and bottom vertices alternate, which is why the wall below steps by 2 to reach the
        // next slice.
        b.Add(nrm * 0.5f + Vector3(0, 1, 0), nrm, {(float)s / slices, 1});
        b.Add(nrm * 0.5f + Vector3(0, -1, 0), nrm, {(float)s / slices, 0});
    }
    for (int s = 0; s < slices; ++s) {
        int a = first + s * 2;
        b.Quad(a, a + 2, a + 3, a + 1);
    }
    // The caps need their own rim vertices, since the wall's normals point sideways and these
    // point along y.
    for (float y : {1.0f, -1.0f}) {
        Vector3 nrm(0, y, 0);
        int centre = b.Add({0, y, 0}, nrm, {0.5f, 0.5f});
        int rim = (int)b.v.size();
        for (int s = 0; s <= slices; ++s) {
            float phi = 2.0f * Mathf::PI * s / slices;
            b.Add({0.5f * std::cos(phi), y, 0.5f * std::sin(phi)}, nrm, {0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)});
        }
        for (int s = 0; s < slices; ++s) b.Tri(centre, rim + s, rim + s + 1);
    }
}

// Spans -5 to 5 in x and z, with 121 vertices and 200 triangles.
void BuildPlane(Builder& b) {
    const int cells = 10;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            b.Add({x - cells * 0.5f, 0, z - cells * 0.5f}, Vector3::up(), {(float)x / cells, (float)z / cells});
    int row = cells + 1;
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            int a = z * row + x;
            b.Quad(a, a + 1, a + row + 1, a + row);
        }
}

void BuildQuad(Builder& b) {
    // Faces -Z, so a camera looking along +Z sees its front.
    Vector3 nrm = Vector3::back();
    int a = b.Add({-0.5f, -0.5f, 0}, nrm, {0, 0});
    int c = b.Add({0.5f, -0.5f, 0}, nrm, {1, 0});
    int d = b.Add({0.5f, 0.5f, 0}, nrm, {1, 1});
    int e = b.Add({-0.5f, 0.5f, 0}, nrm, {0, 1});
    b.Quad(a, c, d, e);
}

// Indexed by PrimitiveType, so the order must match the enum. ToJson writes these names into data,
// so a renamed one no longer reads back.
constexpr std::array<const char*, 6> kPrimitiveNames = {"sphere", "capsule", "cylinder", "cube", "plane", "quad"};

}  // namespace

const char* Mesh::PrimitiveName(PrimitiveType type) { return kPrimitiveNames[(size_t)type]; }

bool Mesh::ParsePrimitiveName(const std::string& name, PrimitiveType& out) {
    for (size_t i = 0; i < kPrimitiveNames.size(); ++i)
        if (name == kPrimitiveNames[i]) {
            out = (PrimitiveType)i;
            return true;
        }
    return false;
}

// The lock is held through the build, so threads asking for the same shape get the same mesh.
std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type) {
    static std::array<std::shared_ptr<Mesh>, 6> cache;
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    auto& slot = cache[(size_t)type];
    if (!slot) {
        Builder b;
        switch (type) {
            case PrimitiveType::Sphere: BuildSphere(b); break;
            case PrimitiveType::Capsule: BuildCapsule(b); break;
            case PrimitiveType::Cylinder: BuildCylinder(b); break;
            case PrimitiveType::Cube: BuildCube(b); break;
            case PrimitiveType::Plane: BuildPlane(b); break;
            case PrimitiveType::Quad: BuildQuad(b); break;
        }
        auto m = std::make_shared<Mesh>();
        m->set_vertices(b.v);
        m->set_normals(b.n);
        m->set_uv(b.uv);
        m->set_triangles(b.t);
        m->primitive_ = (int)type;
        m->assetName = std::string("primitive:") + PrimitiveName(type);
        slot = std::move(m);
    }
    return slot;
}

void Mesh::Reflect(Type<Mesh>& t) {
    t.property<std::vector<Vector3>>("vertices", &Mesh::vertices, &Mesh::set_vertices)
        .property<std::vector<Vector3>>("normals", &Mesh::normals, &Mesh::set_normals)
        .property<std::vector<Vector2>>("uv", &Mesh::uv, &Mesh::set_uv)
        .property<std::vector<int>>("triangles", &Mesh::triangles, &Mesh::set_triangles);
}

// ---- mesh fields in data ----------------------------------------------------------------------

bool MeshValueType::FromJson(void* dst, const Json& j, LoadContext& ctx) const {
    auto* p = static_cast<std::shared_ptr<Mesh>*>(dst);
    if (j.is_null()) {
        p->reset();
        return true;
    }
    if (j.is_string()) {
        const std::string text = j.get<std::string>();
        const std::string prefix = "primitive:";
        PrimitiveType type;
        // Searching back from position 0 can match only at the start, so this tests the prefix.
        // The type has no value until parsing succeeds and is read only then.
        if (text.rfind(prefix, 0) == 0 && Mesh::ParsePrimitiveName(text.substr(prefix.size()), type)) {
            *p = Mesh::Primitive(type);
            return true;
        }
        return ctx.Fail("a mesh \"primitive:cube|sphere|capsule|cylinder|plane|quad\" or {\"asset\": \"path\"}, not \"" + text + "\"");
    }
    static const AssetValueType<Mesh> asset;
    if (j.is_object() && j.contains("asset")) return asset.FromJson(dst, j, ctx);
    return ctx.Fail("a mesh \"primitive:cube|sphere|capsule|cylinder|plane|quad\" or {\"asset\": \"path\"}");
}

// A null pointer becomes JSON null, which FromJson reads back as an empty pointer.
Json MeshValueType::ToJson(const void* src) const {
    auto& p = *static_cast<const std::shared_ptr<Mesh>*>(src);
    if (!p) return nullptr;
    if (p->primitive() >= 0) return std::string("primitive:") + Mesh::PrimitiveName((PrimitiveType)p->primitive());
    return Json{{"asset", p->assetPath}};
}

}  // namespace engine
