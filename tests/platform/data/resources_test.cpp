/*
 * Loads fixture files through Resources::Load and LoadAssetByType and checks the objects, the
 * caching and the error texts that come back. SetUp registers the data test types and points the
 * world at the fixture folder, so a path such as Data/Stats names a file below it without its
 * extension. A refused load gives null, with the reason in Resources::lastError or, for
 * LoadAssetByType, in the string passed in.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/data/DataTestTypes.h"

using namespace engine;
using namespace datatest;

namespace {

class ResourcesTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        // Has to come first, because world is used two lines further down.
        TestWorld::SetUp();
        RegisterDataTestTypes();
        world->set_dataRoot(FixtureDir("platform/data/fixtures"));
    }
};

TEST_F(ResourcesTest, DataAssetLoadsFieldsByNameAndIsCached) {
    auto s = Resources::Load<DtStats>("Data/Stats");
    ASSERT_NE(s, nullptr) << Resources::lastError();
    EXPECT_EQ(s->count, 4);
    EXPECT_EQ(s->title, "Heavy");
    EXPECT_EQ(s->numbers, (std::vector<float>{0.5f, 1.5f}));
    EXPECT_EQ(s->kind, DtKind::Archer);
    EXPECT_EQ(s->attribute.hp, 12);
    EXPECT_FLOAT_EQ(s->attribute.speed, 2.5f);
    EXPECT_EQ(s->assetPath, "Data/Stats");
    EXPECT_EQ(s->name(), "Stats");
    // Compares pointers, not contents: the second load must hand back the very same object.
    EXPECT_EQ(Resources::Load<DtStats>("Data/Stats"), s);
    // The cache belongs to the world.
    {
        // Built from the same options, so a different pointer comes from a separate cache and not
        // from a different file.
        World other(world->options());
        EXPECT_NE(Resources::Load<DtStats>(other, "Data/Stats"), s);
    }
    // Puts the fixture's world back as the current one after the second world has come and gone.
    world->MakeCurrent();
}

TEST_F(ResourcesTest, BadDataAssetNamesFileAndField) {
    EXPECT_EQ(Resources::Load<DtStats>("Data/BadStats"), nullptr);
    // A reference, not a copy, so the checks on it stand before the next Load, which may change
    // the text.
    const std::string& e = Resources::lastError();
    EXPECT_NE(e.find("Data/BadStats.json"), std::string::npos) << e;
    EXPECT_NE(e.find("/bogus"), std::string::npos) << e;
    EXPECT_NE(e.find("unknown field"), std::string::npos) << e;
    EXPECT_TRUE(LoggedAt(LogType::Error, "Data/BadStats.json"));
    EXPECT_EQ(Resources::Load<DtStats>("Data/Missing"), nullptr);
    EXPECT_NE(Resources::lastError().find("Data/Missing.json"), std::string::npos);
}

TEST_F(ResourcesTest, TextAssetTakesTheFirstExtensionThatExists) {
    auto t = Resources::Load<TextAsset>("Texts/Table");
    ASSERT_NE(t, nullptr) << Resources::lastError();
    EXPECT_EQ(t->text, "id,name\n1,Melee\n");
    // A template file read as text.
    auto j = Resources::Load<TextAsset>("Units/Bullet");
    ASSERT_NE(j, nullptr);
    EXPECT_NE(j->text.find("Bullet"), std::string::npos);
    EXPECT_EQ(Resources::Load<TextAsset>("Texts/None"), nullptr);
}

TEST_F(ResourcesTest, PngTextureLoadsAsRgba) {
    auto tex = Resources::Load<Texture2D>("Textures/Dot");
    ASSERT_NE(tex, nullptr) << Resources::lastError();
    EXPECT_EQ(tex->width, 2);
    EXPECT_EQ(tex->height, 2);
    // 2 x 2 pixels of 4 bytes give 16. It is an ASSERT because the checks below index into the
    // buffer.
    ASSERT_EQ(tex->pixels.size(), 16u);
    EXPECT_EQ(tex->GetPixel(0, 0), Color(1, 0, 0, 1));
    EXPECT_EQ(tex->GetPixel(1, 0), Color(0, 1, 0, 1));
    EXPECT_EQ(tex->GetPixel(0, 1), Color(0, 0, 1, 1));
    // The alpha byte of pixel (1, 1): (1 * 2 + 1) * 4 + 3 = 15. A value between 0 and 255 shows
    // that alpha is neither dropped nor forced to opaque.
    EXPECT_EQ(tex->pixels[15], 128);
    EXPECT_EQ(Resources::Load<Texture2D>("Textures/Broken"), nullptr);
    EXPECT_NE(Resources::lastError().find("Textures/Broken.png"), std::string::npos) << Resources::lastError();
}

TEST_F(ResourcesTest, FieldTakingAnyAssetLoadsByWhatTheFileIs) {
    std::string err;
    // Asking for the base type Asset gives no hint of the kind, so the file itself has to decide:
    // an image here, then a data file that names its type, then text.
    auto png = LoadAssetByType("Textures/Dot", typeid(Asset), err);
    EXPECT_NE(std::dynamic_pointer_cast<Texture2D>(png), nullptr) << err;
    auto typed = std::dynamic_pointer_cast<DtStats>(LoadAssetByType("Data/TypedStats", typeid(Asset), err));
    ASSERT_NE(typed, nullptr) << err;
    EXPECT_EQ(typed->count, 9);
    EXPECT_NE(std::dynamic_pointer_cast<TextAsset>(LoadAssetByType("Texts/Table", typeid(Asset), err)), nullptr) << err;
    // Emptied before each expected failure, so that the search below cannot match a message left
    // by an earlier call.
    err.clear();
    EXPECT_EQ(LoadAssetByType("Data/Untyped", typeid(Asset), err), nullptr);
    EXPECT_NE(err.find("\"type\""), std::string::npos) << err;
    // A texture field takes an image, not any other asset.
    EXPECT_NE(std::dynamic_pointer_cast<Texture2D>(LoadAssetByType("Textures/Dot", typeid(Texture), err)), nullptr) << err;
    err.clear();
    EXPECT_EQ(LoadAssetByType("Data/TypedStats", typeid(Texture), err), nullptr);
    EXPECT_NE(err.find("not a texture"), std::string::npos) << err;
    err.clear();
    EXPECT_EQ(LoadAssetByType("Data/Nothing", typeid(Asset), err), nullptr);
    EXPECT_NE(err.find("Data/Nothing"), std::string::npos) << err;
}

TEST_F(ResourcesTest, CustomLoaderWinsAndReportsItsError) {
    // Not registered by name anywhere in this test; the loader is found by typeid alone.
    struct Mesh : Asset {
        int vertices = 0;
    };
    // The loader reports failure by returning null and filling err; that text must reach lastError
    // unchanged, as the last check shows.
    Resources::RegisterLoader(typeid(Mesh), [](const std::string& path, World& w, std::string& err) -> std::shared_ptr<Asset> {
        if (path != "Meshes/Cube") {
            err = "no mesh " + path;
            return nullptr;
        }
        auto m = std::make_shared<Mesh>();
        m->vertices = 8;
        return m;
    });
    auto m = Resources::Load<Mesh>("Meshes/Cube");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->vertices, 8);
    // The loader never sets assetPath, so it is filled in after the loader returns.
    EXPECT_EQ(m->assetPath, "Meshes/Cube");
    std::string err;
    // Same pointer again: both ways of loading share one cache, also for types with a custom
    // loader.
    EXPECT_EQ(LoadAssetByType("Meshes/Cube", typeid(Mesh), err), m);
    EXPECT_EQ(Resources::Load<Mesh>("Meshes/Ball"), nullptr);
    EXPECT_EQ(Resources::lastError(), "no mesh Meshes/Ball");
}

TEST_F(ResourcesTest, BadPathsAreRefused) {
    // In order: empty, absolute, climbing out of the root, an empty segment, a dot segment and a
    // trailing slash.
    for (const char* p : {"", "/etc/passwd", "../data/x", "A//B", "A/./B", "A/"}) {
        EXPECT_EQ(Resources::Load<TextAsset>(p), nullptr) << p;
        EXPECT_NE(Resources::lastError().find("resource path"), std::string::npos) << p;
    }
}

}  // namespace
