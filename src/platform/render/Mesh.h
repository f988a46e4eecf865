// Meshes: vertex data readable by game code, built-in primitives, and mesh assets from data.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/Asset.h"
#include "platform/math/Math.h"

namespace engine {

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

class Mesh : public Asset {
public:
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    const std::vector<int>& triangles() const { return triangles_; }
    int vertexCount() const { return (int)vertices_.size(); }

    void set_vertices(const std::vector<Vector3>& v);
    void set_normals(const std::vector<Vector3>& n) { normals_ = n; ++version_; }
    void set_uv(const std::vector<Vector2>& uv) { uv_ = uv; ++version_; }
    void set_triangles(const std::vector<int>& t) { triangles_ = t; ++version_; }
    void Clear();

    // Axis-aligned box of the vertices in mesh space.
    const Bounds& bounds() const;
    void RecalculateBounds();
    // Flat-shaded normals from the triangles (smooth where vertices are shared).
    void RecalculateNormals();
    // Bumped on every change, so a renderer backend knows when to upload again.
    uint64_t version() const { return version_; }
    // The primitive this mesh was made as, or -1 for other meshes.
    int primitive() const { return primitive_; }
    // Triangle indices that point past the vertex list (bad mesh data); 0 for a sound mesh.
    int InvalidTriangleIndices() const;

    // Shared, built once per process; game code must not change them.
    static std::shared_ptr<Mesh> Primitive(PrimitiveType type);
    static bool ParsePrimitiveName(const std::string& name, PrimitiveType& out);
    static const char* PrimitiveName(PrimitiveType type);

    static void Reflect(Type<Mesh>& t);

private:
    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uv_;
    std::vector<int> triangles_;
    mutable Bounds bounds_;
    mutable bool boundsValid_ = false;
    uint64_t version_ = 1;
    int primitive_ = -1;
};

// A mesh field in data: "primitive:cube" (cube, sphere, capsule, cylinder, plane, quad) or {"asset": "Meshes/X"}.
struct MeshValueType : ValueType {
    MeshValueType() {
        name = "mesh";
        kind = ValueKind::Asset;
    }
    bool FromJson(void* dst, const Json& j, LoadContext& ctx) const override;
    void Copy(void* dst, const void* src, const CloneContext&) const override {
        *static_cast<std::shared_ptr<Mesh>*>(dst) = *static_cast<const std::shared_ptr<Mesh>*>(src);
    }
    Json ToJson(const void* src) const override;
};
template <>
struct ValueTraits<std::shared_ptr<Mesh>> {
    static const ValueType* Get() {
        static MeshValueType t;
        return &t;
    }
};

}  // namespace engine
