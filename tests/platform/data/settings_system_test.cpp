#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/data/Settings.h"

using namespace engine;

namespace {

class SettingsSystemTest : public testing_support::TestWorld {
protected:
    // What a fresh start would read from the save folder now.
    int OnDisk(const std::string& key) { return SettingsStore(saveDir).GetInt(key, -1); }
};

// Writes in its own quit and pause callbacks: those values must reach the disk too.
struct LastWords : Component {
    void OnApplicationQuit() override { Settings::SetInt("quit", 1); }
    void OnApplicationPause(bool paused) override { Settings::SetInt("paused", paused ? 1 : 0); }
};

TEST_F(SettingsSystemTest, FrameEndHandsChangesToTheWriter) {
    Settings::SetInt("gold", 7);
    EXPECT_EQ(OnDisk("gold"), -1) << "nothing is written inside the frame";
    StepFrames(1);
    Settings::store().WaitIdle();
    EXPECT_EQ(OnDisk("gold"), 7);
}

TEST_F(SettingsSystemTest, PauseAndQuitWaitForTheWriterAfterTheComponentsRan) {
    GameObject::Create("Words")->AddComponent<LastWords>();
    StepFrames(1);
    world->SetApplicationPause(true);
    EXPECT_EQ(OnDisk("paused"), 1);
    world->SetApplicationPause(false);  // resuming writes nothing by itself
    EXPECT_EQ(OnDisk("paused"), 1);
    world->ApplicationQuit();
    EXPECT_EQ(OnDisk("quit"), 1);
    EXPECT_EQ(OnDisk("paused"), 0);
}

TEST_F(SettingsSystemTest, ANewSaveFolderGetsItsOwnStore) {
    Settings::SetInt("level", 3);
    Settings::Save();
    const std::string other = testing_support::MakeTempDir("troopline-settings-other");
    world->set_saveFolder(other);
    EXPECT_FALSE(Settings::HasKey("level"));
    EXPECT_EQ(Settings::store().folder(), other);
    EXPECT_EQ(OnDisk("level"), 3);
    std::filesystem::remove_all(other);
}

}  // namespace
