// Every shipped template and table loads cleanly: a data mistake fails here, not in front of a player.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestWorld.h"
#include "tools/Game.h"
#include "army/LevelUpSheetData.h"
#include "flow/GameData.h"
#include "army/LevelUpdater.h"
#include "combat/BossLook.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"

using namespace engine;
using namespace Scripts::TamskGameKit;

namespace {

// Loads the shipped data through the same resource calls the game uses, with the component types
// registered first. Failures are caught in two ways: a null result from a load, and error lines
// gathered in the base fixture's log, which reveal a mistake even when the load still returned an
// object. The last test goes beyond loading and compares the bosses of successive levels.
class ShippedData : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        tools::RegisterAllTypes();
    }
    // Adds one for each captured line of type Error; warnings and plain messages do not count.
    size_t Errors() const {
        size_t n = 0;
        for (auto& l : log->lines) n += l.type == LogType::Error;
        return n;
    }
};

TEST_F(ShippedData, EveryTemplateInstantiatesWithoutErrors) {
    const std::filesystem::path root = testing_support::SourceDir() + "/data/Resources";
    size_t count = 0;
    for (const char* folder : {"Levels", "UI", "Units", "Scenes"}) {
        // The iterator does not descend into subfolders, so only files lying directly in these
        // four folders are tried.
        for (auto& e : std::filesystem::directory_iterator(root / folder)) {
            if (e.path().extension() != ".json") continue;
            // Resource paths are relative to the Resources folder and carry no extension:
            // Levels/Level1.json is loaded as "Levels/Level1".
            std::string path = std::string(folder) + "/" + e.path().stem().string();
            auto t = Resources::Load<Template>(path);
            ASSERT_NE(t, nullptr) << path << ": " << Resources::lastError();
            GameObject* go = Instantiate(t);
            EXPECT_NE(go, nullptr) << path << ": " << Resources::lastError();
            // Removed at once, so that each template is instantiated without the previous ones
            // still in the world.
            if (go) DestroyImmediate(go);
            ++count;
        }
    }
    // Without a minimum, folders with no templates in them would pass the test.
    EXPECT_GE(count, 14u);
    EXPECT_EQ(Errors(), 0u) << log->lines.front().message;
}

TEST_F(ShippedData, TablesLoadWithTheirRows) {
    auto panels = Resources::Load<Data::PanelData>("Data/PanelData");
    ASSERT_NE(panels, nullptr) << Resources::lastError();
    for (auto name : {Data::PanelName::MainMenu, Data::PanelName::Game, Data::PanelName::Victory, Data::PanelName::Failure}) {
        const Data::PanelDataRow* row = panels->Find(name);
        ASSERT_NE(row, nullptr) << (int)name;
        EXPECT_NE(row->prefeb, nullptr);
    }
    auto levels = Resources::Load<Data::LevelSceneData>("Data/LevelSceneData");
    ASSERT_NE(levels, nullptr) << Resources::lastError();
    EXPECT_GE(levels->Table.size(), 3u);
    for (auto& row : levels->Table) EXPECT_NE(row.prefeb, nullptr) << row.sceneKey;
    auto config = Resources::Load<Data::GameConfig>("Data/GameConfig");
    ASSERT_NE(config, nullptr) << Resources::lastError();
    EXPECT_FALSE(config->dataList.empty());
    EXPECT_NE(config->alphaMat, nullptr);
    auto sheet = Resources::Load<Data::LevelUpSheetData>("Data/LevelUpSheet");
    ASSERT_NE(sheet, nullptr) << Resources::lastError();
    EXPECT_EQ(sheet->Table.size(), 4u);
    EXPECT_EQ(Errors(), 0u);
}

// Collects the bosses in table order, then compares neighbours. Levels without a boss add no
// entry, so a neighbour may be several rows away.
TEST_F(ShippedData, BossesGrowOverTheLevelsAndTheLastIsPlainlyTheStrongest) {
    using Tools::BossLook;
    using Tools::LevelUpdater;
    auto levels = Resources::Load<Data::LevelSceneData>("Data/LevelSceneData");
    ASSERT_NE(levels, nullptr) << Resources::lastError();
    struct Seen { std::string key; int hp; const Tools::BossTier* tier; size_t tierIndex; };
    std::vector<Seen> bosses;
    for (auto& row : levels->Table) {
        GameObject* level = Instantiate(row.prefeb);
        ASSERT_NE(level, nullptr) << row.sceneKey;
        for (auto* look : level->GetComponentsInChildren<BossLook>(true)) {
            auto* lu = look->GetComponent<LevelUpdater>();
            ASSERT_TRUE(lu && lu->extra == "Boss") << row.sceneKey;
            const Tools::BossTier* tier = look->TierFor(lu->attribute.hp);
            ASSERT_NE(tier, nullptr) << row.sceneKey;
            // The tier points into the look's own tiers array, so subtracting the array's start
            // gives its index: the third tier gives 2.
            bosses.push_back({row.sceneKey, lu->attribute.hp, tier, (size_t)(tier - look->tiers.data())});
        }
        DestroyImmediate(level);
    }
    // Also keeps the size() - 2 lookups below within range.
    ASSERT_GE(bosses.size(), 3u);
    for (size_t i = 1; i < bosses.size(); ++i) {
        // Health must rise strictly at each step, while the tier and size may stay equal, so two
        // successive bosses can share a look.
        EXPECT_GT(bosses[i].hp, bosses[i - 1].hp) << bosses[i].key << " after " << bosses[i - 1].key;
        EXPECT_GE(bosses[i].tierIndex, bosses[i - 1].tierIndex) << bosses[i].key << " looks weaker than " << bosses[i - 1].key;
        EXPECT_GE(bosses[i].tier->size, bosses[i - 1].tier->size) << bosses[i].key;
    }
    const Seen& last = bosses.back();
    EXPECT_EQ(last.key, levels->Table.back().sceneKey) << "the last level has the last boss";
    // Integer arithmetic, multiplied before dividing: after a boss of 101 hp the last needs 606 /
    // 5 = 121, whereas 6 / 5 taken first would be just 1.
    EXPECT_GE(last.hp, bosses[bosses.size() - 2].hp * 6 / 5) << "plainly the strongest";
    // Stricter than the loop above, which lets neighbours share a tier.
    EXPECT_GT(last.tierIndex, bosses[bosses.size() - 2].tierIndex) << "and looks it";
    EXPECT_GT(last.tier->size, bosses.front().tier->size);
    EXPECT_GT(last.tier->crown, bosses.front().tier->crown);
}

}  // namespace
