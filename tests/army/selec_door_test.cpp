// Door pairs: the side picked by the first soldier, and what each door does to an army of mixed levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "DoorPrediction.h"
#include "support/GameWorld.h"
#include "army/LevelUpManager.h"
#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "army/SelecDoor.h"
#include "platform/data/Resources.h"
#include "platform/framing/FramingGroup.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "ui/LevelHUD.h"

using namespace engine;

namespace {

using namespace door_prediction;

// Builds a small level in code: an army at the origin, and a trigger 6 wide at z = 5 that carries
// the door component and its two sides. Tests either call Upgrade and Downgrade directly, which
// leaves the trigger out of play, or move the army into the trigger to see which side is picked.
// Expected armies come from the prediction helpers, applied to a snapshot taken before the door
// acts.
class SelecDoorTest : public testing_support::GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        Debug::isDebugBuild = true;  // the door's kit log lines
        // Has to be set before the first Add, which loads its unit templates by name from this
        // root.
        world->set_dataRoot(FixtureDir("army/fixtures/Doors"));
        auto* level = GameObject::Create("Level");
        auto* groupGo = GameObject::Create("Framing", level->transform());
        group = groupGo->AddComponent<FramingGroup>();
        auto* armyGo = GameObject::Create("Army", level->transform());
        army = armyGo->AddComponent<ModelParent>();
        army->targetGroup = group;
        army->sceneParent = level->transform();
        auto* doorGo = GameObject::Create("Doors", level->transform());
        // Far enough ahead that the army does not touch the trigger until a test moves it there.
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

    // Puts a soldier straight into the army, doing by hand what a recruit's contact would do:
    // parent, joined flag, list entry and framing member. Leaving one out would give a soldier
    // that only half belongs to the army.
    GameObject* Add(CharacterType type, int level, Vector3 at) {
        const char* kind = type == CharacterType::MeleeSoldier ? "Melee" : "Ranged";
        auto t = world->Service<Resources>().Load<Template>(std::string("Units/") + kind + std::to_string(level));
        GameObject* go = Instantiate(t, army->transform());
        EXPECT_NE(go, nullptr) << Resources::lastError();
        go->transform()->set_localPosition(at);
        // Without this flag, touching another soldier could recruit it again and add a second list
        // entry.
        go->GetComponent<ModelChild>()->isOnQuene = true;
        army->childList.emplace_back(go);
        group->AddMember(go->transform(), 1, 1);
        return go;
    }

    std::vector<Unit> Army() const { return ArmyOf(*army); }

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
    // New children are appended, so this count is also the index of the first copy, the one made
    // from m1 as the first soldier in the list.
    const int childrenBefore = army->transform()->childCount();
    door->Upgrade(army->childList);
    // Copies stand 0.5 above the lower soldiers, outside the list until they touch the army.
    EXPECT_EQ(army->transform()->childCount(), childrenBefore + 3) << "no copy of the level-3 soldier";
    EXPECT_EQ(Army(), before);
    Transform* copyOfM1 = army->transform()->GetChild(childrenBefore);
    EXPECT_NEAR(copyOfM1->position().y, m1->transform()->position().y + 0.5f, 1e-4f);
    EXPECT_FALSE(copyOfM1->GetComponent<ModelChild>()->isOnQuene);
    // Gives the copies time to come down, touch the army, and be recruited or merged.
    StepSeconds(3);
    const std::vector<Unit> want = Upgraded(before);
    EXPECT_EQ(Army(), want);
    int total = 0;
    for (const Unit& u : want) total += u.level;
    // Summed from the predicted army, so the stored total is checked independently of the list it
    // was built from.
    EXPECT_EQ(army->currentlevel, total);
    // Spent: a second call changes nothing.
    const std::vector<Unit> after = Army();
    door->Upgrade(army->childList);
    // The other door is spent as well: one use closes the whole pair, whichever method is called.
    door->Downgrade(army->childList);
    StepSeconds(1);
    EXPECT_EQ(Army(), after);
}

TEST_F(SelecDoorTest, DowngradeKillsLevelOneAndLowersTheRest) {
    const CharacterType M = CharacterType::MeleeSoldier, R = CharacterType::RangedSoldier;
    GameObject* m1 = Add(M, 1, {-1, 0, 0});
    GameObject* r2 = Add(R, 2, {0, 0, 0});
    // Close enough that the two melee replacements touch.
    Add(M, 3, {1, 0, 0});
    // Only 0.4 from the level-3 soldier. Their replacements have levels 2 and 1, so contact could
    // at most recruit them again, not merge them.
    Add(M, 2, {1.4f, 0, 0});
    StepFrames(1);
    const std::vector<Unit> before = Army();
    const Vector3 r2At = r2->transform()->position();
    door->Downgrade(army->childList);
    // Compared before any frame is stepped, so the list must be complete when the call returns.
    EXPECT_EQ(Army(), Downgraded(before));
    EXPECT_TRUE(m1->GetComponent<ModelChild>()->IsDead());
    // The replaced soldier is switched off within the call, so it does not stand in the same place
    // as its replacement.
    EXPECT_FALSE(r2->activeSelf());
    // Ranged 2 becomes 1, melee 3 becomes 2 and melee 2 becomes 1; the level-1 soldier dies and
    // adds nothing. Total 4.
    EXPECT_EQ(army->currentlevel, 1 + 2 + 1);
    // Replacements stand where their soldiers stood, 0.1 higher, as army soldiers.
    bool found = false;
    for (auto& r : army->childList) {
        auto* u = r->GetComponent<LevelUpdater>();
        EXPECT_TRUE(r->GetComponent<ModelChild>()->isOnQuene);
        EXPECT_GE(group->FindMember(r->transform()), 0);
        // Only one ranged soldier went in, so kind and level are enough to pick out its
        // replacement.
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

TEST_F(SelecDoorTest, TheArmyTotalStaysInSightWhenTheDowngradeReplacesEverySoldier) {
    // Created beside the army rather than under it, so the army's children remain soldiers only.
    auto* hudGo = GameObject::Create("ArmyTotal", army->transform()->parent());
    auto* hud = hudGo->AddComponent<LevelHUD>();
    hud->cg = hudGo->AddComponent<CanvasGroup>();
    hud->levelText = hudGo->AddComponent<Text>();
    hud->isStaticObj = true;
    army->levelHUD = hud;
    // Far apart, so the two replacements do not merge back into one.
    Add(CharacterType::MeleeSoldier, 2, {-2, 0, 0});
    Add(CharacterType::RangedSoldier, 2, {2, 0, 0});
    StepFrames(1);
    door->Downgrade(army->childList);
    // Long enough for a fade to finish. If removing both old soldiers had started one that was not
    // undone, the display would be inactive by now.
    StepSeconds(1);
    // Two level-2 soldiers become two of level 1.
    EXPECT_EQ(army->currentlevel, 2);
    EXPECT_TRUE(hudGo->activeSelf());
    EXPECT_FLOAT_EQ(hud->cg->alpha(), 1.0f) << "the total of the new soldiers is shown, not faded out";
    EXPECT_EQ(hud->levelText->text, "2");
}

TEST_F(SelecDoorTest, ALevelOneArmyThroughTheDowngradeIsGoneAndTheLevelFails) {
    Add(CharacterType::MeleeSoldier, 1, {-1, 0, 0});
    Add(CharacterType::MeleeSoldier, 1, {1, 0, 0});
    StepFrames(1);
    // Level 1 has nothing below it, so both soldiers die and no replacements are made.
    door->Downgrade(army->childList);
    // Covers the delay before fallen soldiers are removed as well as the report of the end, which
    // must be logged only once although the army stays empty.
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
    // The middle row settles the tie: x = 0 counts as the right side, so only the soldier left of
    // the centre gets the upgrade.
    const Case cases[] = {{-1.5f, "----------升级", true}, {0, "------------降级", false}, {1.5f, "------------降级", false}};
    for (const Case& c : cases) {
        for (auto& r : army->childList)
            if (r) DestroyImmediate(r.get());
        army->childList.clear();
        // The previous row left the pair used and its collider off. Both must be restored, or this
        // row would never trigger.
        door->isFirst = true;
        door->GetComponent<Collider>()->set_enabled(true);
        // The walk below stops at the first trigger line, so one left from the previous row would
        // end it before it began.
        log->lines.clear();
        Add(CharacterType::MeleeSoldier, 2, {0, 0, 0});
        army->transform()->set_position({c.x, 0, 0});
        StepFrames(1);
        // At most 40 steps of 0.2 make 8 units, enough to pass the door at z = 5, and the limit
        // ends the walk if nothing triggers. Each step is shorter than the trigger's depth of 0.5,
        // so the soldier cannot jump across it.
        for (int i = 0; i < 40 && !Logged("Trigger==>"); ++i) {
            army->transform()->Translate(Vector3(0, 0, 0.2f), true);
            StepFrames(1);
        }
        EXPECT_TRUE(Logged("Trigger==>MeleeSoldier_2(Clone)")) << c.x;
        EXPECT_TRUE(Logged(c.log)) << c.x;
        EXPECT_FALSE(door->isFirst);
        EXPECT_FALSE(door->GetComponent<Collider>()->enabled()) << "the pair closes behind the first soldier";
        Transform* swell = c.leftSwells ? left : right;
        // Half of the 0.2 s swell, where the scale is well above 1. The next 0.15 s bring the time
        // to 0.25 s, past its end.
        StepSeconds(0.1);
        EXPECT_GT(swell->localScale().y, 1.2f) << c.x;
        StepSeconds(0.15);
        EXPECT_EQ(swell->localScale(), Vector3(1, 1, 1)) << "back after 0.2 s";
        // The side that was not picked must stay at its normal size.
        EXPECT_EQ((c.leftSwells ? right : left)->localScale(), Vector3(1, 1, 1));
    }
}

}  // namespace
