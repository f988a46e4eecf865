// The shipped start scene's pool: filled once, outside the level roots, and kept across levels.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "tools/Game.h"
#include "tools/StartScene.h"
#include "combat/BulletPool.h"
#include "combat/RegularMovingBody.h"
#include "flow/GameManager.h"
#include "flow/Scene.h"
#include "platform/data/Resources.h"

using namespace engine;
using namespace Scripts::TamskGameKit;
using Tools::BulletPool;

namespace {

class StartScenePool : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        tools::RegisterAllTypes();
    }
    // Asks the scene manager afresh on each call, because the root is replaced when the level
    // changes. Gives null while no level is loaded.
    static Transform* LevelRoot() {
        auto* scene = Manager::SceneManager::Instance().currentSceneRoot.get();
        return scene ? scene->transform() : nullptr;
    }
};

TEST_F(StartScenePool, PoolLivesOutsideTheLevelsAndOutlivesThem) {
    ASSERT_NE(tools::LoadStartScene(*world), nullptr) << Resources::lastError();
    StepFrames(3);
    BulletPool* pool = BulletPool::Instance();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->createdCount(), 36);
    ASSERT_NE(LevelRoot(), nullptr);
    EXPECT_FALSE(pool->bulletRoot->IsChildOf(LevelRoot()));
    // The second argument of GetBullet picks the side: left out, the bullet gets the enemy layer;
    // true gives the layer of the army's own shots.
    EXPECT_EQ(pool->GetBullet(BulletPool::machine_gun_ammunition)->layer(), world->NameToLayer("EnemyBullet"));
    EXPECT_EQ(pool->GetBullet(BulletPool::arrow, true)->layer(), world->NameToLayer("Bullet"));

    // A bullet in flight when the level changes flies on and comes back to the same pool.
    GameObject* bullet = pool->GetBullet(BulletPool::machine_gun_ammunition);
    auto* body = bullet->GetComponent<Tools::RegularMovingBody>();
    body->dir = Vector3::forward();
    bullet->SetActive(true);
    body->StartMoving();
    GameObject* oldLevel = LevelRoot()->gameObject();
    // The reference tests false once its object is destroyed, which the raw pointer cannot show.
    // After the change oldLevel serves only for comparing addresses and must not be dereferenced.
    Ref<GameObject> oldRef = oldLevel;
    GameManager::Instance()->NextLevel();
    StepSeconds(2);
    EXPECT_FALSE(oldRef);
    EXPECT_NE(LevelRoot()->gameObject(), oldLevel);
    EXPECT_EQ(BulletPool::Instance(), pool);
    // Still 36 after the change of level: the pool was neither filled again nor grown.
    EXPECT_EQ(pool->createdCount(), 36);
    EXPECT_FALSE(bullet->activeSelf());
    // A returned bullet joins the back of its own kind's queue.
    EXPECT_EQ(pool->poolDict[BulletPool::machine_gun_ammunition].back().get(), bullet);
}

}  // namespace
