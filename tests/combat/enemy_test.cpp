// Enemy units: their deaths by kind, the wall's collapse, the finders and the wall's bar binding.
#include <gtest/gtest.h>

#include "FightFixture.h"
#include "combat/BlockHPBar.h"
#include "platform/render/Renderer.h"
#include "ui/LevelPanels.h"

using namespace engine;
using testing_support::FightTest;
using Scripts::TamskGameKit::Tools::HealthStatu;

namespace {

// Adds a way to count death effects to the fight fixture. Most tests kill a unit with Seckill and
// check the lists, targets and animation at once, without stepping a frame, since these must
// change within the call. Timed steps are then used for removal and fades.
class EnemyTest : public FightTest {
protected:
    // Effects spawned by the particle manager: objects named after the effect template.
    int Effects() const {
        int n = 0;
        // Searching for transforms reaches the scene's objects whatever other components they
        // carry; the name then picks out the effects.
        for (auto* go : world->FindObjectsOfType<Transform>())
            if (go->gameObject()->name() == "Puff(Clone)") ++n;
        return n;
    }
};

TEST_F(EnemyTest, MeleeEnemyDeath_EffectListReportFallAndRemoval) {
    Enemy* e = Foe("Brute", CharacterType::MeleeEnemy, 9, 1, {0, 0, 5}, 3);
    Foe("Other", CharacterType::MeleeEnemy, 9, 1, {3, 0, 5}, 2);
    StepFrames(2);
    EXPECT_EQ(HealthOf(e)->hp, 9) << "hit points from the kind";
    // The two enemies have levels 3 and 2, which gives 5. The death of the first leaves 2.
    EXPECT_EQ(army->currentEnemyHUDValue, 5);
    Ref<GameObject> gone(e->gameObject());
    HealthOf(e)->Seckill();
    EXPECT_EQ(army->meleeEnemyList.size(), 1u);
    EXPECT_EQ(army->currentEnemyHUDValue, 2) << "the enemy total drops by its level";
    EXPECT_EQ(AnimOf(e)->currentStateName(), "Dead");
    EXPECT_EQ(Effects(), 1);
    for (auto* t : world->FindObjectsOfType<Transform>())
        if (t->gameObject()->name() == "Puff(Clone)") {
            // The enemy stood at height 0, so the effect appears one unit above its feet, at twice
            // the normal size.
            EXPECT_NEAR(t->position().y, 1.0f, 1e-4f);
            EXPECT_EQ(t->localScale(), Vector3(2, 2, 2));
        }
    // The two steps close in on the removal time: at 1.4 s the object must still exist, at 1.6 s
    // it must be gone.
    StepSeconds(1.4);
    EXPECT_TRUE(gone);
    StepSeconds(0.2);
    EXPECT_FALSE(gone) << "gone 1.5 s after its death";
}

TEST_F(EnemyTest, RangedAndStaticEnemiesLeaveTheirListsAndVanish) {
    Enemy* archer = Foe("Archer", CharacterType::RangedEnemy, 4, 1, {0, 0, 5});
    Enemy* post = Foe("Post", CharacterType::MeleeEnemy, 4, 1, {2, 0, 5}, 1, "none");
    post->isStatic = true;
    StepFrames(2);
    Ref<GameObject> a(archer->gameObject()), p(post->gameObject());
    // The target is a valid, living unit, so the refusal comes from the enemy being static and not
    // from a bad argument.
    post->StartAttack(HealthOf(archer));
    EXPECT_EQ(AttackerOf(post)->target.get(), nullptr) << "a static enemy never attacks";
    HealthOf(archer)->Seckill();
    HealthOf(post)->Seckill();
    EXPECT_TRUE(army->rangedEnemyList.empty());
    EXPECT_TRUE(army->meleeEnemyList.empty());
    EXPECT_TRUE(army->CheckLastEnemy());
    StepSeconds(1.6);
    EXPECT_FALSE(a);
    EXPECT_FALSE(p) << "a static enemy without a controller is removed like the others";
}

TEST_F(EnemyTest, NearestSoldier_MeleeFirstTiesKeepTheEarlierDeadOnesSkipped) {
    ModelChild* left = Soldier("Left", CharacterType::MeleeSoldier, 5, 1, {-2, 0, 0});
    ModelChild* right = Soldier("Right", CharacterType::MeleeSoldier, 5, 1, {2, 0, 0});
    ModelChild* archer = Soldier("Archer", CharacterType::RangedSoldier, 5, 1, {0, 0, 4});
    Enemy* e = Foe("E", CharacterType::MeleeEnemy, 5, 1, {0, 0, 5});
    StepFrames(2);
    army->GetMeleeSoldierList();
    army->GetRangedSoldierList();
    // Both melee soldiers are about 5.39 units away. The archer is just 1 unit away but is passed
    // over as long as a melee soldier can be chosen.
    EXPECT_EQ(e->FindNearestChild(), left->gameObject()) << "equal distance: the earlier one";
    EXPECT_EQ(e->FindNearestChild(std::vector<Ref<GameObject>>{}), nullptr);
    HealthOf(left)->TakeDamage(2);
    army->meleeSoldierList = {Ref<GameObject>(left->gameObject()), Ref<GameObject>(right->gameObject())};
    // Setting the state directly skips the death handling, which leaves the soldier in the list.
    // The search must therefore test the state itself and not rely on the dead having been
    // removed.
    left->healthObject->healthStatu = HealthStatu::Dead;  // fallen, still listed
    EXPECT_EQ(e->FindNearestChild(), right->gameObject());
    army->meleeSoldierList.clear();
    EXPECT_EQ(e->FindNearestChild(), archer->gameObject()) << "only ranged soldiers left";
}

TEST_F(EnemyTest, WallFalls_BoundArchersDieFirstPiecesFlyTargetsClear) {
    auto wallT = Resources::Load<Template>("Pieces/Wall");
    ASSERT_TRUE(wallT) << Resources::lastError();
    GameObject* wallGo = Instantiate(wallT, Vector3(0, 0, 10), Quaternion::identity(), level);
    ASSERT_TRUE(wallGo);
    auto* wall = wallGo->GetComponent<Enemy>();
    army->wall = wall;
    ModelChild* s = Soldier("S", CharacterType::MeleeSoldier, 50, 40, {0, 0, 8});
    StepFrames(2);
    ASSERT_EQ(wall->lifeBindList.size(), 2u);
    std::vector<std::string> order;
    for (auto& h : wall->lifeBindList) {
        // The listeners write down the names in the order of the deaths. The archers bound to the
        // wall must come first and the wall's own listener last, so the names are compared by
        // position.
        h->OnDead.Add([&order](HealthObject* o) { order.push_back(o->gameObject()->name()); });
        // The archers are listed by hand as ranged enemies, so that their removal from the list
        // can be seen when the wall falls.
        army->rangedEnemyList.emplace_back(h->gameObject());
    }
    HealthOf(wallGo)->OnDead.Add([&order](HealthObject*) { order.push_back("wall listener"); });
    army->AttackWall();
    EXPECT_EQ(AttackerOf(s)->target.get(), HealthOf(wallGo));
    for (auto& h : wall->lifeBindList) EXPECT_EQ(h->GetComponent<AttackObject>()->target.get(), HealthOf(s));
    GameObject* broken = wall->brokenRoot.get();
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->activeSelf());
    // The first piece's position is noted while the pieces are still switched off, to measure
    // later how far it has flown.
    const Vector3 piece0 = broken->transform()->GetChild(0)->position();
    HealthOf(wallGo)->Seckill();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], "WallArcher0");
    EXPECT_EQ(order[1], "WallArcher1");
    EXPECT_TRUE(army->rangedEnemyList.empty());
    EXPECT_TRUE(army->meleeEnemyList.empty()) << "the wall left the list";
    EXPECT_EQ(AttackerOf(s)->target.get(), nullptr) << "every soldier's target is cleared";
    EXPECT_TRUE(broken->activeSelf());
    // The whole wall gives way to its pieces: it is no longer drawn, no longer blocks anything,
    // and its body is no longer moved by forces.
    EXPECT_FALSE(wall->wallRdr->enabled());
    EXPECT_FALSE(wallGo->GetComponent<BoxCollider>()->enabled());
    EXPECT_TRUE(wallGo->GetComponent<Rigidbody>()->isKinematic());
    StepSeconds(0.5);
    EXPECT_GT(Vector3::Distance(broken->transform()->GetChild(0)->position(), piece0), 0.5f) << "the pieces fly apart";
    // This is 2.5 s after the fall, well past the 1.5 s after which other enemies are removed.
    StepSeconds(2.0);
    EXPECT_TRUE(wallGo) << "a fallen wall stays as its pieces";
}

TEST_F(EnemyTest, WallShowHpBindsTheGamePanelBarOnceAndOnlyForWalls) {
    auto panelT = Resources::Load<Template>("UI/GamePanel");
    ASSERT_TRUE(panelT) << Resources::lastError();
    GameObject* panelGo = Instantiate(panelT, level);
    auto* panel = panelGo->GetComponent<Scripts::TamskGameKit::UI::Panel::GamePanel>();
    ASSERT_TRUE(panel && panel->hpBar);
    auto* bar = panel->hpBar.get();
    EXPECT_FALSE(bar->gameObject()->activeSelf());
    Enemy* brute = Foe("Brute", CharacterType::MeleeEnemy, 9, 1, {0, 0, 5});
    GameObject* wallGo = Instantiate(Resources::Load<Template>("Pieces/Wall"), level);
    auto* wall = wallGo->GetComponent<Enemy>();
    StepFrames(2);
    brute->WallShowHp();
    EXPECT_FALSE(bar->gameObject()->activeSelf()) << "only a wall binds the bar";
    wall->WallShowHp();
    EXPECT_TRUE(bar->gameObject()->activeSelf());
    EXPECT_FALSE(wall->isFirstAssaulted);
    EXPECT_EQ(bar->text->text, std::to_string(HealthOf(wallGo)->maxHp));
    wall->WallShowHp();
    // WallShowHp may be called again, but isFirstAssaulted is already false by then. A second bind
    // would leave two listeners here and redraw the bar twice for each hit.
    EXPECT_EQ(HealthOf(wallGo)->OnTakeDamage.size(), 1u) << "bound once";
}

}  // namespace

namespace {

TEST_F(EnemyTest, BossFalls_ItsPlateFadesAndTheVictoryFollowsInTwoSeconds) {
    GameObject* bossGo = Instantiate(Resources::Load<Template>("Pieces/Boss"), Vector3(0, 0, 8), Quaternion::identity(), level);
    ASSERT_TRUE(bossGo) << Resources::lastError();
    auto* boss = bossGo->GetComponent<Enemy>();
    army->boss = boss;
    // The boss is listed by hand because the test skips AttackBoss; its removal from the list can
    // then be checked.
    army->meleeEnemyList = {Ref<GameObject>(bossGo)};
    StepFrames(2);
    ASSERT_TRUE(boss->cg);
    EXPECT_EQ(HealthOf(bossGo)->hp, 60);
    HealthOf(bossGo)->Seckill();
    EXPECT_TRUE(army->meleeEnemyList.empty()) << "it leaves the list like any melee enemy";
    EXPECT_TRUE(army->IsInvoking("ShowWinPanel"));
    StepSeconds(0.5);
    EXPECT_FLOAT_EQ(boss->cg->alpha(), 0.0f);
    // The steps add up to 1.95 s, just before the victory is due, and the next one reaches 2.05 s.
    // The call stops being pending once it has run.
    StepSeconds(1.45);
    EXPECT_TRUE(army->IsInvoking("ShowWinPanel"));
    StepSeconds(0.1);
    EXPECT_FALSE(army->IsInvoking("ShowWinPanel")) << "reported 2 s after the fall";
}

}  // namespace
