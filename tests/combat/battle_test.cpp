// The battle: pairing, approach walks, strikes from the attack animations, retargeting and the end of a fight.
#include <gtest/gtest.h>

#include "FightFixture.h"
#include "platform/core/Debug.h"

using namespace engine;
using testing_support::FightTest;

namespace {

// The tests place units with the base fixture's Soldier and Foe, start a fight through the army or
// through one component, and step time by a chosen number of frames or seconds. The two numbers
// before the position are hit points and attack strength, so an attack of 0 lets a test watch
// pairing without deaths breaking the pairs.
class BattleTest : public FightTest {
protected:
    // Where each unit's approach is heading: the unit nearest to it after `seconds`.
    void WalkFor(double seconds) { StepSeconds(seconds); }
    // Straight-line distance between the two units' origins, height included. It does not subtract
    // the size of either body, so limits such as 1.5 are measured from centre to centre.
    static float DistanceBetween(Component* a, Component* b) {
        return Vector3::Distance(a->transform()->position(), b->transform()->position());
    }
};

// Soldiers stand at x 0, 2, 4 and enemies at x -1, 1, 3, 5, 7, eight units ahead. Each soldier is
// equally far from two enemies: soldier 1 at x 2 is about 8.06 from both enemy 1 and enemy 2.
// Distance therefore cannot settle the pairs, and the expected result is pairing by list position.
TEST_F(BattleTest, MoreMeleeEnemiesThanSoldiers_SoldiersTakeThemInOrderAndTheRestComeToTheirNearest) {
    std::vector<ModelChild*> s;
    std::vector<Enemy*> e;
    for (int i = 0; i < 3; ++i) s.push_back(Soldier("S" + std::to_string(i), CharacterType::MeleeSoldier, 50, 0, {i * 2.0f, 0, 0}));
    for (int i = 0; i < 5; ++i) e.push_back(Foe("E" + std::to_string(i), CharacterType::MeleeEnemy, 50, 0, {i * 2.0f - 1.0f, 0, 8}));
    StepFrames(2);
    army->MatchMeleeChildAndEnemy();
    army->MatchRangedSoldierChildAndEnemy();
    ASSERT_EQ(army->meleeSoldierList.size(), 3u);
    StepSeconds(4.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(DistanceBetween(s[i], e[i]), 1.5f) << "soldier " << i << " walked to enemy " << i;
        EXPECT_EQ(AttackerOf(e[i])->target.get(), HealthOf(s[i])) << "enemy " << i << " answered its soldier";
    }
    EXPECT_EQ(AttackerOf(s[0])->target.get(), HealthOf(e[0]));
    EXPECT_EQ(AttackerOf(s[1])->target.get(), HealthOf(e[1]));
    // Enemies 3 and 4 came to their nearest soldier (soldier 2), which answers the last one to arrive.
    for (int i = 3; i < 5; ++i) {
        // Both spare enemies are nearest to soldier 2 at x 4, at about 8.06 and 8.54 units. The
        // limit is wider than the 1.5 for a pair because up to three enemies gather around this
        // one soldier.
        EXPECT_LE(DistanceBetween(e[i], s[2]), 2.5f) << i;
        EXPECT_EQ(AttackerOf(e[i])->target.get(), HealthOf(s[2])) << i;
    }
    // The order of arrival is not fixed by this test, so enemy 2, 3 or 4 is accepted as the
    // soldier's final target.
    HealthObject* third = AttackerOf(s[2])->target.get();
    EXPECT_TRUE(third == HealthOf(e[2]) || third == HealthOf(e[3]) || third == HealthOf(e[4]));
    EXPECT_EQ(AnimOf(s[0])->currentStateName(), "Attack");
    EXPECT_EQ(AnimOf(e[4])->currentStateName(), "Attack");
}

// Soldiers 0 and 1 are paired with the two enemies, and soldiers 2 to 4 are left over. The test
// first measures how a pair shares the gap while both sides walk, then who is fighting whom once
// everyone has arrived.
TEST_F(BattleTest, MoreSoldiersThanEnemies_PairsMeetHalfWayAndNewcomersTakeTheEnemyOver) {
    std::vector<ModelChild*> s;
    for (int i = 0; i < 5; ++i) s.push_back(Soldier("S" + std::to_string(i), CharacterType::MeleeSoldier, 50, 0, {i * 1.0f - 2.0f, 0, 0}));
    Enemy* e0 = Foe("E0", CharacterType::MeleeEnemy, 50, 0, {-1, 0, 10});
    Enemy* e1 = Foe("E1", CharacterType::MeleeEnemy, 50, 0, {1, 0, 10});
    StepFrames(2);
    // The start points are taken before matching, because matching sets the units walking and the
    // distances covered are measured from here.
    const Vector3 s0Start = s[0]->transform()->position(), e0Start = e0->transform()->position();
    army->MatchMeleeChildAndEnemy();
    // Ten frames are few enough that the pair is still approaching. Measured after the meeting,
    // the ratio of the two ways would no longer show the walking rates alone.
    StepFrames(10);
    // Soldier 0 runs at rate 3 toward enemy 0, which comes at rate 1: the soldier covers about three times as much.
    const float soldierWay = Vector3::Distance(s[0]->transform()->position(), s0Start);
    const float enemyWay = Vector3::Distance(e0->transform()->position(), e0Start);
    EXPECT_GT(soldierWay, 2.5f * enemyWay);
    EXPECT_LT(soldierWay, 3.5f * enemyWay);
    StepSeconds(4.0);
    EXPECT_EQ(AttackerOf(s[0])->target.get(), HealthOf(e0));
    EXPECT_EQ(AttackerOf(s[1])->target.get(), HealthOf(e1));
    // Which enemy a spare soldier picks is left open; it must merely have one.
    for (int i = 2; i < 5; ++i) EXPECT_NE(AttackerOf(s[i])->target.get(), nullptr) << i;
    // The enemies switched to the newcomers that reached them last.
    for (Enemy* e : {e0, e1}) {
        HealthObject* t = AttackerOf(e)->target.get();
        ASSERT_NE(t, nullptr);
        // The conditional picks the soldier each enemy was first paired with: soldier 0 for E0,
        // soldier 1 for E1. Still aiming at that one would mean the enemy never turned to a
        // newcomer.
        EXPECT_NE(t, HealthOf(e == e0 ? s[0] : s[1])) << e->gameObject()->name();
    }
}

// NearRanged is 3 units from the archer and about 6.7 from the melee soldier, so choosing the
// melee soldier shows that kind outranks distance. The archer has just one listed enemy left to
// choose, since the melee list is emptied before matching.
TEST_F(BattleTest, RangedUnitsOnlyShootFromWhereTheyStandAtTheirNearestMeleeFirst) {
    ModelChild* archer = Soldier("Archer", CharacterType::RangedSoldier, 50, 1, {0, 0, 0});
    ModelChild* melee = Soldier("Melee", CharacterType::MeleeSoldier, 50, 1, {6, 0, 0});
    Enemy* nearRanged = Foe("NearRanged", CharacterType::RangedEnemy, 50, 1, {0, 0, 3});
    Enemy* farMelee = Foe("FarMelee", CharacterType::MeleeEnemy, 50, 1, {0, 0, 12});
    (void)melee;
    StepFrames(2);
    // FarMelee stays in the scene but is no longer listed, so matching cannot hand it out. Its
    // untouched 50 hit points at the end confirm that nobody aimed at it.
    army->meleeEnemyList.clear();  // ranged units only on the enemy side
    army->MatchMeleeChildAndEnemy();
    army->MatchRangedSoldierChildAndEnemy();
    EXPECT_EQ(AttackerOf(archer)->target.get(), HealthOf(nearRanged));
    EXPECT_EQ(AttackerOf(nearRanged)->target.get(), HealthOf(melee)) << "a melee soldier is chosen over a nearer archer";
    const Vector3 at = archer->transform()->position();
    StepSeconds(3.0);
    // The comparison is exact on purpose: even a tiny step toward the target within these three
    // seconds would fail it.
    EXPECT_EQ(archer->transform()->position(), at) << "ranged units do not walk";
    EXPECT_LT(HealthOf(nearRanged)->hp, 50) << "arrows landed";
    EXPECT_LT(HealthOf(melee)->hp, 50);
    EXPECT_EQ(HealthOf(farMelee)->hp, 50);
}

TEST_F(BattleTest, ApproachClosesAFixedShareOfTheGapEachFrame) {
    struct Case {
        float rate;
        // The frame counts fit a gap of 10 that shrinks by rate/60 per frame until it is at most
        // 1.5. At rate 3 each frame keeps 0.95 of the gap: 36 frames leave about 1.58 and 37 leave
        // about 1.499. At rate 1.5 each frame keeps 0.975, and 75 frames leave about 1.497. A
        // change to the frame step, the stopping distance or the starting gap moves these numbers.
        int arrivalFrame;
    } cases[] = {{1.5f, 75}, {3.0f, 37}};
    for (const Case& c : cases) {
        ModelChild* s = Soldier("Walker", CharacterType::MeleeSoldier, 50, 0, {0, 0, 0});
        // With "none" the enemy gets no animation controller, so it stands as a passive post and
        // does not disturb the walk being timed.
        Enemy* e = Foe("Post", CharacterType::MeleeEnemy, 50, 0, {0, 0, 10}, 1, "none");
        StepFrames(2);
        // The walk is started directly instead of through matching, so that the test can choose
        // the rate.
        army->StartCoroutine(army->MoveToTargertAttack(s->transform(), e->transform(), false, false, c.rate));
        // Receiving the target marks the arrival, so the loop counts frames until that happens.
        // The cap of 200 keeps a walk that never arrives from hanging the test; the count then
        // differs from the expected one and fails.
        int frames = 0;
        while (AttackerOf(s)->target.get() != HealthOf(e) && frames < 200) StepFrames(1), ++frames;
        EXPECT_EQ(frames, c.arrivalFrame) << c.rate;
        EXPECT_TRUE(Logged("---------------被攻击目标"));
        // The units are destroyed outright rather than killed, so the death handling that would
        // take them off the army's lists is not relied on. The lists are emptied by hand, and the
        // next row starts with its own pair alone.
        DestroyImmediate(s->gameObject());
        DestroyImmediate(e->gameObject());
        army->childList.clear();
        army->meleeEnemyList.clear();
    }
}

// The walk has to be long enough to last the whole test. At rate 0.3, by the same shrinking rule
// as in the approach test, 180 frames still leave about 12 of the 30 units, so the soldier is
// walking all the time that is observed.
TEST_F(BattleTest, NoStrikeLandsWhileAUnitWalks) {
    ModelChild* s = Soldier("Walker", CharacterType::MeleeSoldier, 50, 5, {0, 0, 0});
    Enemy* e = Foe("Target", CharacterType::MeleeEnemy, 50, 0, {0, 0, 30}, 1, "none");
    StepFrames(2);
    // The order matters: the attack is already running when the walk begins, so the walk has to
    // take over from it. Started the other way round, the test would not show that a running
    // attack is silenced.
    s->StartAttack(HealthOf(e));  // the attack runs, but the target is far away
    army->StartCoroutine(army->MoveToTargertAttack(s->transform(), e->transform(), false, false, 0.3f));
    StepSeconds(3.0);
    EXPECT_EQ(AnimOf(s)->currentStateName(), "Run");
    EXPECT_EQ(HealthOf(e)->hp, 50) << "no blow struck mid-walk";
}

// One call to MakeDamage has to do three things: notice that the target is dead, turn to the next
// enemy, and hit it. The archer's attack is 3, so the second enemy drops from 10 to 7 within that
// same call.
TEST_F(BattleTest, StrikeOnADeadTargetTurnsToTheNextAndHitsItAtOnce) {
    ModelChild* archer = Soldier("Archer", CharacterType::RangedSoldier, 50, 3, {0, 0, 0});
    Enemy* first = Foe("First", CharacterType::MeleeEnemy, 5, 0, {0, 0, 4}, 1, "none");
    Enemy* second = Foe("Second", CharacterType::MeleeEnemy, 10, 0, {2, 0, 6}, 1, "none");
    StepFrames(2);
    AttackerOf(archer)->target = HealthOf(first);
    HealthOf(first)->Seckill();
    // The strike is called directly instead of waiting for the attack animation, so no frame
    // passes between the first enemy's death and the checks.
    AttackerOf(archer)->MakeDamage();
    EXPECT_EQ(AttackerOf(archer)->target.get(), HealthOf(second));
    EXPECT_EQ(HealthOf(second)->hp, 7) << "the new target took the strike";
    // The second enemy stands at (2, 0, 6), so a soldier facing it has a forward x of about 0.32.
    // Facing the first enemy straight ahead would give 0.
    EXPECT_GT(archer->transform()->forward().x, 0.1f) << "turned toward the new target";
}

TEST_F(BattleTest, LastEnemyDown_EachSoldierHealsFacesForwardAndMovesOnOnce) {
    ModelChild* a = Soldier("A", CharacterType::MeleeSoldier, 20, 1, {0, 0, 0});
    ModelChild* b = Soldier("B", CharacterType::RangedSoldier, 20, 1, {1, 0, 0});
    Enemy* e = Foe("Last", CharacterType::MeleeEnemy, 1, 0, {0, 0, 1}, 1, "none");
    StepFrames(2);
    // Soldier A goes from 20 down to 5 hit points, so that healing has something to restore when
    // the fight ends.
    HealthOf(a)->TakeDamage(15);
    AttackerOf(a)->target = HealthOf(e);
    AttackerOf(b)->target = HealthOf(e);
    HealthOf(e)->Seckill();
    EXPECT_TRUE(army->CheckLastEnemy());
    // The end of the fight is handled per soldier, at its own next strike. Both must strike, and
    // the log line is expected twice, once for each.
    AttackerOf(a)->MakeDamage();
    AttackerOf(b)->MakeDamage();
    EXPECT_EQ(LoggedCount("-------------------没有敌人了"), 2u);
    EXPECT_EQ(HealthOf(a)->hp, 20) << "healed up to its maximum";
    EXPECT_TRUE(AnimOf(a)->GetBool("StartRun"));
    EXPECT_FALSE(AnimOf(a)->GetBool("Attack"));
    EXPECT_NEAR(a->transform()->forward().z, 1.0f, 1e-4f);
    // The move is scheduled but has not run yet: no time has been stepped since the strikes, so
    // the pending call can still be seen.
    EXPECT_TRUE(AttackerOf(a)->IsInvoking("ContinueMove"));
    EXPECT_TRUE(AttackerOf(b)->IsInvoking("ContinueMove"));
}

// The boss has 24 hit points and each soldier strikes for 4, so it takes six strikes, shared among
// three soldiers. The boss strikes for 1 against 30, which keeps all three standing to the end.
TEST_F(BattleTest, BossFight_SoldiersFaceTheBossAndStandStillWhenItFalls) {
    engine::Debug::isDebugBuild = true;  // the stop lines are diagnostics
    std::vector<ModelChild*> s;
    for (int i = 0; i < 3; ++i) s.push_back(Soldier("S" + std::to_string(i), CharacterType::MeleeSoldier, 30, 4, {i * 2.0f - 2.0f, 0, 0}));
    Enemy* boss = Foe("Boss", CharacterType::MeleeEnemy, 24, 1, {0, 0, 5}, 5, "Boss", "Boss");
    army->boss = boss;
    // The list is emptied so that the single entry found after AttackBoss proves that the call
    // itself lists the boss.
    army->meleeEnemyList.clear();
    StepFrames(2);
    army->AttackBoss();
    ASSERT_EQ(army->meleeEnemyList.size(), 1u);
    for (ModelChild* c : s) {
        EXPECT_TRUE(AttackerOf(c)->isAttackBoss);
        EXPECT_EQ(AttackerOf(c)->target.get(), HealthOf(boss));
        Vector3 toBoss = (boss->transform()->position() - c->transform()->position()).normalized();
        // Both vectors have length 1, so the dot product is the cosine of the angle between them.
        // Above 0.99 means facing within about 8 degrees.
        EXPECT_GT(Vector3::Dot(c->transform()->forward(), toBoss), 0.99f);
    }
    // Soldier 1 stands straight in front at 5 units, while the two at the sides are about 5.39
    // away.
    EXPECT_EQ(AttackerOf(boss)->target.get(), HealthOf(s[1])) << "the boss strikes its nearest soldier";
    // Stepping frame by frame stops on the very frame the boss falls, so the victory call can
    // still be seen waiting. The limit of 600 frames ends the loop if the boss never falls, and
    // the next check then fails.
    for (int i = 0; i < 600 && HealthOf(boss)->hp > 0; ++i) StepFrames(1);
    EXPECT_EQ(HealthOf(boss)->healthStatu, Scripts::TamskGameKit::Tools::HealthStatu::Dead);
    EXPECT_TRUE(army->IsInvoking("ShowWinPanel")) << "the victory follows 2 s after the fall";
    EXPECT_TRUE(army->meleeEnemyList.empty());
    // This gives each soldier time to reach its next strike, where it finds the fight over and
    // stops. It is still shorter than the 2 s wait for the victory.
    StepSeconds(1.5);
    for (ModelChild* c : s) {
        EXPECT_FALSE(AttackerOf(c)->IsInvoking("ContinueMove")) << "no move on after the boss";
        EXPECT_FALSE(AnimOf(c)->GetBool("StartRun"));
        EXPECT_EQ(AnimOf(c)->currentStateName(), "Idle");
    }
    EXPECT_EQ(LoggedCount(" 准备停止攻击."), 3u);
}

// The army has no soldiers, so AttackBoss must cope with finding nobody: the boss gets no target
// and stays idle.
TEST_F(BattleTest, BossWithoutASoldierLeftStartsNothing) {
    Enemy* boss = Foe("Boss", CharacterType::MeleeEnemy, 24, 1, {0, 0, 5}, 5, "Boss", "Boss");
    army->boss = boss;
    StepFrames(2);
    army->AttackBoss();
    EXPECT_EQ(AttackerOf(boss)->target.get(), nullptr);
    EXPECT_EQ(AnimOf(boss)->currentStateName(), "Idle");
}

// One blow of 5 kills the soldier with 2 hit points. E1 starts 1.2 units away, already in striking
// distance, and E2 shoots from where it stands, so the army is gone within the first second.
TEST_F(BattleTest, ArmyGone_EachEnemyStopsAtItsNextStrike) {
    ModelChild* s = Soldier("Only", CharacterType::MeleeSoldier, 2, 0, {0, 0, 0});
    Enemy* e1 = Foe("E1", CharacterType::MeleeEnemy, 50, 5, {0, 0, 1.2f});
    Enemy* e2 = Foe("E2", CharacterType::RangedEnemy, 50, 5, {2, 0, 4});
    StepFrames(2);
    army->MatchMeleeChildAndEnemy();
    army->MatchRangedSoldierChildAndEnemy();
    StepSeconds(1.0);
    EXPECT_EQ(HealthOf(s)->healthStatu, Scripts::TamskGameKit::Tools::HealthStatu::Dead);
    StepSeconds(2.0);
    // Since the dead soldier keeps its place, an empty list cannot be the sign of defeat.
    // CheckLastChild has to report the army as gone although the list still holds one entry.
    EXPECT_EQ(army->childList.size(), 1u) << "the last soldier stays in the list";
    EXPECT_TRUE(army->CheckLastChild());
    // Each of the two enemies logs this line once, when its own next strike finds nobody left,
    // whereas the end of the game below is logged once for both.
    EXPECT_EQ(LoggedCount("---------11111111111111111111"), 2u);
    for (Enemy* e : {e1, e2}) EXPECT_EQ(AnimOf(e)->currentStateName(), "Idle") << e->gameObject()->name();
    EXPECT_EQ(LoggedCount("-----------------------游戏结束-----------------------"), 1u);
    // Three more seconds would let a repeated strike report the end of the game again; the count
    // must stay at one.
    StepSeconds(3.0);
    EXPECT_EQ(LoggedCount("-----------------------游戏结束-----------------------"), 1u);
}

TEST_F(BattleTest, ASoldierThatJoinsDuringTheFightTakesPart) {
    ModelChild* first = Soldier("First", CharacterType::MeleeSoldier, 1, 0, {0, 0, 0});
    Enemy* e = Foe("E", CharacterType::MeleeEnemy, 50, 5, {0, 0, 1.0f});
    StepFrames(2);
    // Matching runs while the first soldier is the sole member of the army. The one who joins
    // later is never matched by this test, so it can enter the fight only through the enemy's
    // search for a new target.
    army->MatchMeleeChildAndEnemy();
    // A merge finishes while the fight is on: a new soldier joins the army.
    ModelChild* late = Soldier("Late", CharacterType::MeleeSoldier, 50, 5, {3, 0, 0});
    StepSeconds(1.0);
    EXPECT_EQ(HealthOf(first)->healthStatu, Scripts::TamskGameKit::Tools::HealthStatu::Dead);
    StepSeconds(3.0);
    EXPECT_EQ(AttackerOf(e)->target.get(), HealthOf(late)) << "the enemy found the newcomer";
    EXPECT_EQ(AttackerOf(late)->target.get(), HealthOf(e)) << "the newcomer fights back";
    EXPECT_LT(HealthOf(e)->hp, 50);
}

}  // namespace

namespace {

// No melee soldier is present, so the archer's own shots have to bring down the wall and then end
// the fight.
TEST_F(BattleTest, ArchersAloneAtAFallenWallStillMoveOn) {
    GameObject* wallGo = Instantiate(Resources::Load<Template>("Pieces/Wall"), Vector3(0, 0, 6), Quaternion::identity(), level);
    army->wall = wallGo->GetComponent<Enemy>();
    army->meleeEnemyList.clear();
    ModelChild* archer = Soldier("Archer", CharacterType::RangedSoldier, 50, 40, {0, 0, 0});
    StepFrames(2);
    army->AttackWall();
    // The loop stops on the frame the wall falls, before the archer can shoot again. That is why
    // its target can be seen cleared here, ahead of the shot that ends the fight.
    for (int i = 0; i < 600 && HealthOf(wallGo)->hp > 0; ++i) StepFrames(1);
    ASSERT_EQ(HealthOf(wallGo)->healthStatu, Scripts::TamskGameKit::Tools::HealthStatu::Dead);
    EXPECT_EQ(AttackerOf(archer)->target.get(), nullptr);
    StepSeconds(1.5);
    EXPECT_TRUE(Logged("-------------------没有敌人了")) << "the next shot found no target and ended the fight";
    EXPECT_TRUE(AnimOf(archer)->GetBool("StartRun"));
}

}  // namespace
