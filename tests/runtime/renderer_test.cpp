// The renderer in this process, on SDL's offscreen driver (or the display when there is one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "TestWorld.h"
#include "tools/Game.h"
#include "runtime/Renderer.h"
#include "runtime/Window.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UI.h"
#include "stb_image.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

// Draws real frames through a real GL context and judges them by pixels read back from a
// screenshot.
class AppRenderer : public testing_support::TestWorld {
protected:
    // The order matters: the renderer's Init needs the GL context that opening the window creates.
    // The offscreen driver is chosen when DISPLAY is unset, and it must be set before the window
    // opens. A machine that can give no context skips these tests instead of failing them.
    void SetUp() override {
        TestWorld::SetUp();
        tools::RegisterAllTypes();
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window = std::make_unique<app::Window>();
        std::string err;
        if (!window->Open("renderer test", 320, 480, err)) GTEST_SKIP() << "no window or GL context: " << err;
        window->UpdateSize(*world);
        renderer = std::make_unique<app::Renderer>();
        ASSERT_TRUE(renderer->Init(testing_support::SourceDir() + "/data", window->gles(), err)) << err;
    }
    // The renderer goes first, while the context that its GL objects belong to still exists. After
    // a skipped SetUp the renderer is null and reset does nothing.
    void TearDown() override {
        renderer.reset();
        window.reset();
        TestWorld::TearDown();
    }

    // Draws one frame and returns the pixels, top row first (RGB).
    std::vector<unsigned char> Frame() {
        // As the game draws: into the window's portrait area (the 320x480 window is pillar-boxed).
        world->renderHook = [this] {
            const app::GameArea& a = window->gameArea();
            renderer->SetScreenOrigin(a.x, a.y);
            renderer->Render(*world, a.width, a.height);
        };
        StepFrames(1);
        // The hook captures this fixture, so it is taken off as soon as the frame is drawn.
        world->renderHook = nullptr;
        std::string path = saveDir + "/frame.png", err;
        EXPECT_TRUE(window->Screenshot(path, err)) << err;
        int n = 0;
        // The picture goes through a PNG file; loading it sets w and h, which At and the tests
        // rely on, and forces three channels whatever the file holds.
        unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 3);
        std::vector<unsigned char> out(px, px + (size_t)w * (size_t)h * 3);
        stbi_image_free(px);
        return out;
    }
    // Rows are packed without padding: in a picture 320 wide, x = 10 and y = 2 start at byte (2 *
    // 320 + 10) * 3 = 1950. Call it after Frame, with x below w and yFromTop below h.
    Color At(const std::vector<unsigned char>& px, int x, int yFromTop) const {
        const unsigned char* p = &px[((size_t)yFromTop * (size_t)w + (size_t)x) * 3];
        return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    }
    // The tolerance of 0.05 is about 13 steps of 255, enough for rounding in blending and
    // conversion. Alpha is not compared.
    static bool Near(Color a, Color b) {
        return std::fabs(a.r - b.r) < 0.05f && std::fabs(a.g - b.g) < 0.05f && std::fabs(a.b - b.b) < 0.05f;
    }

    engine::Camera* AddCamera(const char* name, Vector3 at, Color bg, const char* tag) {
        GameObject* go = GameObject::Create(name);
        go->transform()->set_position(at);
        if (tag) go->set_tag(tag);
        auto* cam = go->AddComponent<engine::Camera>();
        cam->clearFlags = engine::CameraClearFlags::SolidColor;
        cam->backgroundColor = bg;
        return cam;
    }

    std::unique_ptr<app::Window> window;
    std::unique_ptr<app::Renderer> renderer;
    int w = 0, h = 0;
};

TEST_F(AppRenderer, ARenderTextureCameraShowsThroughARawImageAndSurvivesALostContext) {
    AddCamera("Main", {0, 0, -5}, Color(0, 0, 1), "MainCamera");
    // This camera stands 100 units away from the main one and sees an empty scene, so its whole
    // picture is the magenta background.
    engine::Camera* model = AddCamera("ModelCam", {100, 0, -5}, Color(1, 0, 1), nullptr);
    // The lower depth draws it before the main camera, so the texture is filled by the time the
    // image shows it.
    model->depth = -1;
    auto rt = std::make_shared<engine::RenderTexture>(64, 64);
    model->targetTexture = rt;

    GameObject* ui = GameObject::Create("UIRoot");
    ui->AddComponent<engine::RectTransform>();
    ui->AddComponent<engine::Canvas>()->set_referenceResolution({0, 0});
    GameObject* img = GameObject::Create("Model image", ui->transform());
    auto* r = img->AddComponent<engine::RectTransform>();
    // Anchors and pivot in the bottom-left corner put the 100x100 image there, and the sample 50
    // pixels in from both sides lands in its middle.
    r->SetAnchors({0, 0}, {0, 0});
    r->set_pivot({0, 0});
    r->set_sizeDelta({100, 100});
    img->AddComponent<engine::RawImage>()->texture = rt;

    auto px = Frame();
    // The width of the left bar. With 320x480 pixels the portrait column is 480 * 9 / 16 = 270
    // wide, which leaves 25 on both sides.
    const int x0 = window->gameArea().x;
    ASSERT_GT(x0, 0) << "the window is wider than portrait";
    EXPECT_TRUE(Near(At(px, x0 + 50, h - 50), Color(1, 0, 1))) << "the model camera's picture is missing";
    EXPECT_TRUE(Near(At(px, w / 2, h / 2), Color(0, 0, 1)));
    EXPECT_TRUE(Near(At(px, x0 / 2, h / 2), Color(0, 0, 0))) << "the pillar-box bars are black";
    EXPECT_TRUE(Near(At(px, w - x0 / 2, h / 2), Color(0, 0, 0))) << "the pillar-box bars are black";

    // A lost context: everything is rebuilt from the engine data and the frame looks the same.
    renderer->ContextLost();
    std::string err;
    ASSERT_TRUE(renderer->Init(testing_support::SourceDir() + "/data", window->gles(), err)) << err;
    // Init uploads no scene data; the cache fills again as the next frame draws, which the last
    // check of this test confirms.
    EXPECT_EQ(renderer->cache().meshCount() + renderer->cache().textureCount(), 0u);
    auto again = Frame();
    EXPECT_TRUE(Near(At(again, x0 + 50, h - 50), Color(1, 0, 1)));
    EXPECT_GT(renderer->cache().textureCount(), 0u);
}

TEST_F(AppRenderer, LinesAndTransparentOverlaysDrawOverTheirBase) {
    AddCamera("Main", {0, 0, -5}, Color(0, 0, 0), "MainCamera");
    GameObject* cube = GameObject::Create("Cube");
    cube->transform()->set_localScale({2, 2, 2});
    cube->AddComponent<engine::MeshFilter>()->mesh = engine::Mesh::Primitive(engine::PrimitiveType::Cube);
    auto base = std::make_shared<engine::Material>("Unlit/Color");
    base->color = Color(1, 0, 0);
    auto flash = std::make_shared<engine::Material>("Unlit/Color");
    flash->color = Color(0, 0, 1, 0.5f);
    auto* mr = cube->AddComponent<engine::MeshRenderer>();
    // Two materials on one cube draw it twice, the second over the first. Half-transparent blue
    // over red gives 0.5 red and 0.5 blue, the colour expected below.
    mr->set_sharedMaterials({base, flash});

    GameObject* lineGo = GameObject::Create("Line");
    auto* line = lineGo->AddComponent<engine::LineRenderer>();
    // The line reaches far beyond the view on both sides, so it can be sampled close to either
    // edge of the game area.
    line->positions = {{-10, 2, 0}, {10, 2, 0}};
    line->startWidth = line->endWidth = 0.5f;
    line->startColor = line->endColor = Color(0, 1, 0);

    auto px = Frame();
    EXPECT_TRUE(Near(At(px, w / 2, h / 2), Color(0.5f, 0, 0.5f))) << "the overlay is not blended over the cube";
    // The line at y = 2 sits above the cube, across the whole width of the game's area.
    const engine::Camera* cam = engine::Camera::main();
    Vector3 s = cam->WorldToScreenPoint({0, 2, 0});
    // Screen points count from the bottom and At counts from the top: in a picture 480 high, y =
    // 300 becomes row 480 - 1 - 300 = 179. Pillar-boxing shifts x alone, so the row needs no
    // offset.
    int row = h - 1 - (int)s.y;
    const app::GameArea& a = window->gameArea();
    EXPECT_TRUE(Near(At(px, a.x + 5, row), Color(0, 1, 0)));
    EXPECT_TRUE(Near(At(px, a.x + a.width - 5, row), Color(0, 1, 0)));

    // Removing the overlay slot leaves the plain base colour.
    mr->set_sharedMaterials({base});
    auto plain = Frame();
    EXPECT_TRUE(Near(At(plain, w / 2, h / 2), Color(1, 0, 0)));
}

}  // namespace
