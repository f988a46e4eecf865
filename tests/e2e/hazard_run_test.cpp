// Whole-game runs through a level with a shot tower and traps: the bot's winning plan steers
// around them, its losing plan into them, and the soldiers they cost are counted as the run goes.
#include <gtest/gtest.h>

#include <set>

#include "TestWorld.h"
#include "tools/Bot.h"
#include "tools/GameBot.h"
#include "tools/Game.h"
#include "tools/StartScene.h"
#include "combat/BulletPool.h"
#include "combat/HealthObject.h"
#include "combat/RegularMovingBody.h"
#include "combat/ShotTower.h"
#include "combat/Trap.h"
#include "flow/GameManager.h"
#include "platform/data/Resources.h"
#include "platform/data/Settings.h"
#include "platform/physics/Physics.h"

using namespace engine;
using namespace Scripts::TamskGameKit;
using Tools::HealthObject;
using Tools::Trap;

namespace {

// The level row (0-based) of the shipped level that holds a tower and traps.
constexpr int kHazardLevelRow = 7;

struct HazardToll {
    int hits = 0;   // hit points taken from soldiers by traps and tower bullets, counted per hit
    int kills = 0;  // soldiers those hits killed
    int bulletHits = 0;  // of those, by the tower's bullets
};

class HazardRunE2E : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        tools::RegisterAllTypes();
    }

    // Plays the hazard level once, in a world of its own, with the bot's plan letter; returns what
    // the hazards cost.
    HazardToll Play(char plan) {
        world->DestroyAll();
        world.reset();
        WorldOptions o;
        o.saveFolder = saveDir;
        o.dataRoot = testing_support::SourceDir() + "/data";
        world = std::make_unique<World>(o);
        world->GetSystem<PhysicsSystem>();
        watchedTraps_.clear();
        watchedSoldiers_.clear();
        Settings::SetInt("CurrentLevel", kHazardLevelRow);
        EXPECT_NE(tools::LoadStartScene(*world), nullptr) << Resources::lastError();
        tools::UseGameBot({std::string(1, plan), 1});
        tools::BotDriver bot(*world);
        HazardToll toll;
        for (int frame = 0; frame < 60 * 120 && !world->quitRequested(); ++frame) {
            if (!bot.BeforeFrame(*world)) break;
            Watch(toll);
            world->Step(1.0f / 60.0f);
            hazardContact_ = Contact::None;
        }
        return toll;
    }

    // A hazard's damage follows its contact signal in the same call, so a soldier's damage that
    // comes right after one is the hazard's.
    void Watch(HazardToll& toll) {
        for (Trap* t : world->FindObjectsOfType<Trap>(true)) {
            if (!watchedTraps_.insert(t->GetInstanceID()).second) continue;
            const bool bullet = t->GetComponent<Tools::RegularMovingBody>() != nullptr;
            t->OnCollisionOrTrigger.Add([this, bullet] { hazardContact_ = bullet ? Contact::Bullet : Contact::Trap; });
        }
        for (HealthObject* h : world->FindObjectsOfType<HealthObject>(true)) {
            if (!h->CompareTag("Player") || !watchedSoldiers_.insert(h->GetInstanceID()).second) continue;
            h->OnTakeDamage.Add([this, &toll](HealthObject* o, int) {
                if (hazardContact_ == Contact::None) return;
                toll.bulletHits += hazardContact_ == Contact::Bullet;
                hazardContact_ = Contact::None;
                ++toll.hits;
                if (o->hp == 0) ++toll.kills;
            });
        }
    }

    enum class Contact { None, Trap, Bullet };
    Contact hazardContact_ = Contact::None;
    std::set<int> watchedTraps_, watchedSoldiers_;
};

TEST_F(HazardRunE2E, LosingPlanLosesSoldiersToHazardsAndTheWinningPlanFewer) {
    const HazardToll lose = Play('l');
    const HazardToll win = Play('w');
    RecordProperty("lose_kills", lose.kills);
    RecordProperty("lose_bullet_hits", lose.bulletHits);
    RecordProperty("win_kills", win.kills);
    EXPECT_GE(lose.kills, 2) << "hits " << lose.hits;
    EXPECT_GE(lose.bulletHits, 1);
    EXPECT_LT(win.kills, lose.kills) << "win hits " << win.hits << ", lose hits " << lose.hits;
    EXPECT_LT(win.hits, lose.hits);
}

}  // namespace
