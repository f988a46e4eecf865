// Door pairs: the side picked by the first soldier, and what each door does to an army of mixed levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "TestWorld.h"
#include "army/LevelUpManager.h"
#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "RegisterGameTypes.h"
#include "army/SelecDoor.h"
#include "platform/data/Resources.h"
#include "platform/framing/FramingGroup.h"
#include "platform/physics/Physics.h"

using namespace engine;
using Scripts::TamskGameKit::Manager::LevelUpManager;
using Scripts::TamskGameKit::Tools::CharacterType;
using Scripts::TamskGameKit::Tools::LevelUpdater;

namespace {

struct Unit {
    CharacterType type;
    int level;
    bool operator<(const Unit& o) const { return std::tie(type, level) < std::tie(o.type, o.level); }
    bool operator==(const Unit& o) const { return type == o.type && level == o.level; }
};

class SelecDoorTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        RegisterGameTypes();
        Debug::isDebugBuild = true;  // the door's kit log lines
        world->set_dataRoot(FixtureDir("army/fixtures/Doors"));
        auto* level = GameObject::Create("Level");
        auto* groupGo = GameObject::Create("Framing", level->transform());
        group = groupGo->AddComponent<FramingGroup>();
        auto* armyGo = GameObject::Create("Army", level->transform());
        army = armyGo->AddComponent<ModelParent>();
        army->targetGroup = group;
        army->sceneParent = level->transform();
        auto* doorGo = GameObject::Create("Doors", level->transform());
        doorGo->transform()->set_position({0, 0, 5});
        auto* box = doorGo->AddComponent<BoxCollider>();
        box->set_isTrigger(true);
        box->set_size({6, 3, 0.5f});
        left = GameObject::Create("Left", doorGo->transform())->transform();
        right = GameObject::Create("Right", doorGo->transform())->transform();
        door = doorGo->AddComponent<SelecDoor>();
        door->leftDoor = left;
        door->rightDoor = right;
    }

    GameObject* Add(CharacterType type, int level, Vector3 at) {
        const char* kind = type == CharacterType::MeleeSoldier ? "Melee" : "Ranged";
        auto t = world->Service<Resources>().Load<Template>(std::string("Units/") + kind + std::to_string(level));
        GameObject* go = Instantiate(t, army->transform());
        EXPECT_NE(go, nullptr) << Resources::lastError();
        go->transform()->set_localPosition(at);
        go->GetComponent<ModelChild>()->isOnQuene = true;
        army->childList.emplace_back(go);
        group->AddMember(go->transform(), 1, 1);
        return go;
    }

    std::vector<Unit> Army() const {
        std::vector<Unit> out;
        for (auto& r : army->childList)
            if (r)
                if (auto* u = r->GetComponent<LevelUpdater>()) out.push_back({u->type, u->level});
        std::sort(out.begin(), out.end());
        return out;
    }

    // What the upgrade makes of `army`: a copy of each soldier below the top level, then equal
    // pairs merge upward while the level-up table has a recipe for them.
    static std::vector<Unit> Upgraded(std::vector<Unit> units) {
        const size_t n = units.size();
        for (size_t i = 0; i < n; ++i)
            if (units[i].level < 3) units.push_back(units[i]);
        std::map<Unit, int> count;
        for (auto& u : units) ++count[u];
        LevelUpManager& table = LevelUpManager::Instance();
        for (auto type : {CharacterType::MeleeSoldier, CharacterType::RangedSoldier})
            for (int level = 1; level < 3; ++level) {
                LevelUpdater a;
                a.type = type;
                a.level = level;
                if (!table.IsCanMerge(a, a) || !table.MergeTwoSoldier(a, a)) continue;
                int pairs = count[{type, level}] / 2;
                count[{type, level}] -= pairs * 2;
                count[{type, level + 1}] += pairs;
            }
        std::vector<Unit> out;
        for (auto& [u, c] : count)
            for (int i = 0; i < c; ++i) out.push_back(u);
        return out;
    }

    // The downgrade: level 1 gone, every other soldier the table's template one level lower.
    static std::vector<Unit> Downgraded(const std::vector<Unit>& units) {
        std::vector<Unit> out;
        for (const Unit& u : units) {
            if (u.level == 1) continue;
            LevelUpdater lu;
            lu.type = u.type;
            lu.level = u.level;
            Prefab lower = LevelUpManager::Instance().GetLevelSoldier(lu, u.level - 1);
            std::string err;
            Scripts::TamskGameKit::Tools::TemplateLevelUpdater t;
            if (lower && t.ReadFrom(lower, err)) out.push_back({t.type, t.level});
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    FramingGroup* group = nullptr;
    ModelParent* army = nullptr;
    SelecDoor* door = nullptr;
    Transform* left = nullptr;
    Transform* right = nullptr;
};

TEST_F(SelecDoorTest, UpgradeCopiesTheLowerSoldiersAndTheyMergeIn) {
    const CharacterType M = CharacterType::MeleeSoldier, R = CharacterType::RangedSoldier;
    GameObject* m1 = Add(M, 1, {-1, 0, 0});
    Add(M, 2, {0, 0, 0});
    Add(M, 3, {1, 0, 0});
    Add(R, 1, {0, 0, -1.5f});
    StepFrames(1);
    const std::vector<Unit> before = Army();
    const int childrenBefore = army->transform()->childCount();
    door->Upgrade(army->childList);
    // Copies stand 0.5 above the lower soldiers, outside the list until they touch the army.
    EXPECT_EQ(army->transform()->childCount(), childrenBefore + 3) << "no copy of the level-3 soldier";
    EXPECT_EQ(Army(), before);
    Transform* copyOfM1 = army->transform()->GetChild(childrenBefore);
    EXPECT_NEAR(copyOfM1->position().y, m1->transform()->position().y + 0.5f, 1e-4f);
    EXPECT_FALSE(copyOfM1->GetComponent<ModelChild>()->isOnQuene);
    StepSeconds(3);
    const std::vector<Unit> want = Upgraded(before);
    EXPECT_EQ(Army(), want);
    int total = 0;
    for (const Unit& u : want) total += u.level;
    EXPECT_EQ(army->currentlevel, total);
    // Spent: a second call changes nothing.
    const std::vector<Unit> after = Army();
    door->Upgrade(army->childList);
    door->Downgrade(army->childList);
    StepSeconds(1);
    EXPECT_EQ(Army(), after);
}

TEST_F(SelecDoorTest, DowngradeKillsLevelOneAndLowersTheRest) {
    engine::Debug::isDebugBuild = true;  // the door's lines are diagnostics
    const CharacterType M = CharacterType::MeleeSoldier, R = CharacterType::RangedSoldier;
    GameObject* m1 = Add(M, 1, {-1, 0, 0});
    GameObject* r2 = Add(R, 2, {0, 0, 0});
    // Close enough that the two melee replacements touch.
    Add(M, 3, {1, 0, 0});
    Add(M, 2, {1.4f, 0, 0});
    StepFrames(1);
    const std::vector<Unit> before = Army();
    const Vector3 r2At = r2->transform()->position();
    door->Downgrade(army->childList);
    EXPECT_EQ(Army(), Downgraded(before));
    EXPECT_TRUE(m1->GetComponent<ModelChild>()->IsDead());
    EXPECT_FALSE(r2->activeSelf());
    EXPECT_EQ(army->currentlevel, 1 + 2 + 1);
    // Replacements stand where their soldiers stood, 0.1 higher, as army soldiers.
    bool found = false;
    for (auto& r : army->childList) {
        auto* u = r->GetComponent<LevelUpdater>();
        EXPECT_TRUE(r->GetComponent<ModelChild>()->isOnQuene);
        EXPECT_GE(group->FindMember(r->transform()), 0);
        if (u->type == R && u->level == 1) {
            found = true;
            EXPECT_LT(Vector3::Distance(r->transform()->position(), r2At + Vector3(0, 0.1f, 0)), 1e-4f);
        }
    }
    EXPECT_TRUE(found);
    // Touching each other does not recruit them a second time: the army keeps its shape.
    StepSeconds(2);
    EXPECT_EQ(Army(), Downgraded(before));
    EXPECT_TRUE(Logged("RemoveCurrent=====>"));
    EXPECT_TRUE(Logged("KillCurrent=====>"));
    EXPECT_TRUE(Logged("NewAdd=====>"));
}

TEST_F(SelecDoorTest, ALevelOneArmyThroughTheDowngradeIsGoneAndTheLevelFails) {
    Add(CharacterType::MeleeSoldier, 1, {-1, 0, 0});
    Add(CharacterType::MeleeSoldier, 1, {1, 0, 0});
    StepFrames(1);
    door->Downgrade(army->childList);
    StepSeconds(2.5);
    EXPECT_EQ(army->transform()->childCount(), 0);
    EXPECT_EQ(LoggedCount("-----------------------游戏结束-----------------------"), 1u);
}

TEST_F(SelecDoorTest, TheFirstSoldierPicksTheSideAndTheCentreIsTheDowngrade) {
    struct Case {
        float x;
        const char* log;
        bool leftSwells;
    };
    const Case cases[] = {{-1.5f, "----------升级", true}, {0, "------------降级", false}, {1.5f, "------------降级", false}};
    for (const Case& c : cases) {
        for (auto& r : army->childList)
            if (r) DestroyImmediate(r.get());
        army->childList.clear();
        door->isFirst = true;
        door->GetComponent<Collider>()->set_enabled(true);
        log->lines.clear();
        Add(CharacterType::MeleeSoldier, 2, {0, 0, 0});
        army->transform()->set_position({c.x, 0, 0});
        StepFrames(1);
        for (int i = 0; i < 40 && !Logged("Trigger==>"); ++i) {
            army->transform()->Translate(Vector3(0, 0, 0.2f), true);
            StepFrames(1);
        }
        EXPECT_TRUE(Logged("Trigger==>MeleeSoldier_2(Clone)")) << c.x;
        EXPECT_TRUE(Logged(c.log)) << c.x;
        EXPECT_FALSE(door->isFirst);
        EXPECT_FALSE(door->GetComponent<Collider>()->enabled()) << "the pair closes behind the first soldier";
        Transform* swell = c.leftSwells ? left : right;
        StepSeconds(0.1);
        EXPECT_GT(swell->localScale().y, 1.2f) << c.x;
        StepSeconds(0.15);
        EXPECT_EQ(swell->localScale(), Vector3(1, 1, 1)) << "back after 0.2 s";
        EXPECT_EQ((c.leftSwells ? right : left)->localScale(), Vector3(1, 1, 1));
    }
}

}  // namespace
