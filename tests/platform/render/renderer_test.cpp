/*
 * Exercises the render components on live objects in a test world: world-space bounds, materials
 * shared or copied between renderers, primitive meshes, lines and particles. The tests change
 * objects through setters and read the result straight back; the particle tests also advance time
 * with StepFrames or StepSeconds, since particles are born, age and die as frames pass. A refused
 * call is checked by the unchanged state and by the message in the world's log. Where an answer
 * can be worked out independently, as with a box's eight corners or a triangle's winding, the test
 * computes it itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "TestWorld.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace {

class RendererTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        RegisterRenderTypes(TypeRegistry::Get());
    }
    // The filter holds the mesh and the renderer, which is returned, reads its bounds from there,
    // so both have to sit on the same object. No material is set; tests that need one assign it
    // afterwards.
    MeshRenderer* MakeCube(Transform* parent = nullptr) {
        GameObject* go = GameObject::Create("Cube", parent);
        go->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Cube);
        return go->AddComponent<MeshRenderer>();
    }
};

// Box around the eight transformed corners: the slow, obviously right answer.
Bounds CornerBounds(const Bounds& local, const Transform* t) {
    // Starts as a point on one transformed corner, so the box can't be widened by a place that is
    // not a corner, such as the world origin.
    Bounds b(t->TransformPoint(local.min()), Vector3::zero());
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick max or min for x, y and z: i = 5 (binary 101) gives max x, min
        // y, max z.
        Vector3 c(i & 1 ? local.max().x : local.min().x, i & 2 ? local.max().y : local.min().y, i & 4 ? local.max().z : local.min().z);
        b.Encapsulate(t->TransformPoint(c));
    }
    return b;
}

TEST_F(RendererTest, WorldBoundsFollowRotationAndScale) {
    struct Case {
        // Zero wantExtents means that no hand-worked answer exists and just the corner box is
        // compared.
        Vector3 position, euler, scale, wantExtents;
    };
    // A unit cube turned by 45 degrees about y reaches 0.5 * cos 45 + 0.5 * sin 45 = 0.7071 along
    // x and z, which is sqrt(0.5).
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}},
        {{1, 2, 3}, {0, 90, 0}, {2, 1, 1}, {0.5f, 0.5f, 1.0f}},  // the long x side turns onto z
        {{0, 0, 0}, {0, 45, 0}, {1, 1, 1}, {h, 0.5f, h}},
        {{-4, 0, 2}, {90, 0, 0}, {1, 3, 1}, {0.5f, 0.5f, 1.5f}},
        {{0, 1, 0}, {30, 20, 10}, {1, 2, 0.5f}, {0, 0, 0}},  // checked against the corners only
    };
    for (const Case& c : cases) {
        MeshRenderer* r = MakeCube();
        r->transform()->set_position(c.position);
        r->transform()->set_rotation(Quaternion::Euler(c.euler));
        r->transform()->set_localScale(c.scale);
        Bounds b = r->bounds();
        Bounds want = CornerBounds(Mesh::Primitive(PrimitiveType::Cube)->bounds(), r->transform());
        // The cube mesh is centred on its own origin, so rotation and scale must leave the centre
        // on the object's position.
        EXPECT_TRUE(b.center == c.position);
        EXPECT_TRUE(b.center == want.center);
        EXPECT_TRUE(b.extents == want.extents) << b.extents.x << " " << b.extents.y << " " << b.extents.z;
        if (c.wantExtents != Vector3::zero()) {
            EXPECT_TRUE(b.extents == c.wantExtents) << c.euler.y;
        }
    }
}

TEST_F(RendererTest, WorldBoundsIncludeTheParentsPose) {
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->set_position({10, 0, 0});
    parent->transform()->set_localScale({2, 2, 2});
    parent->transform()->set_rotation(Quaternion::Euler(0, 90, 0));
    MeshRenderer* r = MakeCube(parent->transform());
    r->transform()->set_localPosition({1, 0, 0});
    r->transform()->set_localScale({3, 1, 1});
    Bounds b = r->bounds();
    // The local offset (1, 0, 0) is doubled by the parent's scale, turned by 90 degrees about y to
    // (0, 0, -2) and then moved by 10 along x.
    EXPECT_TRUE(b.center == Vector3(10, 0, -2));
    // The scales multiply to (6, 2, 2), so the half sizes are (3, 1, 1); the parent's turn then
    // puts the long x side onto z.
    EXPECT_TRUE(b.extents == Vector3(1, 1, 3));
    // Without a mesh the box is a point at the object.
    GameObject* bare = GameObject::Create("Bare");
    bare->transform()->set_position({1, 2, 3});
    EXPECT_TRUE(bare->AddComponent<MeshRenderer>()->bounds().center == Vector3(1, 2, 3));
}

TEST_F(RendererTest, MaterialCopyChangesColourWithoutTouchingTheOriginal) {
    auto original = std::make_shared<Material>();
    original->color = Color(0, 0, 1, 1);
    original->SetFloat("_UseMatCap", 1);
    original->SetColor("_Tint", Color(0.5f, 0.5f, 0.5f, 1));

    // Copy construction takes over the colour and the named properties, but the copy gets an
    // instance id of its own, as checked at the end.
    auto copy = std::make_shared<Material>(*original);
    EXPECT_TRUE(copy->color == original->color);
    EXPECT_FLOAT_EQ(copy->GetFloat("_UseMatCap"), 1);
    copy->color = Color(1, 0, 0, 0.5f);
    copy->SetFloat("_UseMatCap", 0);
    // The named values need their own storage in the copy. If both materials pointed to one
    // property table, this write would show up in the original.
    copy->SetColor("_Tint", Color::black());
    EXPECT_TRUE(original->color == Color(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(original->GetFloat("_UseMatCap"), 1);
    EXPECT_TRUE(original->GetColor("_Tint") == Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_NE(copy->GetInstanceID(), original->GetInstanceID());
}

TEST_F(RendererTest, RendererMaterialIsAPrivateCopyMadeOnFirstAccess) {
    auto shared = std::make_shared<Material>();
    MeshRenderer* a = MakeCube();
    MeshRenderer* b = MakeCube();
    a->set_sharedMaterial(shared);
    b->set_sharedMaterial(shared);

    // The first call to material() replaces a's shared material with a copy and later calls return
    // that same copy. Renderer b, which was not asked for its own, keeps pointing to the shared
    // one.
    auto own = a->material();
    EXPECT_NE(own.get(), shared.get());
    EXPECT_EQ(a->material().get(), own.get());  // no second copy
    own->color = Color::red();
    EXPECT_TRUE(shared->color == Color::white());
    EXPECT_EQ(b->sharedMaterial().get(), shared.get());

    // The whole list: slot 0 is already owned, slot 1 gets copied.
    auto second = std::make_shared<Material>();
    // Ownership has to survive the trip through set_sharedMaterials: the renderer must still
    // recognise own as its private copy, or materials() would clone it again and edits made
    // through own would be lost on screen.
    a->set_sharedMaterials({own, second});
    auto list = a->materials();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].get(), own.get());
    EXPECT_NE(list[1].get(), second.get());
    // Putting the list back keeps it (an overlay slot appended by an effect).
    list.push_back(std::make_shared<Material>());
    // Materials handed in through set_materials count as owned, so the next materials() call
    // returns the same pointers instead of copying the three slots once more.
    a->set_materials(list);
    EXPECT_EQ(a->sharedMaterials().size(), 3u);
    EXPECT_EQ(a->materials()[1].get(), list[1].get());
}

TEST_F(RendererTest, MaterialPropertiesByNameAndId) {
    Material m;
    EXPECT_TRUE(m.HasProperty("_BaseColor"));
    EXPECT_FALSE(m.HasProperty("_ZWrite"));
    // "_BaseColor", "_Color" and the color field are three ways to one value; a write through the
    // first must be readable through the other two.
    m.SetColor("_BaseColor", Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(m.color == Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(m.GetColor("_Color") == m.color);

    // An id is stable for a name and differs between names, so callers can look it up once and
    // keep it.
    int zwrite = Shader::PropertyToID("_ZWrite");
    EXPECT_EQ(Shader::PropertyToID("_ZWrite"), zwrite);
    EXPECT_NE(Shader::PropertyToID("_MatCapType"), zwrite);
    // Id and name lead to the same entry, and so do the int and float setters: the later SetFloat
    // replaces this 0, and GetInt then reads 1.
    m.SetInt(zwrite, 0);
    EXPECT_TRUE(m.HasProperty("_ZWrite"));
    m.SetFloat("_ZWrite", 1);
    EXPECT_EQ(m.GetInt("_ZWrite"), 1);
    EXPECT_FLOAT_EQ(m.GetFloat("_Missing"), 0);

    auto tex = std::make_shared<RenderTexture>(4, 4);
    m.SetTexture("_MatCapTex", tex);
    EXPECT_EQ(m.GetTexture("_MatCapTex"), tex);
    // Setting null clears the texture but keeps the entry, so HasProperty stays true.
    m.SetTexture("_MatCapTex", nullptr);
    EXPECT_EQ(m.GetTexture("_MatCapTex"), nullptr);
    EXPECT_TRUE(m.HasProperty("_MatCapTex"));
    m.SetTexture("_MainTex", tex);  // the main texture is an image, not a render target
    EXPECT_EQ(m.mainTexture, nullptr);
    EXPECT_TRUE(LoggedAt(LogType::Warning, "_MainTex takes a Texture2D"));
    auto image = std::make_shared<Texture2D>();
    m.SetTexture("_MainTex", image);
    EXPECT_EQ(m.mainTexture, image);
    EXPECT_EQ(m.GetTexture("_MainTex"), image);
}

// ---- meshes -----------------------------------------------------------------------------------

TEST_F(RendererTest, PrimitivesHaveTheUsualSizesAndSoundTriangles) {
    struct Case {
        PrimitiveType type;
        Vector3 size;
        bool closed;  // a solid whose faces all point away from its centre
    };
    const Case cases[] = {
        {PrimitiveType::Cube, {1, 1, 1}, true},      {PrimitiveType::Sphere, {1, 1, 1}, true},
        {PrimitiveType::Capsule, {1, 2, 1}, true},   {PrimitiveType::Cylinder, {1, 2, 1}, true},
        {PrimitiveType::Plane, {10, 0, 10}, false},  {PrimitiveType::Quad, {1, 1, 0}, false},
    };
    for (const Case& c : cases) {
        auto mesh = Mesh::Primitive(c.type);
        SCOPED_TRACE(Mesh::PrimitiveName(c.type));
        // Repeated requests return the same mesh object, so a change to a primitive's vertices
        // would reach all its users.
        EXPECT_EQ(Mesh::Primitive(c.type), mesh);  // shared
        EXPECT_TRUE(mesh->bounds().size() == c.size);
        EXPECT_TRUE(mesh->bounds().center == Vector3::zero());
        // An assertion, because an empty triangle list would let the winding loop below pass
        // without checking anything.
        ASSERT_GT(mesh->triangles().size(), 0u);
        EXPECT_EQ(mesh->triangles().size() % 3, 0u);
        EXPECT_EQ(mesh->InvalidTriangleIndices(), 0);
        EXPECT_EQ(mesh->normals().size(), mesh->vertices().size());
        EXPECT_EQ(mesh->uv().size(), mesh->vertices().size());
        auto& v = mesh->vertices();
        auto& t = mesh->triangles();
        for (size_t i = 0; i < t.size(); i += 3) {
            Vector3 a = v[t[i]], b = v[t[i + 1]], d = v[t[i + 2]];
            Vector3 face = Vector3::Cross(b - a, d - a);
            // The solids are convex and centred on the origin, so the middle of a triangle, taken
            // as a vector, already points outward. A flat sheet has no inside; there the stored
            // vertex normal gives the direction.
            Vector3 out = c.closed ? (a + b + d) / 3.0f : mesh->normals()[t[i]];
            // Strictly greater than zero, so a triangle without area, whose cross product is zero,
            // fails as well as one wound the wrong way.
            ASSERT_GT(Vector3::Dot(face, out), 0.0f) << "triangle " << i / 3 << " faces inward";
        }
    }
    EXPECT_TRUE(Mesh::Primitive(PrimitiveType::Plane)->normals()[0] == Vector3::up());
    EXPECT_TRUE(Mesh::Primitive(PrimitiveType::Quad)->normals()[0] == Vector3::back());
}

TEST_F(RendererTest, CubeEdgesGiveTwelveDistinctMidpoints) {
    auto cube = Mesh::Primitive(PrimitiveType::Cube);
    auto& v = cube->vertices();
    auto& t = cube->triangles();
    // Six faces with four corners of their own make 24 vertices, and two triangles a face make 36
    // indices.
    EXPECT_EQ(v.size(), 24u);
    EXPECT_EQ(t.size(), 36u);
    // Axis-aligned edges agree in two coordinates; face diagonals in one.
    std::set<std::tuple<float, float, float>> mids;
    auto edge = [&](int i, int j) {
        Vector3 a = v[i], b = v[j];
        // Exact comparison works because the coordinates are all 0.5 or -0.5. The edge from (-0.5,
        // -0.5, 0.5) to (0.5, -0.5, 0.5) agrees in y and z and gives the midpoint (0, -0.5, 0.5).
        int same = (a.x == b.x) + (a.y == b.y) + (a.z == b.z);
        if (same >= 2) {
            Vector3 m = (a + b) * 0.5f;
            mids.insert({m.x, m.y, m.z});
        }
    };
    for (size_t i = 0; i < t.size(); i += 3) {
        edge(t[i], t[i + 1]);
        edge(t[i + 2], t[i + 1]);
        edge(t[i], t[i + 2]);
    }
    // An edge of the cube is met once from either adjoining face; the set folds both into one
    // midpoint.
    EXPECT_EQ(mids.size(), 12u);
    int atBottom = 0;
    // Adds 1 for a midpoint on the lower face; upright edges have theirs at y = 0 and don't count.
    for (auto& m : mids) atBottom += std::get<1>(m) == -0.5f;
    EXPECT_EQ(atBottom, 4);
}

TEST_F(RendererTest, MeshBoundsFollowNewVertices) {
    Mesh m;
    m.set_vertices({{0, 0, 0}, {2, -1, 4}});
    EXPECT_TRUE(m.bounds().center == Vector3(1, -0.5f, 2));
    // The box is rebuilt from the new list alone. If it just grew, the earlier points would still
    // give it a size.
    m.set_vertices({{1, 1, 1}});
    EXPECT_TRUE(m.bounds().size() == Vector3::zero());
    // With one vertex, index 0 is valid and index 3 is not. The count is of bad indices, not of
    // triangles.
    m.set_triangles({0, 0, 3});
    EXPECT_EQ(m.InvalidTriangleIndices(), 1);
    m.RecalculateNormals();  // must not read past the vertices
    EXPECT_EQ(m.normals().size(), 1u);
}

// ---- line renderer and particles ----------------------------------------------------------------

TEST_F(RendererTest, LinePositionsGrowOneByOne) {
    auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    for (int i = 0; i < 30; ++i) {
        // Growing the count has to keep the points already set, and the new last slot must be
        // valid before SetPosition writes to it.
        line->set_positionCount(line->positionCount() + 1);
        line->SetPosition(line->positionCount() - 1, Vector3((float)i, 0, 1));
    }
    EXPECT_EQ(line->positionCount(), 30);
    EXPECT_TRUE(line->GetPosition(29) == Vector3(29, 0, 1));
    // Index 30 is one past the end of 30 points: it is refused with an error and does not lengthen
    // the line.
    line->SetPosition(30, Vector3::one());
    EXPECT_EQ(line->positionCount(), 30);
    EXPECT_TRUE(LoggedAt(LogType::Error, "SetPosition index 30"));
    // From here the stored points are relative to the object: point 0, stored as (0, 0, 1), is
    // lifted by the object's y of 5.
    line->useWorldSpace = false;
    line->transform()->set_position({0, 5, 0});
    EXPECT_TRUE(line->WorldPosition(0) == Vector3(0, 5, 1));
}

TEST_F(RendererTest, ParticleBurstLivesItsLifetimeAndThenStops) {
    auto* ps = GameObject::Create("Fx")->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    // The component began to play when it was added, so clearing playOnAwake comes too late here
    // and it has to be stopped by hand.
    ps->Stop();
    ps->loop = false;
    ps->duration = 1.0f;
    // Without a steady rate the burst is the sole source, which makes the count of 12 exact.
    ps->emissionRate = 0;
    ps->burstCount = 12;
    ps->startLifetime = 0.5f;
    ps->startSpeed = 2.0f;
    ps->startColor = Color(1, 0.5f, 0, 1);
    EXPECT_FALSE(ps->isPlaying());

    ps->Play();
    StepFrames(1);
    EXPECT_EQ(ps->particleCount(), 12);
    for (auto& p : ps->particles()) {
        EXPECT_NEAR(p.velocity.magnitude(), 2.0f, 1e-4f);
        EXPECT_GT(p.velocity.z, 0.0f);  // inside the cone around forward
        // The start colour has alpha 1, so a lower value after one frame shows that particles fade
        // with age.
        EXPECT_LT(p.color.a, 1.0f);
    }
    ps->Pause();
    float age = ps->particles()[0].age;
    StepFrames(10);
    EXPECT_FLOAT_EQ(ps->particles()[0].age, age);
    EXPECT_TRUE(ps->isPaused());
    ps->Play();
    // Longer than the 0.5 s lifetime, so the whole burst has died, while the system itself is
    // still within its 1 s duration.
    StepSeconds(0.6);
    EXPECT_EQ(ps->particleCount(), 0);
    // Now more than 1 s has been played; without looping the system stops by itself once its
    // duration is over and no particle is left.
    StepSeconds(0.5);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(RendererTest, ParticleRateAndStop) {
    auto* ps = GameObject::Create("Fx")->AddComponent<ParticleSystem>();
    ASSERT_TRUE(ps->isPlaying());  // plays on awake
    ps->emissionRate = 20;
    // Far longer than the test runs, so no particle dies of age and the count depends on emission
    // alone: 20 per second for 1 s, give or take one at the frame borders.
    ps->startLifetime = 10;
    StepSeconds(1.0);
    EXPECT_NEAR(ps->particleCount(), 20, 1);
    ps->Stop();
    EXPECT_FALSE(ps->isEmitting());
    int left = ps->particleCount();
    StepSeconds(0.5);
    EXPECT_EQ(ps->particleCount(), left);  // alive, no longer fed
    // With both flags set the live particles are removed at once, with no frame in between.
    ps->Stop(true, true);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());
}

}  // namespace
