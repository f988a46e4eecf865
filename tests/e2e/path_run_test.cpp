// Whole-game run of a shipped level: the bot drags the army through the doors its plan wants, and
// the army where the road first stops for a fight is what those doors make of it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestWorld.h"
#include "army/DoorPrediction.h"
#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "army/SelecDoor.h"
#include "tools/Bot.h"
#include "tools/GameBot.h"
#include "app/RunExe.h"
#include "tools/Game.h"
#include "tools/StartScene.h"
#include "combat/RegularMovingBody.h"
#include "combat/ShotTower.h"
#include "combat/Trap.h"
#include "flow/Scene.h"
#include "path/PlayerWayLineMove.h"
#include "platform/data/Settings.h"
#include "platform/physics/Physics.h"

using namespace engine;
using namespace door_prediction;

namespace {

// The rows (0-based) of the shipped levels whose road holds at least two door pairs, in table order.
std::vector<std::pair<int, std::string>> DoorLevelRows() {
    const std::string data = testing_support::SourceDir() + "/data/Resources/";
    auto read = testing_support::ReadAll;
    std::vector<std::pair<int, std::string>> rows;
    auto table = nlohmann::json::parse(read(data + "Data/LevelSceneData.json"));
    int row = 0;
    for (auto& r : table["Table"]) {
        const std::string level = r["prefeb"]["template"].get<std::string>();
        const std::string text = read(data + level + ".json");
        size_t doors = 0;
        // Counts the piece's name in the raw text. Both quotes belong to the pattern, so a longer
        // name that merely starts the same way is not counted.
        for (size_t at = text.find("\"Pieces/DoorPair\""); at != std::string::npos; at = text.find("\"Pieces/DoorPair\"", at + 1))
            ++doors;
        if (doors >= 2) rows.emplace_back(row, r["sceneKey"].get<std::string>());
        // Advances for skipped levels too, since the row is later stored as CurrentLevel and must
        // match the whole table, not the filtered list.
        ++row;
    }
    return rows;
}

// What one Run saw. If the army is gone before the road stops, reachedStop stays false and atStop
// stays empty.
struct RunResult {
    int doorsPassed = 0;
    int upgrades = 0, downgrades = 0;
    bool reachedStop = false;
    bool armyGone = false;  // the doors took every soldier before the first fight
    int soldiersAtTheTap = 0, runningAtTheTap = 0;  // the starting soldiers, and those running
    std::vector<Unit> atStop;
    std::vector<std::string> mismatches;  // doors whose effect differed from the prediction
};

class PathRunE2E : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        tools::RegisterAllTypes();
        Debug::isDebugBuild = true;  // the kit's diagnostics in the log
    }

    // Needed between two runs in one test. The old world is reset first because a plain assignment
    // would build the new one while the old still lived. The numbered save folder keeps one run's
    // progress out of the next.
    void FreshWorld() {
        world->DestroyAll();
        world.reset();
        WorldOptions o;
        o.saveFolder = saveDir + "/" + std::to_string(++worlds_);
        o.dataRoot = testing_support::SourceDir() + "/data";
        world = std::make_unique<World>(o);
        world->GetSystem<PhysicsSystem>();
    }
    int worlds_ = 0;

    // Doors alone shape the army in these runs: the road's hazards are switched off so that their
    // losses do not blur what each door pair makes (hazard_run_test plays them).
    static void SwitchOffHazards() {
        for (auto* t : FindObjectsOfType<Scripts::TamskGameKit::Tools::ShotTower>()) t->gameObject()->SetActive(false);
        // A trap with a RegularMovingBody is a tower's bullet and is left alone; switching off the
        // towers stops the source.
        for (auto* t : FindObjectsOfType<Scripts::TamskGameKit::Tools::Trap>())
            if (!t->GetComponent<Scripts::TamskGameKit::Tools::RegularMovingBody>()) t->gameObject()->SetActive(false);
    }

    // Plays a level (0 is the first) from the tap to the first point where the army stops to fight.
    RunResult Run(const std::string& plan, int level = 0) {
        tools::UseGameBot({plan, -1});
        Settings::SetInt("CurrentLevel", level);
        EXPECT_NE(tools::LoadStartScene(*world), nullptr) << Resources::lastError();
        tools::BotDriver bot(*world);
        EXPECT_TRUE(bot.hasBot());
        RunResult r;
        // A passed door whose effect is still to be judged: the army it should make, and the world
        // time at which to compare.
        struct Pending {
            Ref<SelecDoor> door;
            std::vector<Unit> want;
            double settleAt;
        };
        std::vector<Pending> pending;
        std::vector<Unit> previous;
        // Holds whether each door can still be counted. A door counts once, when its isFirst goes
        // from true to false; one first seen with isFirst already false is never counted.
        std::map<SelecDoor*, bool> armed;
        // At most 3600 frames. When the army is gone the loop still runs until the waiting
        // predictions are judged, so the door that took the last soldier is checked too.
        for (int frame = 0; frame < 60 * 60 && !r.reachedStop && !(r.armyGone && pending.empty()); ++frame) {
            bot.BeforeFrame(*world);
            StepFrames(1);
            // Repeated after every step, so a hazard that appears during the run is off before the
            // next one.
            SwitchOffHazards();
            ModelParent* army = ModelParent::Instance.get();
            PlayerWayLineMove* runner = PlayerWayLineMove::Instance();
            if (!army || !runner) continue;
            for (SelecDoor* d : FindObjectsOfType<SelecDoor>()) {
                if (!armed.count(d)) armed[d] = d->isFirst;
                if (armed[d] && !d->isFirst) {
                    armed[d] = false;
                    ++r.doorsPassed;
                    // The left door is the upgrade: a y scale above 1.0 means it was chosen,
                    // otherwise the pair counts as a downgrade.
                    const bool up = d->leftDoor->localScale().y > 1.0f;  // the chosen door swells
                    (up ? r.upgrades : r.downgrades)++;
                    // The prediction starts from the army of the frame before, as this step may
                    // already have changed it. A door passed at 10.0 s is judged from 11.5 s on; a
                    // second door changing the army within that time would show up as a mismatch.
                    pending.push_back({d, up ? Upgraded(previous) : Downgraded(previous), world->time() + 1.5});
                }
            }
            for (auto it = pending.begin(); it != pending.end();) {
                if (world->time() < it->settleAt) {
                    ++it;
                    continue;
                }
                if (ArmyOf(*army) != it->want)
                    r.mismatches.push_back(it->door->gameObject()->name() + ": want " + Describe(it->want) + " got " +
                                           Describe(ArmyOf(*army)));
                it = pending.erase(it);
            }
            // Taken once, in the first frame where the runner has its move sequence. A soldier
            // without an animator counts as present but not running, so the two numbers then
            // differ.
            if (r.soldiersAtTheTap == 0 && runner->seq_MoveToNext) {
                for (auto& ref : army->childList)
                    if (auto* c = ref ? ref->GetComponent<ModelChild>() : nullptr) {
                        ++r.soldiersAtTheTap;
                        if (c->anim && c->anim->GetBool("StartRun")) ++r.runningAtTheTap;
                    }
            }
            // Must come after the door check above, which needs the army as it was before this
            // frame.
            previous = ArmyOf(*army);
            if (army->CheckLastChild()) r.armyGone = true;
            WayPoint* at = runner->currentWayPoint.get();
            // The first way point is left out because the army starts there; counting it could end
            // the run before any door.
            if (at && at != runner->currentWayLine->wayPointList.front().get() && at->arriveState != ArriveState::Motion) {
                r.reachedStop = true;
                r.atStop = previous;
            }
        }
        // Fails if the road stops less than 1.5 s after a door, or the frames run out, with a
        // prediction still unjudged.
        EXPECT_TRUE(pending.empty());
        return r;
    }
};

TEST_F(PathRunE2E, WinningPlanTakesEveryUpgradeDoorAndTheArmyIsWhatTheyPredict) {
    const auto doorLevels = DoorLevelRows();
    ASSERT_FALSE(doorLevels.empty());
    RunResult r = Run("w", doorLevels.front().first);
    ASSERT_TRUE(r.reachedStop);
    EXPECT_GE(r.doorsPassed, 2);
    EXPECT_EQ(r.upgrades, r.doorsPassed);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(r.mismatches.empty()) << r.mismatches.front();
    EXPECT_FALSE(r.atStop.empty());
    EXPECT_GT(r.soldiersAtTheTap, 0);
    EXPECT_EQ(r.runningAtTheTap, r.soldiersAtTheTap) << "the tap starts every soldier's run";
}

TEST_F(PathRunE2E, LosingPlanTakesTheDowngradeDoorsAndEndsSmaller) {
    const auto doorLevels = DoorLevelRows();
    ASSERT_FALSE(doorLevels.empty());
    const int row = doorLevels.front().first;
    RunResult lose = Run("l", row);
    ASSERT_TRUE(lose.reachedStop || lose.armyGone) << "the downgrades may take the whole army";
    EXPECT_GE(lose.doorsPassed, 2);
    EXPECT_EQ(lose.downgrades, lose.doorsPassed);
    EXPECT_TRUE(lose.mismatches.empty()) << lose.mismatches.front();
    FreshWorld();
    RunResult win = Run("w", row);
    ASSERT_TRUE(win.reachedStop);
    EXPECT_LT(Total(lose.atStop), Total(win.atStop));
    // Also holds when the downgrades took the whole army, as atStop is then empty.
    EXPECT_LT(lose.atStop.size(), win.atStop.size());
}

TEST_F(PathRunE2E, EveryShippedLevelRunsToItsFirstFightThroughItsDoors) {
    const auto doorLevels = DoorLevelRows();
    ASSERT_GE(doorLevels.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const int level = doorLevels[i].first;
        // The first run uses the world from SetUp; each of the other seven gets a fresh one, here
        // or before the losing plan.
        if (i > 0) FreshWorld();
        for (const char* plan : {"w", "l"}) {
            if (std::string(plan) == "l") FreshWorld();
            RunResult r = Run(plan, level);
            const std::string what = "level " + std::to_string(level + 1) + " plan " + plan;
            // Only the losing plan may end with no army; the winning plan has to reach the fight.
            ASSERT_TRUE(r.reachedStop || (r.armyGone && std::string(plan) == "l")) << what;
            auto& scenes = Scripts::TamskGameKit::Manager::SceneManager::Instance();
            ASSERT_TRUE(scenes.currentSceneRoot);
            // Shows that the row put in CurrentLevel loaded the level the table names for it.
            EXPECT_EQ(scenes.currentSceneRoot->gameObject()->name(), doorLevels[i].second + "(Clone)");
            EXPECT_GE(r.doorsPassed, 2) << what;
            EXPECT_EQ(std::string(plan) == "w" ? r.upgrades : r.downgrades, r.doorsPassed) << what;
            EXPECT_TRUE(r.mismatches.empty()) << what << ": " << r.mismatches.front();
        }
    }
}

}  // namespace
