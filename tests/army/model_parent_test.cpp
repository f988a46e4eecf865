/*
 * Checks the army's bookkeeping by calling its methods directly on small hand-built lists: the
 * total and its peak, the enemy total, the partner search and the end-of-level calls. The total is
 * stored during the call, but the display counts towards it over several frames and goes inactive
 * only once a fade has finished. Stored values are therefore read straight after a call, and
 * displayed ones after stepping. The second fixture drives the display itself, covering how it
 * follows the army, counts, fades and goes away with its target.
 */
#include <gtest/gtest.h>

#include "army/ArmyFixture.h"
#include "platform/tween/Tween.h"
#include "ui/VictoryStars.h"

using namespace engine;

namespace {

class ArmyTotalsTest : public testing_support::ArmyTest {
protected:
    CanvasGroup* Group() const { return hud->cg.get(); }
    // Needs both conditions: a fade in progress lowers alpha while the object is still active, and
    // a finished one leaves the object inactive.
    bool HudShown() const { return Group()->gameObject()->activeSelf() && Group()->alpha() > 0.99f; }
};

TEST_F(ArmyTotalsTest, TotalCountsLevelsOfLivingSoldiersToTheNewValue) {
    ModelChild* a = Member("MeleeSoldier1", {-2, 0, 0});
    Member("MeleeSoldier2", {0, 0, 0});
    Member("RangedSoldier2", {2, 0, 0});
    // Deliberately differs from the real sum, 1 + 2 + 2 = 5, so that UpdateLevel has a distance to
    // count over.
    army->currentlevel = 1;
    StepFrames(1);
    EXPECT_EQ(HudText(), "1");  // the first frame writes the level data's value
    std::vector<std::string> shown;
    army->UpdateLevel();
    EXPECT_EQ(army->currentlevel, 5);
    for (int i = 0; i < 8; ++i) {
        StepFrames(1);
        // Stores a text only when it changes, so frames without a new number do not break the
        // strictly rising check below.
        if (shown.empty() || shown.back() != HudText()) shown.push_back(HudText());
    }
    EXPECT_EQ(shown.back(), "5");
    EXPECT_GE(shown.size(), 2u);  // counted up, not jumped
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_LT(std::stoi(shown[i - 1]), std::stoi(shown[i]));
    // A dead soldier still listed is left out.
    a->healthObject->healthStatu = Scripts::TamskGameKit::Tools::HealthStatu::Dead;
    army->UpdateLevel();
    EXPECT_EQ(army->currentlevel, 4);
}

// The victory's stars weigh what is left against the biggest total: a merge keeps the total, a
// fallen soldier lowers it, and the biggest stays.
TEST_F(ArmyTotalsTest, TheBiggestTotalSurvivesMergesAndLosses) {
    Member("MeleeSoldier1", {0, 0, 0});
    Member("RangedSoldier2", {3, 0, 0});
    StepFrames(1);
    EXPECT_EQ(army->peakLevel, 3) << "the starting army";
    Stray("MeleeSoldier1", {0.35f, 0, 0.35f});
    StepSeconds(1.5);
    // Compared in sorted order, since this test is about totals and not about who joined first.
    ASSERT_EQ(ListedSorted(), (std::vector<std::string>{"MeleeSoldier 2", "RangedSoldier 2"}));
    // The recruit adds 1 to the starting 3, and merging two level-1 soldiers into one of level 2
    // keeps the sum at 4.
    EXPECT_EQ(army->currentlevel, 4);
    EXPECT_EQ(army->peakLevel, 4);
    EXPECT_EQ(Scripts::TamskGameKit::UI::StarsForKeptShare(army->currentlevel, army->peakLevel), 3);
    army->UpdateTotalLevel(-2);  // the merged soldier falls
    EXPECT_EQ(army->peakLevel, 4);
    // 2 of 4 left gives two stars; the next loss leaves 1 of 4 and gives one.
    EXPECT_EQ(Scripts::TamskGameKit::UI::StarsForKeptShare(army->currentlevel, army->peakLevel), 2);
    army->UpdateTotalLevel(-1);
    EXPECT_EQ(Scripts::TamskGameKit::UI::StarsForKeptShare(army->currentlevel, army->peakLevel), 1);
}

TEST_F(ArmyTotalsTest, EmptyArmyFadesOutAndARisingTotalShowsAgain) {
    army->UpdateLevel();
    EXPECT_EQ(army->currentlevel, 0);
    StepSeconds(0.6);
    EXPECT_FALSE(Group()->gameObject()->activeSelf());
    // After a fade (a downgrade door, say) the new total is shown again.
    Member("MeleeSoldier2", {0, 0, 0});
    army->UpdateLevel();
    // Visible again within the call itself; only the number needs further frames to catch up.
    EXPECT_TRUE(HudShown());
    StepSeconds(0.2);
    EXPECT_EQ(HudText(), "2");
    EXPECT_TRUE(HudShown());
}

TEST_F(ArmyTotalsTest, ShiftOfTheTotalFadesAtZeroAndKeepsTheValue) {
    army->currentlevel = 2;
    army->UpdateTotalLevel(-2);
    // A shift that would reach zero fades the display but leaves the stored total at 2, whereas
    // UpdateLevel on an empty list does store 0. A faded display therefore does not imply a total
    // of 0.
    EXPECT_EQ(army->currentlevel, 2);
    StepSeconds(0.6);
    EXPECT_FALSE(Group()->gameObject()->activeSelf());
    army->currentlevel = 4;
    army->UpdateTotalLevel(-1);
    EXPECT_EQ(army->currentlevel, 3);
    EXPECT_TRUE(HudShown());
}

TEST_F(ArmyTotalsTest, EnemyTotalFallsAndFadesAtZeroOrBelow) {
    GameObject* ehudObj = Instantiate(Resources::Load<Template>("Pieces/ArmyTotal"), level->transform());
    LevelHUD* ehud = ehudObj->GetComponent<LevelHUD>();
    // This display is given no target to follow, and a static one does not go away for lack of it.
    ehud->isStaticObj = true;
    army->enemyHUD = ehud;
    // A bare object with a kind and a level is all that the enemy total needs.
    auto enemy = [&](int lv) {
        GameObject* e = GameObject::Create("Enemy", level->transform());
        auto* u = e->AddComponent<LevelUpdater>();
        u->type = CharacterType::MeleeEnemy;
        u->level = lv;
        return e;
    };
    struct Case {
        std::vector<int> levels;
        std::vector<int> deaths;
        std::vector<int> after;
    } cases[] = {
        {{2, 4}, {2, 4}, {4, 0}},
        {{3, 3}, {3, 3}, {3, 0}},
        {{2, 2}, {3, 3}, {1, 0}},  // a unit reported that was never counted does not drive it negative
    };
    for (const Case& c : cases) {
        army->meleeEnemyList.clear();
        for (int lv : c.levels) army->meleeEnemyList.emplace_back(enemy(lv));
        army->InitEnemyHUDValue();
        for (size_t i = 0; i < c.deaths.size(); ++i) {
            army->ReportEnemyDead(c.deaths[i]);
            EXPECT_EQ(army->currentEnemyHUDValue, c.after[i]);
        }
        StepSeconds(0.6);
        EXPECT_FALSE(ehud->cg->gameObject()->activeSelf());
        // Undoes the fade; otherwise the next row would find the display already inactive and pass
        // without fading.
        ehud->cg->gameObject()->SetActive(true);
        ehud->cg->set_alpha(1);
    }
}

TEST_F(ArmyTotalsTest, PartnerSearchTakesTheFirstEqualLivingEntry) {
    ModelChild* a = Member("MeleeSoldier1", {0, 0, 0});
    ModelChild* b = Member("MeleeSoldier1", {1, 0, 0}, "Elite");
    ModelChild* c = Member("MeleeSoldier1", {2, 0, 0});
    // No frame has been stepped yet, so the soldier's own reference may still be unset and the
    // component is looked up instead.
    auto* probe = b->m_levelUpdater.get() ? b->m_levelUpdater.get() : b->GetComponent<LevelUpdater>();
    EXPECT_EQ(army->FindSameTypeInChildList(probe, ""), a->GetComponent<LevelUpdater>());
    // The variant comes from the argument, not from the probe, so one probe can find either
    // soldier. The search does not skip the probe itself: here it returns b.
    EXPECT_EQ(army->FindSameTypeInChildList(probe, "Elite"), b->GetComponent<LevelUpdater>());
    a->GetComponent<Scripts::TamskGameKit::Tools::HealthObject>()->healthStatu =
        Scripts::TamskGameKit::Tools::HealthStatu::Dead;
    EXPECT_EQ(army->FindSameTypeInChildList(probe, ""), c->GetComponent<LevelUpdater>());
    DestroyImmediate(c->gameObject());
    // With a dead and c destroyed, only b is left, and its variant differs. The destroyed entry is
    // passed over.
    EXPECT_EQ(army->FindSameTypeInChildList(probe, ""), nullptr);
}

TEST_F(ArmyTotalsTest, FreshTopLevelSoldierJoinsWithoutMerging) {
    Member("MeleeSoldier3", {0, 0, 0});
    GameObject* fresh = Make("MeleeSoldier3", armyObj->transform(), "");
    // An equal level-3 soldier is already listed, yet the fresh one is simply added, because there
    // is no higher level to merge into.
    army->MergeModel(fresh->GetComponent<LevelUpdater>());
    EXPECT_EQ(Listed(), (std::vector<std::string>{"MeleeSoldier 3", "MeleeSoldier 3"}));
    EXPECT_TRUE(fresh->GetComponent<ModelChild>()->anim->GetBool("StartRun"));
}

TEST_F(ArmyTotalsTest, WinIsReportedAfterTheDelayAndAnEmptyArmyEndsTheLevel) {
    army->ShowWinPanel(2.0f);
    // The win waits 2 seconds and this test steps only three frames, so the pending call is what
    // can be checked.
    EXPECT_TRUE(army->IsInvoking("ShowWinPanel"));
    // No soldier under the army object: the end is logged once and the failure scheduled.
    StepFrames(3);
    EXPECT_EQ(LoggedCount("-----------------------游戏结束-----------------------"), 1u);
    EXPECT_TRUE(army->IsInvoking("ShowFailPanel"));
}

TEST_F(ArmyTotalsTest, EffectLivesForItsDelay) {
    auto* pm = ParticleManager::Instance.get();
    ASSERT_NE(pm, nullptr);
    // Faces backwards, so the direction check cannot pass on an unrotated effect.
    Ref<GameObject> fx = pm->PlayCustomeEffect({1, 2, 3}, {0, 0, -1}, pm->mergeEffect, 2.0f);
    ASSERT_TRUE(fx);
    EXPECT_NEAR(Vector3::Dot(fx->transform()->forward(), {0, 0, -1}), 1.0f, 1e-4f);
    StepSeconds(1.9);
    EXPECT_TRUE(fx);
    StepSeconds(0.2);
    EXPECT_FALSE(fx);
    // Without an effect to play, the call returns null instead of failing.
    EXPECT_EQ(pm->PlayCustomeEffect({}, {0, 0, 1}, nullptr), nullptr);
}

class LevelHUDTest : public testing_support::ArmyTest {};

TEST_F(LevelHUDTest, FollowsTheArmyAndRisesWithItsSize) {
    StepFrames(1);
    Transform* image = hud->playerImage.get();
    const float y0 = hud->orginY;
    struct Case {
        int soldiers;
        float height;
    } cases[] = {{1, y0}, {5, y0 + 1.2f}};
    for (const Case& c : cases) {
        army->childList.clear();
        // The army object stands in for every soldier, because the height depends only on the
        // length of the list.
        for (int i = 0; i < c.soldiers; ++i) army->childList.emplace_back(armyObj);
        armyObj->transform()->set_position({1.5f, 0, 7});
        world->Step(0.5f);  // a factor of 1.5, clamped: exactly at the target height
        EXPECT_NEAR(image->position().y, c.height, 1e-4f);
        EXPECT_NEAR(image->position().x, 1.5f, 1e-4f);
        EXPECT_NEAR(image->position().z, 7.0f, 1e-4f);
    }
    army->childList.clear();
    army->childList.emplace_back(armyObj);
    const float before = image->position().y;
    StepFrames(1);  // 1/60 s: a twentieth of the way
    // The factor is 3 times the step: 3 * 0.5 = 1.5 above, 3 / 60 = 0.05 here. From y0 + 1.2 one
    // frame lowers the display by 0.06.
    EXPECT_NEAR(image->position().y, before + (y0 - before) * 0.05f, 1e-3f);
}

TEST_F(LevelHUDTest, CountsEitherWayInWholeNumbers) {
    for (auto [from, to] : {std::pair{3.0f, 7.0f}, std::pair{7.0f, 3.0f}}) {
        hud->UpdateLevelText(from, to);
        std::vector<std::string> shown;
        for (int i = 0; i < 10; ++i) {
            StepFrames(1);
            shown.push_back(HudText());
        }
        EXPECT_EQ(shown.back(), std::to_string((int)to));
        for (auto& s : shown) EXPECT_EQ(s.find('.'), std::string::npos);
        // Index 5 is the text after the sixth frame, which is 6/60 = 0.1 s.
        EXPECT_EQ(shown[5], shown.back());  // done after 0.1 s
    }
}

TEST_F(LevelHUDTest, GoesWithItsTargetUnlessStatic) {
    GameObject* other = Instantiate(Resources::Load<Template>("Pieces/ArmyTotal"), level->transform());
    other->GetComponent<LevelHUD>()->isStaticObj = true;
    other->GetComponent<LevelHUD>()->moveTaget = armyObj->transform();
    Ref<GameObject> dyn = hudObj, stat = other;
    // Both displays follow the army object, so its loss reaches both, and only the static flag
    // separates the outcomes.
    Destroy(armyObj);
    StepFrames(2);
    EXPECT_FALSE(dyn);
    EXPECT_TRUE(stat);
}

TEST_F(LevelHUDTest, TextAfterAFadeChangesWhileHidden) {
    hud->Fadeout();
    StepSeconds(0.55);
    EXPECT_FALSE(hud->cg->gameObject()->activeSelf());
    // Changing the text does not bring a faded display back; the army's own total methods do that
    // when the total is above zero.
    hud->UpdateLevelText(1, 4);
    StepSeconds(0.2);
    EXPECT_EQ(HudText(), "4");
    EXPECT_FALSE(hud->cg->gameObject()->activeSelf());
}

}  // namespace
