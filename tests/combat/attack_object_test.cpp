// The attacker: strikes, arrows, bullet shots, the strike and bullet routines, and the move on after a fight.
#include <gtest/gtest.h>

#include "FightFixture.h"
#include "combat/BulletPool.h"

using namespace engine;
using testing_support::FightTest;
using Scripts::TamskGameKit::Tools::BulletPool;

namespace {

// Calls the shots straight on the animation control, so a test decides when one is fired and need
// not wait for the attack animation.
class AttackObjectTest : public FightTest {
protected:
    static AttackAnimCtrl* CtlOf(Component* c) { return c->GetComponentInChildren<AttackAnimCtrl>(); }
    // Matches the whole name, so instantiated pieces must be asked for with their "(Clone)"
    // ending.
    int Count(const std::string& name) const {
        int n = 0;
        for (auto* t : world->FindObjectsOfType<Transform>())
            if (t->gameObject()->name() == name) ++n;
        return n;
    }
};

// Two archers shoot at each other over 6 units. Nothing has landed after 0.25 s and both arrows
// have after 0.35 s: 20 - 3 = 17 and 10 - 2 = 8.
TEST_F(AttackObjectTest, ArrowsFlyToTheTargetAndStrikeOnArrival) {
    ModelChild* archer = Soldier("Archer", CharacterType::RangedSoldier, 10, 3, {0, 0, 0});
    Enemy* gob = Foe("Gob", CharacterType::RangedEnemy, 20, 2, {0, 0, 6});
    StepFrames(2);
    AttackerOf(archer)->SetTarget(HealthOf(gob));
    AttackerOf(gob)->SetTarget(HealthOf(archer));
    CtlOf(archer)->ShootArrow();
    CtlOf(gob)->ShootArrow();
    EXPECT_EQ(Count("ArrowPlayer(Clone)"), 1) << "a ranged soldier shoots the player's arrow";
    EXPECT_EQ(Count("ArrowEnemy(Clone)"), 1) << "any other kind shoots the enemy's";
    StepSeconds(0.25);
    EXPECT_EQ(HealthOf(gob)->hp, 20) << "still in flight";
    StepSeconds(0.1);
    EXPECT_EQ(HealthOf(gob)->hp, 17);
    EXPECT_EQ(HealthOf(archer)->hp, 8);
    // One more frame, because a destroyed arrow goes only at the end of the frame in which it
    // strikes.
    StepFrames(1);
    EXPECT_EQ(Count("ArrowPlayer(Clone)") + Count("ArrowEnemy(Clone)"), 0) << "arrows are destroyed on arrival";

    // No target (a fallen wall clears it): no arrow, but the strike retargets and hits at once.
    AttackerOf(archer)->target = nullptr;
    CtlOf(archer)->ShootArrow();
    EXPECT_EQ(Count("ArrowPlayer(Clone)"), 0);
    EXPECT_EQ(AttackerOf(archer)->target.get(), HealthOf(gob));
    // 17 - 3 = 14, in the same call and with no flight time.
    EXPECT_EQ(HealthOf(gob)->hp, 14);
}

TEST_F(AttackObjectTest, ArrowOfAGoneArcherStrikesNothingAndFlightsEndWithTheirLevel) {
    ModelChild* archer = Soldier("Archer", CharacterType::RangedSoldier, 10, 3, {0, 0, 0});
    Enemy* gob = Foe("Gob", CharacterType::MeleeEnemy, 20, 2, {0, 0, 6});
    StepFrames(2);
    AttackerOf(archer)->SetTarget(HealthOf(gob));
    CtlOf(archer)->ShootArrow();
    // The archer goes while its arrow is in the air. Half a second is longer than the flight, so
    // unchanged health means the arrow did no damage, and it must not be left lying about either.
    Destroy(archer->gameObject());
    StepSeconds(0.5);
    EXPECT_EQ(HealthOf(gob)->hp, 20);
    EXPECT_EQ(Count("ArrowPlayer(Clone)"), 0);

    ModelChild* second = Soldier("Second", CharacterType::RangedSoldier, 10, 3, {0, 0, 0});
    StepFrames(2);
    AttackerOf(second)->SetTarget(HealthOf(gob));
    CtlOf(second)->ShootArrow();
    Transform* arrow = nullptr;
    for (auto* t : world->FindObjectsOfType<Transform>())
        if (t->gameObject()->name() == "ArrowPlayer(Clone)") arrow = t;
    ASSERT_TRUE(arrow);
    // Hanging under the level, an arrow in flight is removed together with it.
    EXPECT_EQ(arrow->root(), level) << "the arrow belongs to the level";
}

// The bullet takes 0.3 s: no damage at 0.28 s, 20 - 4 = 16 at 0.33 s. The shot without a target
// then strikes immediately for another 4, leaving 12.
TEST_F(AttackObjectTest, BulletShotStrikesAfterThreeTenthsAndWithoutTargetRetargetsAtOnce) {
    Enemy* gunner = Foe("Gunner", CharacterType::RangedEnemy, 20, 4, {0, 0, 6}, 3, "EnemyRanged");
    ModelChild* s = Soldier("S", CharacterType::MeleeSoldier, 20, 1, {0, 0, 0});
    ModelChild* t = Soldier("T", CharacterType::MeleeSoldier, 20, 1, {3, 0, 0});
    StepFrames(2);
    army->GetMeleeSoldierList();
    AttackerOf(gunner)->SetTarget(HealthOf(s));
    CtlOf(gunner)->ShootBullet();
    EXPECT_EQ(Count("ShotEnemy(Clone)"), 1);
    StepSeconds(0.28);
    EXPECT_EQ(HealthOf(s)->hp, 20);
    StepSeconds(0.05);
    EXPECT_EQ(HealthOf(s)->hp, 16);
    StepFrames(1);
    EXPECT_EQ(Count("ShotEnemy(Clone)"), 0);

    AttackerOf(gunner)->target = nullptr;
    CtlOf(gunner)->ShootBullet();
    EXPECT_EQ(Count("ShotEnemy(Clone)"), 0) << "nothing is fired";
    // S is both the first soldier made and the nearer one, 6 units away against about 6.7 for T,
    // so this does not tell which of the two decides the choice.
    EXPECT_EQ(AttackerOf(gunner)->target.get(), HealthOf(s)) << "the strike retargeted";
    EXPECT_EQ(HealthOf(s)->hp, 12) << "and hit the new target at once";
    (void)t;
}

// The mark is set on the first attack on the boss and is not taken back when the soldier turns to
// a grunt. Code that reads it learns that a boss was attacked, not that one is the present target.
TEST_F(AttackObjectTest, TheBossMarkStaysWhenTheTargetChanges) {
    ModelChild* s = Soldier("S", CharacterType::MeleeSoldier, 20, 1, {0, 0, 0});
    Enemy* boss = Foe("Boss", CharacterType::MeleeEnemy, 40, 1, {0, 0, 4}, 5, "Boss", "Boss");
    Enemy* grunt = Foe("Grunt", CharacterType::MeleeEnemy, 4, 1, {2, 0, 4});
    StepFrames(2);
    AttackerOf(s)->StartAutoAttack(HealthOf(grunt));
    EXPECT_FALSE(AttackerOf(s)->isAttackBoss);
    AttackerOf(s)->StartAutoAttack(HealthOf(boss));
    EXPECT_TRUE(AttackerOf(s)->isAttackBoss);
    AttackerOf(s)->StartAutoAttack(HealthOf(grunt));
    EXPECT_TRUE(AttackerOf(s)->isAttackBoss);
    EXPECT_TRUE(Logged("------------StartAutoAttack：--攻击者--S---攻击目标---Boss"));
}

// With an interval of 0.5 s the strikes fall at 0, 0.5 and 1.0 s, three times 2 damage, so 50
// becomes 44. The bound object is active exactly while the routine runs.
TEST_F(AttackObjectTest, StrikeRoutineHitsAtOnceThenEveryIntervalUntilStopped) {
    ModelChild* s = Soldier("S", CharacterType::MeleeSoldier, 20, 2, {0, 0, 0});
    Enemy* e = Foe("E", CharacterType::MeleeEnemy, 50, 1, {0, 0, 1}, 1, "none");
    auto* flag = GameObject::Create("Flag", s->transform());
    flag->SetActive(false);
    StepFrames(2);
    AttackObject* a = AttackerOf(s);
    a->interval = 0.5f;
    a->bindObject = flag;
    a->SetTarget(HealthOf(e));
    a->StartAutoAttack();
    EXPECT_EQ(HealthOf(e)->hp, 48) << "at once";
    EXPECT_TRUE(flag->activeSelf());
    // The extra 0.01 s makes sure the strike due at 1.0 s is included.
    StepSeconds(1.01);
    EXPECT_EQ(HealthOf(e)->hp, 44);
    a->StopAutoAttack();
    EXPECT_FALSE(flag->activeSelf());
    StepSeconds(1.0);
    EXPECT_EQ(HealthOf(e)->hp, 44);
}

// The pool holds two bullets of each kind, and the kind is the index into the prefab list, here 1.
// The test follows one bullet out of the pool and back.
TEST_F(AttackObjectTest, PooledBulletsFlyAtTheTargetAndComeBackWhenTheFlightEnds) {
    auto* poolGo = GameObject::Create("Pool");
    auto* pool = poolGo->AddComponent<BulletPool>();
    pool->bulletPrefab = {Resources::Load<Template>("Pieces/Arrow"), Resources::Load<Template>("Pieces/PistolBullet")};
    pool->poolLen = 2;
    pool->bulletRoot = poolGo->transform();
    ModelChild* s = Soldier("S", CharacterType::MeleeSoldier, 20, 1, {0, 0, 0});
    Enemy* e = Foe("E", CharacterType::RangedEnemy, 20, 1, {30, 0, 0}, 1, "none");
    StepFrames(2);
    ASSERT_EQ(pool->poolDict[1].size(), 2u);
    AttackObject* a = AttackerOf(s);
    a->bulletType = 1;
    a->isPlayerBullet = true;
    // Longer than the whole test, so a single shot is fired and the pool count is not disturbed by
    // a second.
    a->interval = 10.0f;
    a->StartAutoShoot(e->transform());
    EXPECT_EQ(a->target.get(), HealthOf(e));
    EXPECT_EQ(pool->poolDict[1].size(), 1u) << "one bullet out";
    // The pool's own range or contact may take it back first; either way it is back after its 2 s flight.
    StepSeconds(2.1);
    EXPECT_EQ(pool->poolDict[1].size(), 2u);
    // A returned bullet must be switched off, otherwise it would stay visible and go on acting
    // while it waits for reuse.
    for (auto& b : pool->poolDict[1]) EXPECT_FALSE(b->activeSelf());
}

}  // namespace
