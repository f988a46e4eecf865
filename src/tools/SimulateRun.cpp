// One simulated run: the observer that records what happened from the game's objects, and the
// run itself (a fresh world, the bot steering, an optional replay kept beside it).
#include "tools/Simulate.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "tools/Bot.h"
#include "tools/Game.h"
#include "tools/GameBot.h"
#include "tools/Replay.h"
#include "tools/SimulateReport.h"
#include "tools/StartScene.h"
#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "flow/GameManager.h"
#include "path/PlayerWayLineMove.h"
#include "path/WayPoint.h"
#include "platform/core/Debug.h"
#include "platform/core/Runner.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/data/Settings.h"
#include "platform/data/SettingsStore.h"
#include "ui/LevelPanels.h"

using namespace engine;
using namespace Scripts::TamskGameKit::UI::Panel;

namespace tools {
namespace {

uint64_t SplitMix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

char PlanLetter(const std::string& plan) { return plan == "win" ? 'w' : plan == "lose" ? 'l' : 'r'; }

bool Visible(Component* c) { return c && c->gameObject()->activeInHierarchy(); }

// ---- what one run records: read from the game's objects each frame, never steering anything ----
class RunObserver {
public:
    RunObserver(SimRun& r, double maxSeconds) : r_(r), maxSeconds_(maxSeconds) {}

    // False once the run has its outcome.
    bool BeforeFrame(World& w) {
        GameManager* gm = GameManager::Instance();
        const double now = w.time();
        switch (phase_) {
            case Phase::Waiting: {
                MainMenuPanel* start = MainMenuPanel::Instance();
                bool waitingForTap = start && start->tapToStartButton && start->tapToStartButton->activeInHierarchy();
                // The level starts with the tap that hides the start button.
                if (waitingForTap) sawStartButton_ = true;
                if (gm && sawStartButton_ && !waitingForTap && !gm->isAccountSettled()) {
                    phase_ = Phase::Playing;
                    startTime_ = now;
                    goldStart_ = gm->gold;
                    SampleStart();
                } else if (now > kStartLimit) {
                    return Finish("error", now);  // the bot never got the level started
                }
                return true;
            }
            case Phase::Playing:
                if (!gm) return Finish("error", now);
                Sample();
                if (gm->isAccountSettled()) {
                    phase_ = Phase::Settling;
                    settleTime_ = now;
                } else if (now - startTime_ > maxSeconds_) {
                    DescribeStall();
                    return Finish("timeout", now);
                }
                return true;
            case Phase::Settling:
                if (!gm) return Finish("error", now);
                // The victory panel opens on the next tween update; the failure panel at once.
                if (Visible(VictoryPanel::Instance())) return Finish("win", settleTime_);
                if (Visible(FailurePanel::Instance())) return Finish("lose", settleTime_);
                if (now - settleTime_ > 5.0) return Finish("error", settleTime_);
                return true;
            case Phase::Done:
                return false;
        }
        return false;
    }
    bool done() const { return phase_ == Phase::Done; }

private:
    enum class Phase { Waiting, Playing, Settling, Done };
    static constexpr double kStartLimit = 60.0;

    bool Finish(const char* outcome, double endTime) {
        r_.outcome = outcome;
        r_.seconds = phase_ == Phase::Waiting ? 0.0 : std::max(0.0, endTime - startTime_);
        if (GameManager* gm = GameManager::Instance()) r_.gold = gm->gold - goldStart_;
        phase_ = Phase::Done;
        return false;
    }

    // Into the run's log: where a run that never settled stands, for whoever reads it next.
    static void DescribeStall() {
        std::string s = "simulate: the level did not settle.";
        if (PlayerWayLineMove* runner = PlayerWayLineMove::Instance()) {
            WayPoint* at = runner->currentWayPoint.get();
            s += std::string(" The runner is at ") + (at ? at->gameObject()->name() + " (" + ArriveStateName(at->arriveState) + ")" : "no point") + ".";
        }
        if (ModelParent* army = ModelParent::Instance) {
            s += " Under the army object:";
            for (Transform* t : army->transform()->children()) {
                auto* c = t->GetComponent<ModelChild>();
                s += " " + t->gameObject()->name() + (c ? (c->isOnQuene ? " (in the army" : " (stray") + std::string(c->IsDead() ? ", dead)" : ")") : " (no soldier)");
                bool listed = false;
                for (auto& r : army->childList) listed = listed || r.get() == t->gameObject();
                if (!listed) s += " not listed;";
            }
            s += " childList holds " + std::to_string(army->childList.size()) + ".";
        }
        Debug::LogWarning(s);
    }

    // Soldiers of the army that still live.
    static int ArmySize() {
        ModelParent* army = ModelParent::Instance;
        if (!army) return -1;
        int n = 0;
        for (auto& r : army->childList)
            if (GameObject* g = r.get())
                if (auto* c = g->GetComponent<ModelChild>(); c && !c->IsDead()) ++n;
        return n;
    }

    void SampleStart() {
        r_.armyStart = ArmySize();
        r_.kind = r_.armyStart >= 0 ? "runner" : HasComponentNamed("BlockRoller") ? "puzzle" : "other";
    }

    // Found by its registered name, so the probe needs no header of that folder.
    static bool HasComponentNamed(const char* name) {
        const TypeInfo* want = TypeRegistry::Get().Find(name);
        if (!want) return false;
        for (GameObject* root : World::Current()->roots())
            for (Component* c : root->GetComponentsInChildren<Component>(true))
                if (const TypeInfo* t = TypeRegistry::Get().TypeOf(c); t && t->IsA(want)) return true;
        return false;
    }

    // Army sizes on arriving at each fight point, and every army soldier that dies.
    void Sample() {
        if (PlayerWayLineMove* runner = PlayerWayLineMove::Instance()) {
            WayPoint* at = runner->currentWayPoint.get();
            // The point the army starts on is no arrival.
            if (!sampled_) {
                sampled_ = true;
                lastPoint_ = at;
            } else if (at && at != lastPoint_.get()) {
                lastPoint_ = at;
                int* slot = at->arriveState == ArriveState::Attack ? &r_.armyAtFight
                            : at->arriveState == ArriveState::Wall ? &r_.armyAtWall
                            : at->arriveState == ArriveState::Stop ? &r_.armyAtBoss
                                                                   : nullptr;
                if (slot && *slot < 0) *slot = ArmySize();
            }
        }
        for (ModelChild* c : FindObjectsOfType<ModelChild>(true))
            if (c->isOnQuene && c->IsDead() && counted_.insert(c->gameObject()->GetInstanceID()).second) ++r_.soldiersLost;
    }

    SimRun& r_;
    double maxSeconds_;
    Ref<WayPoint> lastPoint_;
    bool sampled_ = false;
    bool sawStartButton_ = false;
    std::set<int> counted_;
    Phase phase_ = Phase::Waiting;
    double startTime_ = 0, settleTime_ = 0;
    int goldStart_ = 0;
};

}  // namespace

uint32_t RunSeed(uint32_t seed, int level, const std::string& plan, int run) {
    uint64_t x = SplitMix(seed);
    x = SplitMix(x ^ (uint64_t)level);
    x = SplitMix(x ^ (uint64_t)(unsigned char)PlanLetter(plan));
    x = SplitMix(x ^ (uint64_t)run);
    return (uint32_t)(x >> 32);
}

SimRun PlayOneRun(const std::string& dataRoot, const std::string& saveDir, int level, const std::string& plan, int run,
                  uint32_t seed, double maxSeconds, const std::string& replayFile) {
    SimRun r;
    r.level = level;
    r.plan = plan;
    r.run = run;
    r.seed = seed;
    r.outcome = "error";
    RegisterAllTypes();
    UseGameBot({std::string(1, PlanLetter(plan)), -1, seed});
    ReplayRecorder recorder;
    std::string error;
    const bool recording = !replayFile.empty() && recorder.Open(replayFile, error);
    if (!replayFile.empty() && !recording) Debug::LogWarning("simulate: " + error);
    WorldOptions wo;
    wo.saveFolder = saveDir;
    wo.dataRoot = dataRoot;
    World world(wo);
    world.MakeCurrent();
    world.GetSystem<engine::SettingsSystem>().store().DeleteAll();
    world.GetSystem<engine::SettingsSystem>().store().SetInt("CurrentLevel", level - 1);
    if (recording)
        recorder.Begin(world, {wo.randomSeed, false, std::string(1, PlanLetter(plan)) + " " + std::to_string(seed) + " -1"});
    StartGameSystems(world);
    if (!LoadStartScene(world)) {
        Debug::LogError("simulate: cannot load the start scene: " + Resources::lastError());
        return r;
    }
    BotDriver bot(world);
    RunObserver observer(r, maxSeconds);
    RunOptions ro;
    // Enough for the start, the longest allowed run and the ending.
    ro.seconds = maxSeconds + 120.0;
    ro.beforeFrame = [&](World& w) {
        if (!observer.BeforeFrame(w) || !bot.BeforeFrame(w)) return false;
        if (recording) recorder.BeforeStep(w, ro.dt);
        return true;
    };
    if (recording) ro.afterFrame = [&](World& w) { recorder.AfterStep(w); };
    RunHeadless(world, ro);
    // A level the game refused (or could not make) ends the run at once: an error, not a stall.
    if (std::string why = GameStopReason(); !why.empty()) {
        Debug::LogError("simulate: " + why);
        // On the run's own output too, where the parent reads the reason its line gives.
        std::fprintf(stderr, "%s\n", why.c_str());
        r.outcome = "error";
        return r;
    }
    if (!observer.done()) r.outcome = "timeout";
    if (recording && !recorder.End(world, "simulate: " + r.outcome + " after " + FixedText(r.seconds, 2) + " s of play", error))
        Debug::LogWarning("simulate: " + error);
    return r;
}

}  // namespace tools
