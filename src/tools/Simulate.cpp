#include "tools/Simulate.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <thread>

#include "tools/Bot.h"
#include "tools/ToolOptions.h"
#include "tools/GameBot.h"
#include "tools/HeldLog.h"
#include "tools/SimulateReport.h"
#include "tools/Game.h"
#include "tools/StartScene.h"
#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "flow/GameManager.h"
#include "path/PlayerWayLineMove.h"
#include "path/WayPoint.h"
#include "platform/core/Debug.h"
#include "platform/core/Runner.h"
#include "platform/core/World.h"
#include "platform/data/Settings.h"
#include "platform/data/Resources.h"
#include "platform/data/SettingsStore.h"
#include "ui/LevelPanels.h"

extern char** environ;

namespace fs = std::filesystem;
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
                  uint32_t seed, double maxSeconds) {
    SimRun r;
    r.level = level;
    r.plan = plan;
    r.run = run;
    r.seed = seed;
    r.outcome = "error";
    RegisterAllTypes();
    UseGameBot({std::string(1, PlanLetter(plan)), -1, seed});
    WorldOptions wo;
    wo.saveFolder = saveDir;
    wo.dataRoot = dataRoot;
    World world(wo);
    world.MakeCurrent();
    world.GetSystem<engine::SettingsSystem>().store().DeleteAll();
    world.GetSystem<engine::SettingsSystem>().store().SetInt("CurrentLevel", level - 1);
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
    ro.beforeFrame = [&](World& w) { return observer.BeforeFrame(w) && bot.BeforeFrame(w); };
    RunHeadless(world, ro);
    if (!observer.done()) r.outcome = "timeout";
    return r;
}

namespace {

int LevelCount(const std::string& dataRoot, std::string& error) {
    std::string file = dataRoot + "/Resources/Data/LevelSceneData.json", text;
    if (!Resources::ReadFile(file, text, error)) return -1;
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("Table") || !j["Table"].is_array()) {
        error = file + ": expected a level table {\"Table\": [...]} (troopline check says more)";
        return -1;
    }
    return (int)j["Table"].size();
}

struct Job {
    int level;
    std::string plan;
    int run;
    uint32_t seed;
    std::string name;  // file stem inside the work folder
};

// Spawns this same executable for one run; its output goes to a file next to its result.
pid_t SpawnRun(const std::string& exe, const Job& j, const std::string& work, const std::string& dataRoot,
               double maxSeconds) {
    std::vector<std::string> args{exe,
                                  "simulate",
                                  "--child-run",
                                  std::to_string(j.run),
                                  "--levels",
                                  std::to_string(j.level),
                                  "--plan",
                                  j.plan,
                                  "--seed",
                                  std::to_string(j.seed),
                                  "--max-seconds",
                                  FixedText(maxSeconds, 3),
                                  "--data-dir",
                                  dataRoot,
                                  "--out",
                                  work + "/" + j.name,
                                  "--result",
                                  work + "/" + j.name + ".csv"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    std::string out = work + "/" + j.name + ".out";
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

class Progress {
public:
    explicit Progress(size_t total) : total_(total), tty_(isatty(STDERR_FILENO)) {}
    void Show(size_t done, size_t running) {
        if (!tty_) return;
        const int width = 30;
        int filled = total_ ? (int)(width * done / total_) : width;
        std::string bar(filled, '#');
        bar += std::string(width - filled, '-');
        std::fprintf(stderr, "\r  [%s] %zu/%zu runs, %zu playing ", bar.c_str(), done, total_, running);
        std::fflush(stderr);
    }
    void End() {
        if (tty_) std::fputs("\n", stderr);
    }

private:
    size_t total_;
    bool tty_;
};

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    return (bool)f;
}

int RunChild(const SimulateOptions& o, const DataRootResolver& resolveDataRoot) {
    std::string dataRoot, error;
    if (!resolveDataRoot(o.dataDir, dataRoot, error)) {
        std::fprintf(stderr, "troopline simulate: %s\n", error.c_str());
        return 2;
    }
    // The run's own settings folder; the parent removes its work folder afterwards.
    std::error_code ec;
    fs::create_directories(o.outDir, ec);
    auto log = std::make_shared<FileSink>(o.outDir + "/run.log");
    SimRun r;
    {
        HeldLog held(log->ok() ? log : nullptr);
        r = PlayOneRun(dataRoot, o.outDir, o.levelFrom, o.plans[0], o.childRun, o.seed, o.maxSeconds);
    }
    if (!WriteFile(o.result, SimCsvRow(r) + "\n")) {
        std::fprintf(stderr, "troopline simulate: cannot write %s\n", o.result.c_str());
        return 2;
    }
    return 0;
}

}  // namespace

int RunSimulateCommand(const std::vector<std::string>& args, const DataRootResolver& resolveDataRoot) {
    SimulateOptions o;
    std::string error;
    if (!ParseSimulateCommandLine(args, o, error)) {
        std::fprintf(stderr, "troopline simulate: %s\n", error.c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(SimulateUsageText(), stdout);
        return 0;
    }
    if (o.childRun >= 0) return RunChild(o, resolveDataRoot);

    std::string dataRoot;
    if (!resolveDataRoot(o.dataDir, dataRoot, error)) {
        std::fprintf(stderr, "troopline simulate: %s\n", error.c_str());
        return 2;
    }
    int count = LevelCount(dataRoot, error);
    if (count < 0) {
        std::fprintf(stderr, "troopline simulate: %s\n", error.c_str());
        return 2;
    }
    int from = o.levelFrom, to = o.levelTo < 0 ? count : o.levelTo;
    if (count == 0 || from > count || to > count) {
        std::fprintf(stderr, "troopline simulate: the level table has %d level%s; --levels %d-%d is outside it\n", count,
                     count == 1 ? "" : "s", from, to);
        return 2;
    }
    std::error_code ec;
    fs::create_directories(o.outDir, ec);
    if (!fs::is_directory(o.outDir, ec)) {
        std::fprintf(stderr, "troopline simulate: cannot make the folder %s\n", o.outDir.c_str());
        return 2;
    }
    const std::string work = (fs::path(o.outDir) / ".runs").string();
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec || exe.empty()) {
        std::fprintf(stderr, "troopline simulate: cannot find the running executable\n");
        return 2;
    }

    std::vector<Job> jobs;
    for (int l = from; l <= to; ++l)
        for (auto& p : o.plans)
            for (int r = 0; r < o.runs; ++r)
                jobs.push_back({l, p, r, RunSeed(o.seed, l, p, r),
                                "L" + std::to_string(l) + "-" + p + "-" + std::to_string(r)});
    int parallel = o.jobs > 0 ? o.jobs : (int)std::max(1u, std::thread::hardware_concurrency());
    parallel = std::min<int>(parallel, (int)jobs.size());

    std::vector<SimRun> results(jobs.size());
    std::map<pid_t, size_t> running;
    std::vector<std::string> failures, stalls;
    size_t next = 0, done = 0;
    Progress progress(jobs.size());
    const auto wallStart = std::chrono::steady_clock::now();
    progress.Show(0, 0);
    while (done < jobs.size()) {
        while (next < jobs.size() && (int)running.size() < parallel) {
            pid_t pid = SpawnRun(exe, jobs[next], work, dataRoot, o.maxSeconds);
            if (pid < 0) {
                results[next] = {jobs[next].level, "", jobs[next].plan, jobs[next].run, jobs[next].seed, "error"};
                failures.push_back(jobs[next].name + ": could not start a process");
                ++done;
            } else {
                running[pid] = next;
            }
            ++next;
        }
        progress.Show(done, running.size());
        if (running.empty()) continue;
        int status = 0;
        pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) break;
        auto it = running.find(pid);
        if (it == running.end()) continue;
        const Job& j = jobs[it->second];
        SimRun& r = results[it->second];
        std::ifstream in(work + "/" + j.name + ".csv");
        std::string line;
        bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::getline(in, line) && ParseSimCsvRow(line, r);
        if (!ok || r.outcome == "error") {
            if (!ok) r = {j.level, "", j.plan, j.run, j.seed, "error"};
            failures.push_back(j.name + ": " +
                               (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                                    : ok ? "the bot could not play the level to its end"
                                                         : "exit status " + std::to_string(WEXITSTATUS(status))) +
                               " (log: " + work + "/" + j.name + ".out, " + work + "/" + j.name + "/run.log)");
        } else if (r.outcome == "timeout") {
            stalls.push_back(work + "/" + j.name + "/run.log");
        }
        running.erase(it);
        ++done;
        progress.Show(done, running.size());
    }
    progress.End();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    std::string csv = std::string(SimCsvHeader()) + "\n";
    for (auto& r : results) csv += SimCsvRow(r) + "\n";
    double played = 0;
    for (auto& r : results) played += r.seconds;
    char about[512];
    std::snprintf(about, sizeof about,
                  "%zu runs: levels %d-%d, %d run%s per level and plan, seed %u, %d parallel processes. "
                  "%.1f s of play simulated in %.1f s of wall time (%.1f game seconds per wall second).",
                  jobs.size(), from, to, o.runs, o.runs == 1 ? "" : "s", o.seed, parallel, played, wall,
                  wall > 0 ? played / wall : 0.0);
    const std::string csvPath = (fs::path(o.outDir) / "simulation.csv").string();
    const std::string htmlPath = (fs::path(o.outDir) / "report.html").string();
    const std::string svgPath = (fs::path(o.outDir) / "report.svg").string();
    if (!WriteFile(csvPath, csv) || !WriteFile(htmlPath, SimReportHtml(results, about)) ||
        !WriteFile(svgPath, SimReportSvg(results))) {
        std::fprintf(stderr, "troopline simulate: cannot write the results into %s\n", o.outDir.c_str());
        return 2;
    }
    std::fputs(SimSummaryTable(results).c_str(), stdout);
    std::printf("%s\nwrote %s, %s and %s\n", about, csvPath.c_str(), htmlPath.c_str(), svgPath.c_str());
    // A run that never settled is a result, not a failure; its log says where it stood.
    if (!stalls.empty()) {
        std::printf("%zu run%s did not settle within %.0f s of play; their logs:\n", stalls.size(),
                    stalls.size() == 1 ? "" : "s", o.maxSeconds);
        for (auto& f : stalls) std::printf("  %s\n", f.c_str());
    }
    if (!failures.empty()) {
        for (auto& f : failures) std::fprintf(stderr, "troopline simulate: %s\n", f.c_str());
        return 1;
    }
    if (stalls.empty()) fs::remove_all(work, ec);
    return 0;
}

}  // namespace tools
