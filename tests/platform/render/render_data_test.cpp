/*
 * Checks that materials, meshes and render components can be filled from JSON through their
 * reflected fields. A small loader walks the keys of an object, finds the field for each and lets
 * it read its value, while a recording context collects errors with the path to the bad value.
 * Tests run it on the shipped material files and on short inline texts, both valid and broken.
 * They then compare the objects, the shared assets and the error paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestWorld.h"
#include "platform/data/Resources.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace {

// Records errors the way the data loader reports them; references are not used by these types.
class Ctx : public LoadContext {
public:
    // Answers false so that a loader can report and fail in one expression. The path is the one in
    // force at the moment of the call.
    bool Fail(const std::string& expected) override {
        errors.push_back(path + ": expected " + expected);
        return false;
    }
    // Accepts the reference without looking it up, so loading goes on as if it had been resolved.
    bool DeferRef(const Json&, std::function<bool(Object*)>, const std::string&) override { return true; }
    std::vector<std::string> errors;
};

// Field-by-field load by reflection, as templates and data assets are read.
bool LoadFields(const TypeInfo& type, void* self, const Json& j, Ctx& ctx) {
    bool ok = true;
    for (auto& [key, value] : j.items()) {
        // Adds the key to the context's path until the end of this pass, so errors raised while
        // the value loads name the field.
        LoadContext::Scope s(ctx, key);
        // A fresh copy for each key, since the lookup and the load below work on the same pointer
        // and must start from the whole object.
        void* target = self;
        const FieldInfo* f = type.FindField(key, target);
        if (!f) {
            // An unknown key fails the load but does not stop it, so one run reports all the bad
            // fields.
            ok = ctx.Fail("a field of " + type.name);
            continue;
        }
        // The load stands before the && so that it still runs after an earlier failure; the other
        // way round, later fields would be skipped and their errors lost.
        ok = f->load(target, value, ctx) && ok;
    }
    return ok;
}

class RenderDataTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        RegisterRenderTypes(TypeRegistry::Get());
    }
};

TEST_F(RenderDataTest, ShippedMaterialsLoadByReflection) {
    const TypeInfo* type = TypeRegistry::Get().Find("Material");
    ASSERT_NE(type, nullptr);
    // Reads the real data files from the source tree, so a broken shipped material fails here.
    auto dir = std::filesystem::path(testing_support::SourceDir()) / "data/Resources/Materials";
    int loaded = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        // With exceptions turned off, a syntax error gives a discarded value, which the next line
        // reports with the file's name.
        Json j = Json::parse(in, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << entry.path();
        Material m;
        Ctx ctx;
        EXPECT_TRUE(LoadFields(*type, &m, j, ctx)) << entry.path() << ": " << (ctx.errors.empty() ? "" : ctx.errors[0]);
        // Transparency has to follow from the colour: alpha below 1 means transparent, exactly 1
        // means opaque.
        EXPECT_EQ(m.transparent, m.color.a < 1.0f) << entry.path();
        ++loaded;
    }
    // Without a lower bound the test would pass on a folder with no materials in it.
    EXPECT_GE(loaded, 6);
}

TEST_F(RenderDataTest, MaterialsLoadThroughResourcesAndTemplatesShareThem) {
    auto blue = Resources::Load<Material>("Materials/SoldierBlue");
    ASSERT_NE(blue, nullptr);
    EXPECT_LT(blue->color.r, blue->color.b);
    EXPECT_EQ(Resources::Load<Material>("Materials/SoldierBlue"), blue);  // cached
    const TypeInfo* type = TypeRegistry::Get().Find("MeshRenderer");
    auto* r = GameObject::Create("R")->AddComponent<MeshRenderer>();
    Ctx ctx;
    ASSERT_TRUE(LoadFields(*type, r, Json::parse(R"({"materials": [{"asset": "Materials/SoldierBlue"}, {"asset": "Materials/Overlay"}]})"), ctx));
    ASSERT_EQ(r->sharedMaterials().size(), 2u);
    // Compares pointers: the renderer must hold the very material the cache returned, not an equal
    // copy.
    EXPECT_EQ(r->sharedMaterial(), blue);
    EXPECT_FLOAT_EQ(r->sharedMaterials()[1]->color.a, 0.0f);
    Ctx bad;
    EXPECT_FALSE(LoadFields(*type, r, Json::parse(R"({"materials": [{"asset": "Materials/NoSuch"}]})"), bad));
    ASSERT_EQ(bad.errors.size(), 1u);
    // The path includes the position in the list, so the missing asset can be found among several.
    EXPECT_NE(bad.errors[0].find("/materials/0"), std::string::npos);
}

TEST_F(RenderDataTest, MaterialFieldsAndBadValues) {
    const TypeInfo* type = TypeRegistry::Get().Find("Material");
    Material m;
    Ctx ctx;
    ASSERT_TRUE(LoadFields(*type, &m, Json::parse(R"({"color": "#FF000080", "floats": [{"name": "_ZWrite", "value": 0}],
        "colors": [{"name": "_RimColor", "value": [0, 1, 0, 1]}], "renderQueue": 3000})"), ctx));
    // Eight hex digits carry alpha last: 80 is 128, so alpha is 128 / 255, about 0.5.
    EXPECT_TRUE(m.color == Color(1, 0, 0, 128 / 255.0f));
    // The value loaded is 0, so this tells a property that was set to zero from one that was never
    // set.
    EXPECT_TRUE(m.HasProperty("_ZWrite"));
    EXPECT_TRUE(m.GetColor("_RimColor") == Color::green());
    EXPECT_EQ(m.renderQueue, 3000);

    Ctx bad;
    EXPECT_FALSE(LoadFields(*type, &m, Json::parse(R"({"floats": [{"name": "_A", "value": "high"}], "colr": [1, 1, 1, 1]})"), bad));
    // Both faults are reported in one pass. Keys are visited in sorted order, so colr comes before
    // floats although the text has them the other way round.
    ASSERT_EQ(bad.errors.size(), 2u);
    EXPECT_NE(bad.errors[0].find("/colr"), std::string::npos);  // names the field
    EXPECT_NE(bad.errors[1].find("/floats/0/value"), std::string::npos);
}

TEST_F(RenderDataTest, MeshFieldTakesPrimitiveNames) {
    const TypeInfo* type = TypeRegistry::Get().Find("MeshFilter");
    ASSERT_NE(type, nullptr);
    auto* filter = GameObject::Create("M")->AddComponent<MeshFilter>();
    // One text for the mesh field, whether it should load, and the expected primitive, with -2
    // where there is none to compare.
    struct Case {
        const char* json;
        bool ok;
        int primitive;
    };
    const Case cases[] = {
        {R"({"mesh": "primitive:capsule"})", true, (int)PrimitiveType::Capsule},
        {R"({"mesh": "primitive:cube"})", true, (int)PrimitiveType::Cube},
        {R"({"mesh": "primitive:quad"})", true, (int)PrimitiveType::Quad},
        {R"({"mesh": null})", true, -2},
        {R"({"mesh": "primitive:cone"})", false, -2},
        {R"({"mesh": "capsule"})", false, -2},
        {R"({"mesh": 3})", false, -2},
    };
    for (const Case& c : cases) {
        // Drops the mesh of the previous case, so a load that sets nothing cannot pass on an old
        // value.
        filter->mesh.reset();
        Ctx ctx;
        EXPECT_EQ(LoadFields(*type, filter, Json::parse(c.json), ctx), c.ok) << c.json;
        if (c.ok && c.primitive >= 0) {
            ASSERT_NE(filter->mesh, nullptr);
            // Pointer equality again: a primitive's name has to give the one shared mesh, not a
            // new one.
            EXPECT_EQ(filter->mesh, Mesh::Primitive((PrimitiveType)c.primitive));
            // Written back the way it was read.
            void* self = filter;
            EXPECT_EQ(type->FindField("mesh", self)->type->ToJson(&filter->mesh), Json::parse(c.json)["mesh"]);
        }
        if (!c.ok) {
            // Exactly one error for each bad value, so a fault is not reported twice on its way
            // up.
            ASSERT_EQ(ctx.errors.size(), 1u) << c.json;
            EXPECT_NE(ctx.errors[0].find("/mesh"), std::string::npos);
        }
    }
}

TEST_F(RenderDataTest, ComponentsAreReflectedWithTheirCodeNames) {
    struct Case {
        const char* type;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {"MeshRenderer", {"materials", "enabled"}},
        {"LineRenderer", {"positions", "startWidth", "endWidth", "startColor", "endColor", "useWorldSpace", "materials"}},
        {"Camera", {"fieldOfView", "nearClipPlane", "farClipPlane", "backgroundColor", "clearFlags", "depth", "cullingMask", "targetTexture"}},
        {"ParticleSystem", {"duration", "loop", "startColor", "startSize", "startSpeed", "startLifetime", "burstCount", "playOnAwake"}},
        {"Light", {"type", "intensity", "color", "range"}},
        {"RenderTexture", {"width", "height", "depth"}},
    };
    for (const Case& c : cases) {
        const TypeInfo* t = TypeRegistry::Get().Find(c.type);
        ASSERT_NE(t, nullptr) << c.type;
        for (const char* f : c.fields) {
            // Only the names are checked in this loop, so no component has to be created.
            void* self = nullptr;
            EXPECT_NE(t->FindField(f, self), nullptr) << c.type << "." << f;
        }
    }
    // Light intensity goes through its setter (tweens and clips write it this way).
    auto* light = GameObject::Create("L")->AddComponent<Light>();
    void* self = light;
    const FieldInfo* f = TypeRegistry::Get().Find("Light")->FindField("intensity", self);
    float v = 2.5f;
    // Set takes the address of a value of the field's own type, here a float, and the getter below
    // must return it.
    f->set(self, &v);
    EXPECT_FLOAT_EQ(light->intensity(), 2.5f);
}

}  // namespace
