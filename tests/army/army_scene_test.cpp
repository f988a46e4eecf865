// A scripted army runs along the road through strays; real physics contacts recruit and merge them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "army/ArmyFixture.h"
#include "army/LevelUpSheetData.h"
#include "army/SelecDoor.h"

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

// Every soldier under the army object is a listed, framed, running army soldier: what the fight
// and the failure check both rely on. Returns the soldiers that break it, by name.
std::vector<std::string> Unlisted(GameObject* armyObj, ModelParent* army, FramingGroup* framing) {
    std::vector<std::string> bad;
    for (Transform* c : armyObj->transform()->children()) {
        GameObject* go = c->gameObject();
        const bool listed = std::any_of(army->childList.begin(), army->childList.end(),
                                        [go](const Ref<GameObject>& r) { return r.get() == go; });
        const bool kinematic = go->GetComponent<Rigidbody>()->isKinematic();
        if (!listed || kinematic || framing->FindMember(c) < 0)
            bad.push_back(go->name() + (listed ? "" : " unlisted") + (kinematic ? " kinematic" : ""));
    }
    return bad;
}

TEST_F(ArmySceneTest, ASoldierMergedAwayWhileHostingAnotherWalkLeavesThatPairInTheArmy) {
    // One army soldier touches two strays in the same step: a ranged one whose partner stands far
    // off, and a melee one whose partner is the touched soldier itself. The short walk ends first and
    // destroys its host, the soldier hosting the long walk.
    Ref<ModelChild> far = Member("RangedSoldier1", {-3, 0, 0});
    Ref<ModelChild> host = Member("MeleeSoldier1", {0, 0, 0});
    StepFrames(1);
    Ref<ModelChild> ranged = Stray("RangedSoldier1", {0.5f, 0, 0.1f});
    Stray("MeleeSoldier1", {-0.5f, 0, 0.1f});
    StepSeconds(3);
    EXPECT_FALSE(host) << "merged into a level-2 soldier";
    ASSERT_TRUE(far && ranged);
    EXPECT_EQ(Unlisted(armyObj, army, framing), std::vector<std::string>{});
    EXPECT_EQ(ListedSorted(), (std::vector<std::string>{"MeleeSoldier 2", "RangedSoldier 1", "RangedSoldier 1"}));
    EXPECT_EQ(army->currentlevel, 4);
    EXPECT_EQ(HudText(), "4");
}

TEST_F(ArmySceneTest, DowngradeThenStrayThenUpgradeKeepsEverySoldierInTheFight) {
    // The road, a downgrade door, a stray, an upgrade door, as a random run of a level met them.
    // The melee soldier touches the stray just before the upgrade door: it hosts the stray's walk to
    // the far ranged soldier, then its own copy merges it away while that walk still runs.
    GameObject* road = GameObject::Create("Road", level->transform());
    road->transform()->set_position({0, -0.5f, 10});
    road->AddComponent<BoxCollider>()->set_size({12, 1, 40});
    auto doors = Resources::Load<Template>("Pieces/DoorPair");
    ASSERT_TRUE(doors) << Resources::lastError();
    GameObject* down = Instantiate(doors, level->transform());
    down->transform()->set_position({-4, 0, 3});  // only the ranged soldier enters it, right of its centre
    GameObject* up = Instantiate(doors, level->transform());
    up->transform()->set_position({2, 0, 8.5f});  // everyone passes left of this one's centre
    Member("RangedSoldier2", {-3, 0, 0});
    Member("MeleeSoldier2", {0, 0, 0});
    Member("MeleeSoldier1", {1, 0, 0});
    army->currentlevel = 5;
    Stray("RangedSoldier1", {0.5f, 0, 7.6f});
    armyObj->AddComponent<ScriptedRun>();
    StepSeconds(1.5);
    EXPECT_TRUE(Logged("------------降级"));
    EXPECT_EQ(ListedSorted(), (std::vector<std::string>{"MeleeSoldier 1", "RangedSoldier 1"}));
    StepSeconds(3.0);  // past the stray and the upgrade door, every merge walk done
    EXPECT_TRUE(Logged("----------升级"));
    EXPECT_FALSE(up->GetComponent<SelecDoor>()->isFirst);
    EXPECT_EQ(Unlisted(armyObj, army, framing), std::vector<std::string>{});
    // The stray's walk ended with its host: the pair stands in the army unmerged.
    EXPECT_EQ(ListedSorted(), (std::vector<std::string>{"MeleeSoldier 2", "RangedSoldier 1", "RangedSoldier 1"}));
    EXPECT_EQ(army->currentlevel, 4);
    EXPECT_EQ(HudText(), "4");
}

}  // namespace
