/*
 * Checks the bullet pool through a bullet's whole round: taken from its type's queue, fired,
 * returned on a hit or at the end of its range, and handed out again. A pool is built from three
 * templates, and its queues are indexed by the templates' order, so type 0 is the arrow. Bullets
 * that return go to the back of their queue and the front one leaves first. The tests compare the
 * number ever made with the number waiting, which exposes both lost and doubled bullets.
 */
#include <gtest/gtest.h>

#include <set>

#include "HazardFixture.h"
#include "combat/BulletPool.h"
#include "combat/RegularMovingBody.h"
#include "combat/Trap.h"

using namespace engine;
using namespace Scripts::TamskGameKit::Tools;

namespace {

class BulletPoolTest : public testing_support::HazardTest {
protected:
    // The templates, root, length and layer masks are all set before the frame is stepped, because
    // the pool fills itself during that frame. The order of the templates must match the type
    // numbers used by the tests. A layer mask is a single bit: layer 14 would be 1 << 14.
    BulletPool* MakePool(int poolLen = 12, const std::string& name = "Pool") {
        GameObject* go = GameObject::Create(name);
        GameObject* root = GameObject::Create("Bullets", go->transform());
        auto* pool = go->AddComponent<BulletPool>();
        for (const char* p : {"Pieces/Arrow", "Pieces/PistolBullet", "Pieces/MachineGunBullet"})
            pool->bulletPrefab.push_back(Resources::Load<Template>(*world, p));
        pool->bulletRoot = root->transform();
        pool->poolLen = poolLen;
        pool->playerLayer = 1 << world->NameToLayer("Bullet");
        pool->enemyLayer = 1 << world->NameToLayer("EnemyBullet");
        StepFrames(1);
        return pool;
    }
    static size_t Waiting(BulletPool* pool, int type) { return pool->poolDict[type].size(); }
    // Fires a bullet of `type` from `from` along `dir` the way the tower does.
    static GameObject* Fire(BulletPool* pool, int type, Vector3 from, Vector3 dir) {
        // The bullet is placed and aimed while it is still inactive, so it never appears at the
        // spot where it last stopped. Its direction is read back from the transform after aiming,
        // and movement starts once the bullet is active.
        GameObject* b = pool->GetBullet(type);
        b->transform()->set_position(from);
        b->transform()->set_forward(dir);
        b->GetComponent<RegularMovingBody>()->dir = b->transform()->forward();
        b->SetActive(true);
        b->GetComponent<RegularMovingBody>()->StartMoving();
        return b;
    }
};

TEST_F(BulletPoolTest, StartFillsEveryTypeWithInactiveNamedBullets) {
    BulletPool* pool = MakePool();
    EXPECT_EQ(BulletPool::Instance(), pool);
    ASSERT_EQ(pool->poolDict.size(), 3u);
    EXPECT_EQ(pool->bulletRoot->childCount(), 36);
    const char* names[] = {"Arrow(Clone)[0]", "PistolBullet(Clone)[1]", "MachineGunBullet(Clone)[2]"};
    for (int t = 0; t < 3; ++t) {
        ASSERT_EQ(Waiting(pool, t), 12u);
        for (auto& b : pool->poolDict[t]) {
            EXPECT_FALSE(b->activeSelf());
            EXPECT_EQ(b->name(), names[t]);
            EXPECT_EQ(b->transform()->parent(), pool->bulletRoot.get());
        }
    }
    // The pool is its own topmost object, so it hangs under no other object that could take it
    // along when destroyed.
    EXPECT_TRUE(pool->gameObject()->transform()->root() == pool->transform());
}

TEST_F(BulletPoolTest, QueueGrowsOnDemandAndKeepsEveryBulletThatComesBack) {
    BulletPool* pool = MakePool();
    std::vector<GameObject*> out;
    // Twelve bullets wait in the queue, so the thirteenth request has to make one: 36 + 1 = 37.
    // All thirteen are kept when they return, and the queue stays longer than its starting length.
    for (int i = 0; i < 13; ++i) out.push_back(pool->GetBullet(BulletPool::pistol_bullet, true));
    EXPECT_EQ(pool->createdCount(), 37);
    EXPECT_EQ(out.back()->name(), "PistolBullet(Clone)[1]");
    EXPECT_EQ(out.back()->layer(), world->NameToLayer("Bullet"));  // made on demand, same layer as the rest
    EXPECT_EQ(out.front()->layer(), world->NameToLayer("Bullet"));
    for (GameObject* b : out) pool->ReleaseBullet(b);
    EXPECT_EQ(Waiting(pool, 1), 13u);
    // First in, first out: the longest-waiting bullet is handed out next.
    EXPECT_EQ(pool->GetBullet(1), out.front());
}

TEST_F(BulletPoolTest, BulletsComeBackAtTheirRangeAndAreReusedWithoutMakingMore) {
    BulletPool* pool = MakePool(4);
    const int made = pool->createdCount();
    // Thirty shots come out of four bullets. A flight lasts 12 / 14, about 0.86 s, so all three of
    // a volley are back before the next one 1.2 s later.
    for (int volley = 0; volley < 10; ++volley) {
        for (int i = 0; i < 3; ++i) Fire(pool, BulletPool::machine_gun_ammunition, {float(i), 1, 0}, Vector3::forward());
        StepSeconds(1.2);  // 14 units per second, 12 units of range
    }
    EXPECT_EQ(pool->createdCount(), made);
    EXPECT_EQ(Waiting(pool, 2), 4u);
    for (auto& b : pool->poolDict[2]) {
        auto* body = b->GetComponent<RegularMovingBody>();
        EXPECT_FALSE(b->activeSelf());
        EXPECT_FALSE(body->isMoving);
        // The distance must be back at zero, or the next flight would begin with part of its range
        // used up.
        EXPECT_EQ(body->movingDistance, 0.0f);
    }
}

TEST_F(BulletPoolTest, HitBulletIsBackInItsQueueBeforeTheSoldierIsHurt) {
    BulletPool* pool = MakePool();
    HealthObject* s = Soldier("S", {0, 0, 3});
    StepFrames(1);
    GameObject* bullet = nullptr;
    bool waitingWhenHit = false, inactiveWhenHit = false;
    // The listener runs in the middle of the hit and records the state at that moment; checking
    // after the step could not tell which came first. It captures the bullet by reference because
    // the variable is filled only when Fire returns, before time is stepped.
    s->OnAssaulted.Add([&](HealthObject*) {
        auto& q = pool->poolDict[2];
        waitingWhenHit = !q.empty() && q.back().get() == bullet;
        inactiveWhenHit = !bullet->activeSelf();
    });
    bullet = Fire(pool, BulletPool::machine_gun_ammunition, {0, 1, 0}, Vector3::forward());
    StepSeconds(0.5);
    // The soldier starts with 7 hit points, so the bullet took 2. At 14 units per second it covers
    // the 3 units in about 0.2 s.
    EXPECT_EQ(s->hp, 5);
    EXPECT_TRUE(waitingWhenHit);
    EXPECT_TRUE(inactiveWhenHit);
    EXPECT_EQ(bullet->GetComponent<Trap>()->acitveCount, 1);  // counted on the bullet now waiting
    EXPECT_EQ(Waiting(pool, 2), 12u);
}

TEST_F(BulletPoolTest, BulletReleasedTwiceWaitsInItsQueueOnce) {
    BulletPool* pool = MakePool();
    // A bullet that appears inside two soldiers touches both in the same step.
    HealthObject* a = Soldier("A", {0, 0, 0});
    HealthObject* b = Soldier("B", {0.2f, 0, 0});
    StepFrames(1);
    Fire(pool, BulletPool::machine_gun_ammunition, {0.1f, 1, 0}, Vector3::forward());
    StepFrames(3);
    EXPECT_EQ(Waiting(pool, 2), 12u);
    // Together the soldiers start with 14, so any lower sum shows that at least one was hurt.
    // Whether both are is left open.
    EXPECT_LT(a->hp + b->hp, 14);
    GameObject* one = pool->GetBullet(2);
    pool->ReleaseBullet(one);
    pool->ReleaseBullet(one);
    EXPECT_EQ(Waiting(pool, 2), 12u);
    // The queue's length alone could hide a bullet listed twice in place of a missing one. Twelve
    // distinct pointers rule that out.
    std::set<GameObject*> distinct;
    for (auto& q : pool->poolDict[2]) distinct.insert(q.get());
    EXPECT_EQ(distinct.size(), 12u);
}

TEST_F(BulletPoolTest, TypeWithoutTemplateIsLoggedAndGivesNothing) {
    // The flag is shared by the whole program, so its old value is kept and put back at the end
    // for the tests that follow.
    const bool wasDebug = Debug::isDebugBuild;
    Debug::isDebugBuild = true;  // the kit's logger writes in debug builds only
    BulletPool* pool = MakePool();
    // The templates cover types 0 to 2, so 3 is the first number past the end, and -1 covers the
    // negative side. A refused request must also leave no empty queue behind, which the size check
    // below confirms.
    for (int type : {5, 3, -1}) {
        EXPECT_EQ(pool->GetBullet(type), nullptr);
        EXPECT_TRUE(LoggedAt(LogType::Error, std::to_string(type) + " 缺少对应的弹药配置，检查BulletPool的 BulletPrefab"))
            << type;
    }
    EXPECT_EQ(pool->poolDict.size(), 3u);
    EXPECT_EQ(pool->createdCount(), 36);
    Debug::isDebugBuild = wasDebug;
}

TEST_F(BulletPoolTest, LayerComesFromTheMasksSetBitAndAnEmptyMaskKeepsTheTemplates) {
    struct Case {
        // With several bits set the lowest one wins: bits 13 and 14 give layer 13. Bit 31 makes
        // the int negative and must still give 31. An empty mask gives -1, which means the bullet
        // keeps its layer.
        int mask, layer;
    } cases[] = {{1 << 15, 15}, {1 << 14, 14}, {1, 0}, {int(1u << 31), 31}, {(1 << 13) | (1 << 14), 13}, {0, -1}};
    BulletPool* pool = MakePool(1);
    const int templateLayer = world->NameToLayer("EnemyBullet");
    for (const Case& c : cases) {
        EXPECT_EQ(BulletPool::LayerFromMask(c.mask), c.layer) << c.mask;
        pool->playerLayer = c.mask;
        GameObject* b = pool->GetBullet(0, true);
        EXPECT_EQ(b->layer(), c.layer >= 0 ? c.layer : templateLayer) << c.mask;
        // The pool holds one bullet of this type, so each row gets the same one again. Without
        // this reset, the empty-mask row would see the layer left by the row before it instead of
        // the template's.
        b->set_layer(templateLayer);
        pool->ReleaseBullet(b);
    }
}

// The first pool stays the shared instance and the second does not fill itself. Destroying the
// second still clears the instance, although the first is alive, so code that asks for the
// instance afterwards must expect null.
TEST_F(BulletPoolTest, LaterPoolStaysEmptyButDestroyingItEndsThePool) {
    BulletPool* first = MakePool();
    BulletPool* second = MakePool(12, "Pool2");
    EXPECT_EQ(BulletPool::Instance(), first);
    EXPECT_TRUE(second->poolDict.empty());
    EXPECT_EQ(second->bulletRoot->childCount(), 0);
    Destroy(second->gameObject());
    StepFrames(1);
    EXPECT_EQ(BulletPool::Instance(), nullptr);
    EXPECT_NE(first->GetBullet(2), nullptr);  // the first still works for whoever holds it
}

TEST_F(BulletPoolTest, EnemyBulletsTouchOnlySoldiers) {
    BulletPool* pool = MakePool();
    struct Case {
        const char* layer;
        bool touches;
    } cases[] = {{"Soldier", true}, {"Enemy", false}, {"Boss", false}, {"Wall", false}, {"Ground", false},
                 {"Default", false}, {"Trap", false}, {"Door", false}, {"Bullet", false}, {"EnemyBullet", false}};
    // Each row gives the same kind of target another layer, so the layer alone decides whether the
    // bullet hits. The soldier starts with 7 hit points, and fewer than 7 means it was touched.
    for (const Case& c : cases) {
        GameObject* target = Soldier("T", {0, 0, 2})->gameObject();
        target->set_layer(world->NameToLayer(c.layer));
        StepFrames(1);
        Fire(pool, BulletPool::machine_gun_ammunition, {0, 1, 0}, Vector3::forward());
        StepSeconds(0.4);
        EXPECT_EQ(target->GetComponent<HealthObject>()->hp < 7, c.touches) << c.layer;
        DestroyImmediate(target);
        // A bullet that passed its target needs about 0.86 s to use up its range. The extra second
        // brings it back to the pool before the next target appears.
        StepSeconds(1);
    }
}

}  // namespace
