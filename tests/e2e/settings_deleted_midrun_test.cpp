// A whole game in which the current settings file is deleted while it runs: saving goes on, with
// one warning, and the next launch resumes from the latest progress.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "TestWorld.h"
#include "tools/Bot.h"
#include "tools/GameBot.h"
#include "tools/Game.h"
#include "tools/StartScene.h"
#include "flow/GameManager.h"
#include "platform/core/Debug.h"
#include "platform/data/Resources.h"
#include "platform/data/Settings.h"
#include "platform/physics/Physics.h"

using namespace engine;

namespace {

// Plays a bot game in one world, removes settings.json from under it after the first win, then
// opens a second world on the same save folder to see what was kept. The first world must be shut
// down before the second loads, since the two share only the files in that folder. A capture sink
// stays attached across both, so the warnings can be counted after the first world is gone.
TEST(SettingsDeletedMidRunE2E, SavingGoesOnAndTheNextLaunchResumesFromTheLatestProgress) {
    const std::string dir = testing_support::MakeTempDir("troopline-midrun");
    const std::filesystem::path current = std::filesystem::path(dir) / "settings.json";
    auto log = std::make_shared<CaptureSink>();
    Debug::SetConsoleEnabled(false);
    Debug::AddSink(log);
    tools::RegisterAllTypes();
    tools::UseGameBot({"w", 3, 1});

    WorldOptions o;
    o.saveFolder = dir;
    o.dataRoot = testing_support::SourceDir() + "/data";
    bool deleted = false;
    {
        World world(o);
        world.MakeCurrent();
        tools::StartGameSystems(world);
        ASSERT_NE(tools::LoadStartScene(world), nullptr) << Resources::lastError();
        tools::BotDriver bot(world);
        ASSERT_TRUE(bot.hasBot());
        // Ends when the bot stops or the world asks to quit; otherwise the cap is 36000 steps of
        // 1/60 s, ten simulated minutes.
        for (int frame = 0; frame < 60 * 600 && !world.quitRequested() && bot.BeforeFrame(world); ++frame) {
            world.Step(1.0f / 60.0f);
            GameManager* gm = GameManager::Instance();
            // After the first win is on disk, the file goes.
            if (!deleted && gm && gm->gold >= 100) {
                // Saving may still be in progress here, so the store is drained first: remove()
                // returns false for a file that does not exist, which would fail the assertion.
                Settings::store().WaitIdle();
                ASSERT_TRUE(std::filesystem::remove(current));
                deleted = true;
            }
        }
        ASSERT_TRUE(deleted) << "the bot never won a level";
        ASSERT_NE(GameManager::Instance(), nullptr);
        EXPECT_EQ(GameManager::Instance()->gold, 300);
        world.ApplicationQuit();
        world.DestroyAll();
    }
    // Exactly one warning although later wins save too: the first save after the deletion puts the
    // file back.
    EXPECT_EQ(log->Count("has gone; writing it afresh"), 1u);
    EXPECT_EQ(log->Count("could not save"), 0u);
    EXPECT_TRUE(std::filesystem::is_regular_file(current));

    {
        World world(o);
        world.MakeCurrent();
        world.GetSystem<PhysicsSystem>();
        ASSERT_NE(tools::LoadStartScene(world), nullptr) << Resources::lastError();
        // No bot drives this world, so the gold and level read below can only come from the save.
        for (int i = 0; i < 3; ++i) world.Step(1.0f / 60.0f);
        GameManager* gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        EXPECT_EQ(gm->gold, 300);
        EXPECT_EQ(gm->curLevel, 3);
        EXPECT_EQ(Settings::store().loadReport(), "");
        world.DestroyAll();
    }
    Debug::RemoveSink(log);
    Debug::SetConsoleEnabled(true);
    std::filesystem::remove_all(dir);
}

}  // namespace
