// A whole run through the three fights of a runner level: the battle point, the wall and the boss.
#include <gtest/gtest.h>

#include "FightFixture.h"
#include "path/PlayerMoveControl.h"
#include "path/PlayerWayLineMove.h"
#include "path/WayPoint.h"
#include "ui/LevelPanels.h"

using namespace engine;
using testing_support::FightTest;
using Scripts::TamskGameKit::Tools::HealthStatu;

namespace {

class FightRunTest : public FightTest {
protected:
    // Lays out the whole run along z. The army stops at 10, 22 and 34, and the enemies at 15, the
    // wall at 26 and the boss at 39 stand four or five units beyond. The army hangs under the
    // steering object, which hangs under the runner, so movement along the line and steering both
    // carry it.
    void Build() {
        auto* lineGo = GameObject::Create("WayLine", level);
        line = lineGo->AddComponent<WayLineControl>();
        const std::pair<float, ArriveState> points[] = {
            {0, ArriveState::Motion}, {10, ArriveState::Attack}, {22, ArriveState::Wall}, {34, ArriveState::Stop}};
        for (auto [z, state] : points) {
            auto* p = GameObject::Create("Point", lineGo->transform());
            p->transform()->set_position({0, 0, z});
            auto* wp = p->AddComponent<WayPoint>();
            wp->arriveState = state;
            line->wayPointList.push_back(wp);
        }
        auto* runnerGo = GameObject::Create("Runner", level);
        runner = runnerGo->AddComponent<PlayerWayLineMove>();
        runner->moveSpeed = 8;
        runner->currentWayLine = line;
        runner->modelParent = army;
        auto* steer = GameObject::Create("Steering", runnerGo->transform());
        runner->playerMoveControl = steer->AddComponent<PlayerMoveControl>();
        armyObject->transform()->SetParent(steer->transform(), false);
        // Spreads the four soldiers one unit apart and centred on the line: x is -1.5, -0.5, 0.5
        // and 1.5.
        for (int i = 0; i < 4; ++i)
            soldiers.push_back(Soldier("S" + std::to_string(i), CharacterType::MeleeSoldier, 40, 3,
                                       {i * 1.0f - 1.5f, 0, 0}));
        Foe("E0", CharacterType::MeleeEnemy, 6, 1, {-1, 0, 15});
        Foe("E1", CharacterType::MeleeEnemy, 6, 1, {1, 0, 15});
        GameObject* wallGo = Instantiate(Resources::Load<Template>("Pieces/Wall"), Vector3(0, 0, 26),
                                         Quaternion::identity(), level);
        army->wall = wallGo->GetComponent<Enemy>();
        // Foe also appends what it makes to meleeEnemyList, so the pop_back has to follow directly
        // while the boss is still the last entry.
        boss = Foe("Boss", CharacterType::MeleeEnemy, 30, 1, {0, 0, 39}, 5, "Boss", "Boss");
        army->meleeEnemyList.pop_back();  // the boss is not one of the battle point's enemies
        army->boss = boss;
        StepFrames(2);
    }
    WayLineControl* line = nullptr;
    PlayerWayLineMove* runner = nullptr;
    std::vector<ModelChild*> soldiers;
    Enemy* boss = nullptr;
};

TEST_F(FightRunTest, TheArmyWinsEachFightMovesOnOnceAndStandsAfterTheBoss) {
    Build();
    GameObject* panelGo = Instantiate(Resources::Load<Template>("UI/GamePanel"));
    auto* gamePanel = panelGo->GetComponent<Scripts::TamskGameKit::UI::Panel::GamePanel>();
    auto* bar = gamePanel->hpBar.get();
    auto* bossBar = gamePanel->bossBar.get();
    // Both bars are dereferenced from here on, so a panel without them must end the test.
    ASSERT_TRUE(bar && bossBar);
    EXPECT_FALSE(bossBar->gameObject()->activeSelf()) << "no boss bar before the boss fights";
    runner->startMove();
    // At speed 8 the ten units to the battle point take 1.25 s, so after 2 s the fight has begun.
    StepSeconds(2.0);
    EXPECT_EQ(LoggedCount("---------------开始混战"), 1u);
    EXPECT_FALSE(runner->playerMoveControl->enabled()) << "no steering in a fight";
    // The battle point: both enemies fall, each soldier sees it and the army walks on to the wall once.
    for (int i = 0; i < 900 && !Logged("-----------------攻击城墙-----------------"); ++i) StepFrames(1);
    // At the wall the list holds the wall's own object and nothing else. The size is tested first
    // so that an empty list is never indexed.
    ASSERT_TRUE(army->meleeEnemyList.size() == 1 && army->meleeEnemyList[0].get() == army->wall->gameObject());
    // One line from each of the four soldiers.
    EXPECT_EQ(LoggedCount("-------------------没有敌人了"), 4u);
    StepSeconds(0.5);
    EXPECT_EQ(LoggedCount("-----------------攻击城墙-----------------"), 1u) << "several soldiers, one arrival";
    EXPECT_NEAR(runner->transform()->position().z, 22.0f, 1e-3f);
    EXPECT_TRUE(bar->gameObject()->activeSelf()) << "the army at the wall shows its bar";
    EXPECT_FALSE(bossBar->gameObject()->activeSelf()) << "never both bars at once";

    // A straggler's late move on does not walk the army out of the wall fight.
    AttackerOf(soldiers[0])->ContinueMove();
    // Half a second of walking at speed 8 would cover four units, far more than the tolerance, so
    // a wrongly resumed walk cannot go unnoticed.
    StepSeconds(0.5);
    EXPECT_NEAR(runner->transform()->position().z, 22.0f, 1e-3f);
    EXPECT_FALSE(runner->playerMoveControl->enabled());

    // The frame count is only an upper limit, 30 s at 60 frames a second. The loop ends as soon as
    // the arrival at the boss is logged, and the checks after it fail if that never happened.
    for (int i = 0; i < 1800 && !Logged("-----------------攻击Boss-----------------"); ++i) StepFrames(1);
    EXPECT_EQ(HealthOf(army->wall.get())->healthStatu, HealthStatu::Dead);
    EXPECT_TRUE(army->wall->brokenRoot->activeSelf());
    EXPECT_EQ(bar->text->text, "0");
    StepSeconds(0.6);
    EXPECT_FALSE(bar->gameObject()->activeSelf()) << "the bar fades out with the wall";
    // The boss's bar shows its own hit points once it is hit, and goes down with them.
    for (int i = 0; i < 1800 && HealthOf(boss)->hp == HealthOf(boss)->maxHp; ++i) StepFrames(1);
    // The wait above can also end by running out of frames. This tells a real hit from a timeout,
    // 30 being the boss's full hit points from Build.
    ASSERT_LT(HealthOf(boss)->hp, 30);
    EXPECT_TRUE(bossBar->gameObject()->activeSelf());
    EXPECT_FALSE(bar->gameObject()->activeSelf()) << "never both bars at once";
    // Compared with the live value, since how much the boss has lost by this frame depends on how
    // many blows landed together.
    EXPECT_EQ(bossBar->text->text, std::to_string(HealthOf(boss)->hp));
    for (int i = 0; i < 1800 && HealthOf(boss)->hp > 0; ++i) StepFrames(1);
    ASSERT_EQ(HealthOf(boss)->healthStatu, HealthStatu::Dead);
    EXPECT_EQ(bossBar->text->text, "0");
    StepSeconds(0.6);
    EXPECT_FALSE(bossBar->gameObject()->activeSelf()) << "the boss bar fades out with the boss";
    // The win is still only scheduled at this point, a little over half a second after the boss
    // fell.
    EXPECT_TRUE(army->IsInvoking("ShowWinPanel"));
    // Remembered so that the exact comparison three seconds later shows any step, however small.
    const Vector3 at = runner->transform()->position();
    StepSeconds(3.0);
    EXPECT_EQ(LoggedCount("-----------------攻击Boss-----------------"), 1u);
    EXPECT_EQ(runner->transform()->position(), at) << "the army stands after the boss";
    for (ModelChild* s : soldiers) EXPECT_EQ(AnimOf(s)->currentStateName(), "Idle");
    EXPECT_FALSE(army->isEnd) << "no failure";
}

}  // namespace
