// The shipped start scene and the autoplay hook, in a test world.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "tools/Bot.h"
#include "app/Paths.h"
#include "tools/Game.h"
#include "tools/StartScene.h"
#include "platform/data/Resources.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Canvas.h"

namespace {

// Registers the component types once the base class has set up the world, before a test loads a
// scene that is built from them.
class StartSceneTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        tools::RegisterAllTypes();
    }
};

TEST_F(StartSceneTest, HoldsTheMainCameraALightTheUiRootAndTheSceneRoot) {
    engine::GameObject* root = tools::LoadStartScene(*world);
    ASSERT_NE(root, nullptr) << engine::Resources::lastError();
    // One frame is stepped before the lookups, so they see the scene as it stands in a running
    // game.
    StepFrames(1);
    engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->gameObject()->tag(), "MainCamera");
    auto* light = world->FindObjectOfType<engine::Light>();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type, engine::LightType::Directional);
    engine::GameObject* ui = world->Find("UIRoot");
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(ui->GetComponent<engine::Canvas>(), nullptr);
    EXPECT_EQ(ui->GetComponent<engine::Canvas>()->renderMode(), engine::RenderMode::ScreenSpaceOverlay);
    EXPECT_NE(world->Find("SceneRoot"), nullptr);
}

// A failed load must return null, name the scene it looked for and leave the world without any
// root object.
TEST_F(StartSceneTest, AMissingSceneMakesNothingAndSaysWhy) {
    world->set_dataRoot(saveDir);  // an empty folder
    EXPECT_EQ(tools::LoadStartScene(*world), nullptr);
    EXPECT_NE(engine::Resources::lastError().find("Scenes/Start"), std::string::npos) << engine::Resources::lastError();
    EXPECT_TRUE(world->roots().empty());
}

// Presses on the first call, releases on the third and asks to stop on the fifth, so the driver
// allows four frames.
class ScriptedBot : public tools::Bot {
public:
    bool BeforeFrame(engine::World& world, tools::BotInput& input) override {
        ++frames;
        if (frames == 1) input.Press({100, 200});
        if (frames == 3) input.Release({110, 210});
        return frames < 5;
    }
    int frames = 0;
};

TEST_F(StartSceneTest, TheBotDriverFeedsTheBotsPressesIntoInputAndStopsWhenTheBotDoes) {
    ScriptedBot* bot = nullptr;
    tools::SetBotFactory([&](engine::World&) {
        auto b = std::make_unique<ScriptedBot>();
        // The driver holds the bot; this plain pointer is only for looking at it and is used while
        // the driver is still in scope.
        bot = b.get();
        return b;
    });
    {
        tools::BotDriver driver(*world);
        ASSERT_TRUE(driver.hasBot());
        auto& input = world->GetSystem<engine::InputSystem>();
        std::vector<bool> held;
        // The bot acts before each step, so its press is already seen in that frame. Calls 1 and 2
        // give held, 3 and 4 give not held, and the fifth returns false before a step, which
        // leaves four entries for five calls.
        while (driver.BeforeFrame(*world)) {
            world->Step(1.0f / 60.0f);
            const engine::PointerState* p = input.pointer(0);
            held.push_back(p && p->held);
        }
        EXPECT_EQ(bot->frames, 5);
        EXPECT_EQ(held, (std::vector<bool>{true, true, false, false}));
        EXPECT_EQ(input.pointer(0)->position.x, 110.0f);
    }
    // The factory writes to a local variable of this test, so it has to be taken out before the
    // test ends.
    tools::SetBotFactory(nullptr);
    tools::BotDriver idle(*world);
    EXPECT_FALSE(idle.hasBot());
    // Without a bot the driver returns true, so the game runs on instead of stopping at its first
    // frame.
    EXPECT_TRUE(idle.BeforeFrame(*world));
    EXPECT_TRUE(Logged("no bot is registered"));
}

// Uses one folder in three states: a path that does not exist, a folder without Resources, then
// the same folder once Resources is there.
TEST(AppPaths, DataRootMustHoldResources) {
    std::string dir = testing_support::MakeTempDir("troopline-paths");
    std::string out, err;
    EXPECT_FALSE(app::ResolveDataRoot(dir + "/missing", out, err));
    EXPECT_NE(err.find(dir + "/missing"), std::string::npos);
    EXPECT_FALSE(app::ResolveDataRoot(dir, out, err));
    EXPECT_NE(err.find("no Resources folder"), std::string::npos);
    std::filesystem::create_directories(dir + "/Resources");
    // The slash at the end is dropped, so paths built from the result do not get a double one.
    ASSERT_TRUE(app::ResolveDataRoot(dir + "/", out, err)) << err;
    EXPECT_EQ(out, dir);
    // With nothing asked for, the built-in data folder is found.
    ASSERT_TRUE(app::ResolveDataRoot("", out, err)) << err;
    EXPECT_TRUE(std::filesystem::is_directory(out + "/Resources"));
    std::filesystem::remove_all(dir);
}

}  // namespace
