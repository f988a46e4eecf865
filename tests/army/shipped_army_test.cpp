// The army as every shipped runner level holds it, under the real game manager.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "tools/Game.h"
#include "tools/StartScene.h"
#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "flow/GameManager.h"
#include "ui/LevelPanels.h"
#include "platform/data/Resources.h"
#include "platform/data/Settings.h"
#include "platform/physics/Physics.h"

using namespace engine;
using Scripts::TamskGameKit::Tools::LevelUpdater;

namespace {

class ShippedArmyTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        tools::RegisterAllTypes();
    }
    // Loads the start scene with the given level row selected and runs three frames before handing
    // back the army. The level has to be stored before the load. A failed load is reported by
    // EXPECT_NE, which does not end the helper, so callers still check the returned pointer
    // themselves.
    ModelParent* Launch(int level) {
        Settings::SetInt("CurrentLevel", level);
        EXPECT_NE(tools::LoadStartScene(*world), nullptr) << Resources::lastError();
        StepFrames(3);
        return ModelParent::Instance.get();
    }
};

TEST_F(ShippedArmyTest, EveryLevelListsExactlyTheSoldiersUnderItsArmyAndShowsTheirTotal) {
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE("level row " + std::to_string(level));
        ModelParent* army = Launch(level);
        ASSERT_NE(army, nullptr);
        EXPECT_EQ(army->gameObject()->name(), "Army");
        std::vector<GameObject*> under;
        for (Transform* c : army->transform()->children()) under.push_back(c->gameObject());
        // Fatal on purpose: the loop below indexes childList by each child's position, so a
        // shorter list would be read past its end.
        ASSERT_EQ(army->childList.size(), under.size());
        int total = 0;
        for (size_t i = 0; i < under.size(); ++i) {
            EXPECT_EQ(army->childList[i].get(), under[i]);
            EXPECT_TRUE(under[i]->CompareTag("Player"));
            EXPECT_TRUE(under[i]->GetComponent<ModelChild>()->isOnQuene);
            EXPECT_GE(army->targetGroup->FindMember(under[i]->transform()), 0);
            // The label shows summed levels, not a head count: soldiers of levels 1, 1 and 2 must
            // read "4".
            total += under[i]->GetComponent<LevelUpdater>()->level;
        }
        EXPECT_GE(under.size(), 2u);
        EXPECT_EQ(army->levelHUD->levelText->text, std::to_string(total));
        EXPECT_TRUE(army->sceneParent);
        // Strays wait ahead on the road, none touching another.
        std::vector<ModelChild*> strays;
        for (ModelChild* c : world->FindObjectsOfType<ModelChild>())
            if (!c->isOnQuene) strays.push_back(c);
        EXPECT_GE(strays.size(), 3u);
        for (size_t i = 0; i < strays.size(); ++i) {
            EXPECT_GT(strays[i]->transform()->position().z, army->transform()->position().z + 3.0f);
            // Starting at i + 1 compares each pair once and never a stray with itself, whose
            // distance of 0 would fail.
            for (size_t j = i + 1; j < strays.size(); ++j)
                EXPECT_GT(Vector3::Distance(strays[i]->transform()->position(), strays[j]->transform()->position()), 1.2f);
        }
        // The next pass loads the start scene into this same world, so this level is cleared away
        // first and given a frame to go.
        world->DestroyAll();
        StepFrames(1);
    }
}

TEST_F(ShippedArmyTest, LosingEverySoldierReportsTheFailureOnceTwoSecondsLater) {
    ModelParent* army = Launch(0);
    ASSERT_NE(army, nullptr);
    GameManager* gm = GameManager::Instance();
    auto failed = [] {
        auto* p = Scripts::TamskGameKit::UI::Panel::FailurePanel::Instance();
        return p && p->gameObject()->activeInHierarchy();
    };
    // Collected before the killing starts, because a dead soldier leaves the army's transform and
    // would change the child list during the walk.
    std::vector<ModelChild*> soldiers;
    for (Transform* c : army->transform()->children()) soldiers.push_back(c->GetComponent<ModelChild>());
    for (ModelChild* s : soldiers) s->healthObject->Seckill();
    EXPECT_EQ(army->transform()->childCount(), 0);
    // The two checks bracket the delay: nothing at 1.9 s, the panel at 2.1 s.
    StepSeconds(1.9);
    EXPECT_FALSE(failed());
    EXPECT_FALSE(gm->isAccountSettled());
    StepSeconds(0.2);
    EXPECT_TRUE(failed());
    EXPECT_TRUE(gm->isAccountSettled());
    // By now 5.1 s have passed, enough for a repeating call to log the end of the game a second
    // time.
    StepSeconds(3.0);
    EXPECT_FALSE(army->IsInvoking("ShowFailPanel"));
    EXPECT_EQ(LoggedCount("-----------------------游戏结束-----------------------"), 1u);
}

}  // namespace
