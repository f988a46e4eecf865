// A scripted army runs along the road through strays; real physics contacts recruit and merge them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "army/ArmyFixture.h"
#include "army/LevelUpSheetData.h"

using namespace engine;
using Scripts::TamskGameKit::Data::LevelUpSheetData;

namespace {

// Moves the army object along +z, as the path runner will.
struct ScriptedRun : Component {
    float speed = 4.0f;
    void Update() override { transform()->set_position(transform()->position() + Vector3(0, 0, speed * Time::deltaTime())); }
};

// What the level-up table says an army becomes when strays join it one after another: a joining
// soldier merges with the first equal one listed (if the table has that unit's row), and the result
// merges once more with a further equal one.
std::vector<std::string> Predict(std::vector<std::string> army, const std::vector<std::string>& strays,
                                 const LevelUpSheetData& table) {
    std::map<std::string, std::string> upper;
    std::map<std::string, int> levelOf;
    for (auto& row : table.Table) {
        upper.emplace(row.baseObj.ToString(), row.upperObj.ToString());
        levelOf[row.baseObj.ToString()] = row.baseObj.level;
        levelOf[row.upperObj.ToString()] = row.upperObj.level;
    }
    auto mergeInto = [&](const std::string& unit, bool& merged) {
        merged = false;
        auto it = std::find(army.begin(), army.end(), unit);
        if (it == army.end() || levelOf[unit] == 3 || !upper.count(unit)) return unit;
        army.erase(it);
        merged = true;
        return upper[unit];
    };
    for (const std::string& s : strays) {
        bool merged = false;
        std::string made = mergeInto(s, merged);
        if (merged) {
            bool again = false;
            made = mergeInto(made, again);
        }
        army.push_back(made);
    }
    return army;
}

class ArmySceneTest : public testing_support::ArmyTest {};

TEST_F(ArmySceneTest, ArmyRunningThroughThreeStraysEndsAsTheTablePredicts) {
    // The road the strays stand on, and the army's first soldier.
    GameObject* road = GameObject::Create("Road", level->transform());
    road->transform()->set_position({0, -0.5f, 10});
    road->AddComponent<BoxCollider>()->set_size({6, 1, 40});
    Member("MeleeSoldier1", {0, 0, 0});
    army->currentlevel = 1;
    const std::vector<std::pair<std::string, float>> strays = {
        {"MeleeSoldier1", 4.0f}, {"MeleeSoldier2", 9.0f}, {"RangedSoldier1", 14.0f}};
    std::vector<std::string> strayKeys;
    for (auto& [unit, z] : strays) {
        ModelChild* s = Stray(unit, {0, 0, z});
        strayKeys.push_back(s->GetComponent<LevelUpdater>()->ToString());
    }
    armyObj->AddComponent<ScriptedRun>();
    StepSeconds(5.0);  // 20 m: past every stray, and every merge walk done

    auto table = Resources::Load<LevelUpSheetData>("Data/LevelUpSheet");
    ASSERT_TRUE(table);
    const std::vector<std::string> expected = Predict({"MeleeSoldier 1 "}, strayKeys, *table);
    std::vector<std::string> got;
    int total = 0;
    for (auto& r : army->childList) {
        ASSERT_TRUE(r);
        auto* u = r->GetComponent<LevelUpdater>();
        got.push_back(u->ToString());
        total += u->level;
        EXPECT_EQ(r->transform()->parent(), armyObj->transform());
        EXPECT_TRUE(r->GetComponent<ModelChild>()->isOnQuene);
        EXPECT_FALSE(r->GetComponent<Rigidbody>()->isKinematic());
        EXPECT_GE(framing->FindMember(r->transform()), 0);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(ArmyChildren(), (int)expected.size());  // nothing else left under the army
    EXPECT_EQ(army->currentlevel, total);
    EXPECT_EQ(HudText(), std::to_string(total));
    EXPECT_TRUE(world->FindObjectsOfType<ModelChild>().size() == expected.size());  // no stray left standing
}

}  // namespace
