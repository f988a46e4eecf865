/*
 * Checks how a tower picks its target, times its shots and lets soldiers go, first on one built in
 * code and then on the shipped piece. Soldiers are moved or driven into the tower's trigger
 * volume, which fills enemyGrp and sets curEnemy; the bullets come from a pool made anew for each
 * test, and hits are read from the soldiers' hit points. In the tests with the built tower,
 * soldiers start at z -10, outside the volume, and a frame passes before they go in, so that going
 * in counts as an arrival.
 */
#include <gtest/gtest.h>

#include <vector>

#include "HazardFixture.h"
#include "combat/BulletPool.h"
#include "combat/RegularMovingBody.h"
#include "combat/ShotTower.h"
#include "combat/Trap.h"
#include "platform/render/Renderer.h"

using namespace engine;
using namespace Scripts::TamskGameKit::Tools;

namespace {

class ShotTowerTest : public testing_support::HazardTest {
protected:
    // One bullet's departure: the world time of the frame in which it was first seen, and its
    // flight direction.
    struct Shot {
        double time;
        Vector3 dir;
    };

    // Builds the pool by hand. Its prefabs, root and layer are set before any frame runs, because
    // the pool fills itself in the first frame.
    void SetUp() override {
        HazardTest::SetUp();
        GameObject* go = GameObject::Create("Pool");
        GameObject* root = GameObject::Create("Bullets", go->transform());
        pool = go->AddComponent<BulletPool>();
        for (const char* p : {"Pieces/Arrow", "Pieces/PistolBullet", "Pieces/MachineGunBullet"})
            pool->bulletPrefab.push_back(Resources::Load<Template>(*world, p));
        pool->bulletRoot = root->transform();
        // A layer mask, not a layer index: layer 9, for instance, would give 1 << 9 = 512.
        pool->enemyLayer = 1 << world->NameToLayer("EnemyBullet");
    }

    // A tower at the origin watching z 2..10; its gun and muzzle stand 2 units up.
    ShotTower* MakeTower() {
        GameObject* go = GameObject::Create("Tower");
        auto* box = go->AddComponent<BoxCollider>();
        box->set_isTrigger(true);
        // Centre 6 and depth 8 give z from 2 to 10; likewise x runs from -2 to 2 and y from 0 to
        // 2.
        box->set_center({0, 1, 6});
        box->set_size({4, 2, 8});
        GameObject* gun = GameObject::Create("Gun", go->transform());
        gun->transform()->set_localPosition({0, 2, 0});
        GameObject* muzzle = GameObject::Create("Muzzle", gun->transform());
        // Half a unit in front of the gun and its child, so the point where bullets start swings
        // round as the gun turns.
        muzzle->transform()->set_localPosition({0, 0, 0.5f});
        auto* tower = go->AddComponent<ShotTower>();
        tower->shotRoot = gun->transform();
        tower->createPos = muzzle->transform();
        return tower;
    }
    // Steps 60 Hz frames for `seconds`, recording each bullet that leaves the pool.
    void Watch(double seconds) {
        const double end = world->time() + seconds;
        // The small slack keeps rounding in the summed frame times from adding one frame too many.
        while (world->time() + 1e-9 < end) {
            StepFrames(1);
            for (Transform* b : pool->bulletRoot->children()) {
                bool active = b->gameObject()->activeSelf();
                auto* body = b->gameObject()->GetComponent<RegularMovingBody>();
                // An active bullet that has covered no distance has just left. A frame later its
                // distance is above zero, so each flight is recorded once. This relies on a bullet
                // not moving in the frame that launches it.
                if (active && body->movingDistance == 0.0f) shots.push_back({world->time(), body->dir});
            }
        }
    }
    static Vector3 Aim(Vector3 from, Vector3 target) { return (target - from).normalized(); }

    BulletPool* pool = nullptr;
    std::vector<Shot> shots;
};

TEST_F(ShotTowerTest, FirstArrivalIsTheTargetAndBulletsLeaveEveryInterval) {
    ShotTower* tower = MakeTower();
    HealthObject* first = Soldier("First", {-1, 0, -10}, 100);
    HealthObject* second = Soldier("Second", {1, 0, -10}, 100);
    StepFrames(1);
    // The two go in on separate frames, which makes the order of arrival certain.
    first->transform()->set_position({-1, 0, 6});
    StepFrames(1);
    second->transform()->set_position({1, 0, 7});
    StepFrames(1);
    ASSERT_EQ(tower->enemyGrp.size(), 2u);
    EXPECT_EQ(tower->curEnemy.get(), first->transform());
    shots.clear();
    Watch(1.0);
    ASSERT_GE(shots.size(), 5u);
    // Shots can leave only on a frame, so the gap may be off by one frame, about 0.017 s; the
    // tolerance is just above that.
    for (size_t i = 1; i < shots.size(); ++i) EXPECT_NEAR(shots[i].time - shots[i - 1].time, 0.2, 0.02);
    // Bullets fly from the muzzle to a point one unit further along z than the soldier, here (-1,
    // 0, 7) for a soldier at (-1, 0, 6). The gun itself is checked below against the soldier's own
    // position, without that lead.
    const Vector3 want = Aim(tower->createPos->position(), first->transform()->position() + Vector3(0, 0, 1));
    for (const Shot& s : shots) EXPECT_LT(Vector3::Distance(s.dir, want), 1e-3f);
    EXPECT_LT(Vector3::Angle(tower->shotRoot->forward(), Aim({0, 2, 0}, first->transform()->position())), 0.5f);
    EXPECT_LT(first->hp, 100);  // its bullets landed
    // The second soldier stands in the volume too, but is not the target.
    EXPECT_EQ(second->hp, 100);
}

TEST_F(ShotTowerTest, EachBulletTakesTwoHitPointsWhateverTheTowerDamageSays) {
    ShotTower* tower = MakeTower();
    tower->damage = 9;
    // With a full second between shots, only one bullet can land in the half second below: 20 - 2
    // = 18, where the tower's damage would have left 11.
    tower->interval = 1.0f;
    HealthObject* s = Soldier("S", {0, 0, -10}, 20);
    StepFrames(1);
    s->transform()->set_position({0, 0, 4});
    StepSeconds(0.5);
    EXPECT_EQ(s->hp, 18);
}

TEST_F(ShotTowerTest, TargetPassesToTheNextSoldierWhenItDiesOrVanishes) {
    ShotTower* tower = MakeTower();
    tower->interval = 10;  // the first shot only
    HealthObject* a = Soldier("A", {0, 0, -10}, 100);
    HealthObject* b = Soldier("B", {0, 0, -10}, 100);
    HealthObject* c = Soldier("C", {0, 0, -10}, 100);
    StepFrames(1);
    // All three stand on the same spot, so only the order of arrival, one per frame, can decide
    // who is next.
    for (HealthObject* s : {a, b, c}) {
        s->transform()->set_position({0, 0, 8});
        StepFrames(1);
    }
    ASSERT_EQ(tower->curEnemy.get(), a->transform());
    a->Seckill();
    // No frame runs between the death and this check: the target passes on within the call that
    // kills.
    EXPECT_EQ(tower->curEnemy.get(), b->transform());
    // A merge destroys a soldier without a death or an exit: the tower aims at the next one present.
    Destroy(b->gameObject());
    StepFrames(1);
    // Called directly because the next timed shot is ten seconds away. Afterwards only C is left
    // in the group: A went by dying, and B's destroyed entry is dropped.
    tower->ShotOneBullet();
    EXPECT_EQ(tower->curEnemy.get(), c->transform());
    EXPECT_EQ(tower->enemyGrp.size(), 1u);
}

TEST_F(ShotTowerTest, LeavingStopsTheShotsAndALaterSoldierIsShotByTheSameRoutine) {
    ShotTower* tower = MakeTower();
    HealthObject* a = Soldier("A", {0, 0, -10}, 100);
    HealthObject* b = Soldier("B", {0, 0, -10}, 100);
    StepFrames(1);
    a->transform()->set_position({0, 0, 8});
    StepSeconds(0.5);
    // Taken while the tower is shooting. The same count at the end shows that the second soldier
    // did not start another routine beside the first.
    const size_t routines = world->runningRoutines();
    a->transform()->set_position({0, 0, -10});
    StepSeconds(0.5);  // bullets already out finish their flight
    EXPECT_TRUE(tower->enemyGrp.empty());
    EXPECT_EQ(tower->curEnemy.get(), nullptr);
    shots.clear();
    Watch(1.0);
    EXPECT_TRUE(shots.empty());
    b->transform()->set_position({1, 0, 8});
    StepFrames(2);
    EXPECT_EQ(tower->curEnemy.get(), b->transform());
    Watch(0.5);
    // Half a second holds two intervals of 0.2 s with time to spare, wherever in its wait the
    // routine was.
    EXPECT_GE(shots.size(), 2u);
    EXPECT_EQ(world->runningRoutines(), routines);
}

TEST_F(ShotTowerTest, DeadSoldiersAndOtherObjectsAreNotTracked) {
    ShotTower* tower = MakeTower();
    HealthObject* dead = Soldier("Dead", {0, 0, -10}, 5);
    HealthObject* enemy = Soldier("Enemy", {0, 0, -10}, 5, "Enemy");
    GameObject* crate = GameObject::Create("Crate");
    crate->transform()->set_position({0, 0, -10});
    crate->AddComponent<Rigidbody>()->set_useGravity(false);
    crate->AddComponent<BoxCollider>();
    crate->set_tag("Player");  // tagged, but nothing to hurt
    StepFrames(1);
    // Killed while still outside, so it arrives already dead. The other two fail differently: one
    // has the wrong tag, the other has no HealthObject.
    dead->Seckill();
    for (GameObject* go : {dead->gameObject(), enemy->gameObject(), crate}) go->transform()->set_position({0, 0, 6});
    StepSeconds(0.5);
    EXPECT_TRUE(tower->enemyGrp.empty());
    // Still set, and with no routine running: none of the three arrivals started the shooting.
    EXPECT_TRUE(tower->isFirst);
    EXPECT_EQ(world->runningRoutines(), 0u);
}

TEST_F(ShotTowerTest, ShippedTowerTurnsItsGunTowardTheSoldierInItsLane) {
    StepFrames(1);  // the pool fills
    GameObject* go = Piece("Pieces/Tower", {-4.3f, 0, 0});
    ASSERT_NE(go, nullptr);
    auto* tower = go->GetComponent<ShotTower>();
    // Both run up the road as the army does; only the near lane lies in the tower's volume.
    HealthObject* inLane = Soldier("InLane", {-1.5f, 0, -9}, 100);
    HealthObject* farLane = Soldier("FarLane", {1.5f, 0, -9}, 100);
    // Four units a second for 1.5 s takes both from z -9 to -3, side by side and three units apart
    // across the road.
    for (HealthObject* s : {inLane, farLane}) s->GetComponent<Rigidbody>()->set_velocity({0, 0, 4});
    StepSeconds(1.5);
    EXPECT_EQ(tower->enemyGrp.size(), 1u);
    EXPECT_EQ(tower->curEnemy.get(), inLane->transform());
    Vector3 toSoldier = inLane->transform()->position() - tower->shotRoot->position();
    EXPECT_LT(Vector3::Angle(tower->shotRoot->forward(), toSoldier), 20.0f);  // aimed at the last shot
    EXPECT_LT(inLane->hp, 100);
    EXPECT_EQ(farLane->hp, 100);
}

// Seen as a player sees it, in frames 0.2 s apart: the gun's sight on the soldier, the muzzle flash,
// a tracer in flight and the soldier flashing where it is hit.
TEST_F(ShotTowerTest, ShippedTowerShowsItsAimShotsAndHitsInFramesAFifthOfASecondApart) {
    StepFrames(1);  // the pool fills
    GameObject* go = Piece("Pieces/Tower", {-4.3f, 0, 0});
    ASSERT_NE(go, nullptr);
    auto* tower = go->GetComponent<ShotTower>();
    ASSERT_TRUE(tower->aimLine && tower->muzzleFlash);
    // Enough hit points to outlast the whole watch, so the target is never lost by death.
    HealthObject* soldier = Soldier("InLane", {-1.5f, 0, -9}, 1000);
    GameObject* body = GameObject::Create("Body", soldier->transform());
    body->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Capsule);
    // Listed before the next frame runs, after which animList must hold one entry for this one
    // renderer; the hit flash is read from it below.
    soldier->rdrList.emplace_back(body->AddComponent<MeshRenderer>());
    soldier->GetComponent<Rigidbody>()->set_velocity({0, 0, 3});
    StepFrames(1);
    EXPECT_FALSE(tower->aimLine->activeSelf()) << "no sight before a soldier comes";
    ASSERT_EQ(soldier->animList.size(), 1u);

    int frames = 0, aimed = 0, flashes = 0, tracers = 0, hits = 0, hitFlashes = 0, hpBefore = soldier->hp;
    // Twelve frames make 0.2 s. The watch ends after ten samples with a target or after 40 samples
    // in all, which is 8 s; samples without a target are not counted.
    for (int i = 0; i < 40 && frames < 10; ++i) {
        StepFrames(12);
        if (!tower->curEnemy) continue;
        ++frames;
        const Vector3 toSoldier = soldier->transform()->position() - tower->shotRoot->position();
        aimed += tower->aimLine->activeInHierarchy() && Vector3::Angle(tower->shotRoot->forward(), toSoldier) < 10.0f;
        flashes += tower->muzzleFlash->activeInHierarchy();
        for (Transform* b : pool->bulletRoot->children()) {
            if (!b->gameObject()->activeSelf() || b->gameObject()->layer() != world->NameToLayer("EnemyBullet")) continue;
            auto* model = b->GetComponentInChildren<MeshRenderer>();
            // A streak along its flight, at least as long as the soldier is tall.
            if (model && model->bounds().size().magnitude() >= 1.5f) {
                // One tracer settles the sample, so the count can never exceed the number of
                // frames it is compared with.
                ++tracers;
                break;
            }
        }
        // Hit since the last frame: the flash still shows, whenever in between the bullet struck.
        if (soldier->hp < hpBefore) {
            // Counts samples in which hit points were lost, not bullets: two hits within the same
            // 0.2 s count once.
            ++hits;
            hitFlashes += soldier->animList[0]->targetMat->color.a >= 0.3f;
        }
        hpBefore = soldier->hp;
    }
    // Without this the equalities below would hold trivially, 0 == 0, if the soldier had never
    // been targeted.
    ASSERT_GE(frames, 6) << "the soldier was in the tower's sight";
    EXPECT_EQ(aimed, frames) << "the sight follows the soldier in every frame";
    EXPECT_GE(tracers, frames - 1) << "a tracer is in flight in (nearly) every frame";
    // Multiplying avoids integer division: of ten frames, four must show the flash, as 3 * 3 = 9
    // falls short.
    EXPECT_GE(flashes * 3, frames) << "the muzzle flash is caught in a third of the frames at least";
    EXPECT_GE(hits, 2);
    EXPECT_EQ(hitFlashes, hits) << "every hit is seen on the soldier";
    // Puts the soldier far up the road, out of the volume, and the frames after it let the tower
    // notice the exit.
    soldier->transform()->set_position({-1.5f, 0, 40});
    StepFrames(3);
    EXPECT_FALSE(tower->aimLine->activeSelf()) << "the sight goes with the soldier";
}

}  // namespace
