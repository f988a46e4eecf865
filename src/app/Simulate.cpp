/*
 * Plays game levels headless, many times per level and plan, and turns the outcomes into a CSV
 * file, an HTML page, an SVG chart and a table on stdout. RunSimulateCommand builds a list of jobs
 * and starts this same executable once per job with --child-run. The child goes through RunChild
 * to PlayOneRun, where a RunObserver watches the world frame by frame ahead of the bot and fills
 * in a SimRun. That record crosses back to the parent as one CSV row, so SimCsvRow and
 * ParseSimCsvRow have to agree on the columns. Because each run has its own process, a crash costs
 * one result and the rest carry on. The report functions then group the collected runs by level
 * and plan through Summarise.
 */
#include "app/Simulate.h"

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

#include "app/Bot.h"
#include "app/Cli.h"
#include "app/GameBot.h"
#include "app/HeldLog.h"
#include "app/Paths.h"
#include "app/Registration.h"
#include "app/StartScene.h"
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

// POSIX leaves it to the program to declare this. SpawnRun passes it on so that a child gets the
// parent's environment.
extern char** environ;

namespace fs = std::filesystem;
using namespace engine;
using namespace Scripts::TamskGameKit::UI::Panel;

namespace app {
namespace {

// A negative count means "not measured" and becomes an empty CSV cell, so it can't be mistaken for
// a measured zero. FromCell reverses this: -1 gives "" and "" gives -1, while 0 stays "0".
std::string Cell(int v) { return v < 0 ? std::string() : std::to_string(v); }
int FromCell(const std::string& s) { return s.empty() ? -1 : std::stoi(s); }

std::string Fixed(double v, int digits) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", digits, v);
    return b;
}

// One step of the SplitMix64 generator, used here as a mixer: neighbouring inputs such as levels 1
// and 2 give unrelated outputs. The arithmetic is unsigned, so overflow wraps by definition.
uint64_t SplitMix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Whatever is neither "win" nor "lose" counts as random. The letter goes both to the bot and into
// RunSeed, so changing a letter also changes the seeds of that plan's runs.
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
                // False both before the menu exists and after the tap, which is why
                // sawStartButton_ has to remember that the button was once there. Without it the
                // first frames would look like a level already started.
                bool waitingForTap = start && start->tapToStartButton && start->tapToStartButton->activeInHierarchy();
                // The level starts with the tap that hides the start button.
                if (waitingForTap) sawStartButton_ = true;
                if (gm && sawStartButton_ && !waitingForTap && !gm->isAccountSettled()) {
                    phase_ = Phase::Playing;
                    startTime_ = now;
                    goldStart_ = gm->gold;
                    SampleStart();
                } else if (now > kStartLimit) {
                    // Finish sees the Waiting phase here and records 0 seconds, since startTime_
                    // was never set.
                    return Finish("error", now);  // the bot never got the level started
                }
                return true;
            }
            case Phase::Playing:
                if (!gm) return Finish("error", now);
                // Sampled before the settled check, so deaths and arrivals of the deciding frame
                // still count. Nothing is sampled during Settling.
                Sample();
                if (gm->isAccountSettled()) {
                    phase_ = Phase::Settling;
                    settleTime_ = now;
                } else if (now - startTime_ > maxSeconds_) {
                    // Must come before Finish and while the world still stands, as it reads the
                    // live scene objects.
                    DescribeStall();
                    return Finish("timeout", now);
                }
                return true;
            case Phase::Settling:
                if (!gm) return Finish("error", now);
                // The victory panel opens on the next tween update; the failure panel at once.
                if (Visible(VictoryPanel::Instance())) return Finish("win", settleTime_);
                if (Visible(FailurePanel::Instance())) return Finish("lose", settleTime_);
                // Settled but with neither panel visible after 5 s: the result can't be told, so
                // it is an error and not a guess.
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

    // Returns false in every case so that BeforeFrame can end with "return Finish(...)". The phase
    // is read for the seconds before it is set to Done; swapping those steps would give a run that
    // never started a meaningless length.
    bool Finish(const char* outcome, double endTime) {
        r_.outcome = outcome;
        r_.seconds = phase_ == Phase::Waiting ? 0.0 : std::max(0.0, endTime - startTime_);
        // The change since the start of play, which is negative if the level cost more gold than
        // it gave. Without a game manager the record keeps the value it had.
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
                // Compares by object identity. An object can hang under the army without being in
                // childList, and ArmySize counts from childList alone.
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

    // Called once, on the frame play begins. An army object makes the level a "runner" even if the
    // army is empty, because the test is for 0 or more; the scene search for a puzzle runs only
    // when there is no army.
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
                // Only the first arrival of each kind is kept. With fight points reached by 12 and
                // later by 7 soldiers, armyAtFight stays 12. Points of other kinds move lastPoint_
                // on but record nothing.
                if (slot && *slot < 0) *slot = ArmySize();
            }
        }
        // A dead soldier can stay in the scene for many frames, so its instance id goes into
        // counted_ and the loss is added only when the insert is new. Dead soldiers that are not
        // in the army are left out.
        for (ModelChild* c : FindObjectsOfType<ModelChild>(true))
            if (c->isOnQuene && c->IsDead() && counted_.insert(c->gameObject()->GetInstanceID()).second) ++r_.soldiersLost;
    }

    SimRun& r_;
    double maxSeconds_;
    // Kept as a Ref and compared through get(), unlike the raw pointers, which live for one call.
    Ref<WayPoint> lastPoint_;
    bool sampled_ = false;
    bool sawStartButton_ = false;
    std::set<int> counted_;
    Phase phase_ = Phase::Waiting;
    double startTime_ = 0, settleTime_ = 0;
    int goldStart_ = 0;
};

// Holds sums, not means; whoever prints them does the dividing. Time is divided by settled runs,
// boss army by bossRuns, and losses and gold by all runs. The win rate also counts timeouts and
// errors in its total, so 6 wins, 3 losses and 1 timeout give 60 percent.
struct Stats {
    int runs = 0, wins = 0, losses = 0, timeouts = 0, errors = 0;
    // Time of the runs that settled their level: a timeout's seconds say nothing of how long it plays.
    double seconds = 0, minSeconds = 0, maxSeconds = 0;
    double boss = 0;
    int bossRuns = 0;
    double lost = 0, gold = 0;
    double winRate() const { return runs ? 100.0 * wins / runs : 0; }
    int settled() const { return wins + losses; }
    double meanSeconds() const { return settled() ? seconds / settled() : 0; }
};

using StatsKey = std::pair<int, std::string>;

// An entry comes into being together with its first run, so any entry found in the map has runs of
// at least 1 and can be divided by it.
std::map<StatsKey, Stats> Summarise(const std::vector<SimRun>& runs) {
    std::map<StatsKey, Stats> m;
    for (auto& r : runs) {
        Stats& s = m[{r.level, r.plan}];
        ++s.runs;
        s.wins += r.outcome == "win";
        s.losses += r.outcome == "lose";
        s.timeouts += r.outcome == "timeout";
        s.errors += r.outcome == "error";
        if (r.outcome == "win" || r.outcome == "lose") {
            // The win or loss was already added above, so settled() == 1 marks the first settled
            // run. It must assign, since a minimum taken against the initial 0 would stay 0. Times
            // of 12, 9 and 15 s give minima 12, 9, 9, maxima 12, 12, 15 and a mean of 12.
            s.minSeconds = s.settled() == 1 ? r.seconds : std::min(s.minSeconds, r.seconds);
            s.maxSeconds = std::max(s.maxSeconds, r.seconds);
            s.seconds += r.seconds;
        }
        // Runs that never reached a Stop point are left out of the mean, so it describes the
        // armies that got there.
        if (r.armyAtBoss >= 0) s.boss += r.armyAtBoss, ++s.bossRuns;
        s.lost += r.soldiersLost;
        s.gold += r.gold;
    }
    return m;
}

// Each level once, in ascending order, whatever order the runs come in. The charts rely on this
// order to line up bars, points and labels by index.
std::vector<int> LevelsOf(const std::vector<SimRun>& runs) {
    std::vector<int> v;
    for (auto& r : runs)
        if (std::find(v.begin(), v.end(), r.level) == v.end()) v.push_back(r.level);
    std::sort(v.begin(), v.end());
    return v;
}

// The plans that were played, always in the order win, lose, random. A plan with another name
// would get no bar and no table row, so a new plan has to be added here as well as in PlanLetter
// and PlanColour.
std::vector<std::string> PlansOf(const std::vector<SimRun>& runs) {
    std::vector<std::string> v;
    for (const char* p : {"win", "lose", "random"})
        for (auto& r : runs)
            if (r.plan == p) {
                v.push_back(p);
                break;
            }
    return v;
}

// Shared by Bars and Legend so that the colours of the two agree. Anything but win and lose gets
// the blue of random.
const char* PlanColour(const std::string& p) { return p == "win" ? "#2e7d32" : p == "lose" ? "#c62828" : "#1565c0"; }

// Replaces characters one by one in a single pass, so the ampersands it writes itself are not
// escaped again. The single quote is left as it is, which suits element text but not the
// single-quoted attributes used in the SVG.
std::string Esc(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '<') o += "&lt;";
        else if (c == '>') o += "&gt;";
        else if (c == '&') o += "&amp;";
        else if (c == '"') o += "&quot;";
        else o += c;
    }
    return o;
}

// ---- charts ----
struct Frame {
    double x, y, w, h;  // plot area
    // The value drawn at the top edge. Bars and heights are divided by it, so it must be above
    // zero; NiceMax guarantees that for computed scales.
    double yMax;
};

// Axes, grid lines with labels, the title and the level names under the groups.
void Axes(std::ostringstream& o, const Frame& f, const std::string& title, const std::string& unit,
          const std::vector<std::string>& levels) {
    o << "<text x='" << f.x << "' y='" << f.y - 22 << "' class='title'>" << Esc(title) << "</text>\n";
    // Five lines split the scale into quarters: a top of 100 gives 0, 25, 50, 75 and 100. SVG's y
    // axis points down, hence the subtraction from the bottom edge. Whole numbers are printed
    // without a decimal.
    for (int i = 0; i <= 4; ++i) {
        double v = f.yMax * i / 4, y = f.y + f.h - f.h * i / 4;
        o << "<line x1='" << f.x << "' y1='" << y << "' x2='" << f.x + f.w << "' y2='" << y << "' class='grid'/>"
          << "<text x='" << f.x - 6 << "' y='" << y + 4 << "' class='tick' text-anchor='end'>"
          << Fixed(v, std::fabs(v - std::round(v)) < 1e-6 ? 0 : 1) << unit << "</text>\n";
    }
    // Each level gets an equal slice and its name sits in the middle. Bars and the difficulty
    // curve use the same division, so a change here has to be made there too. The max keeps an
    // empty list from dividing by zero.
    double gw = f.w / std::max<size_t>(1, levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
        o << "<text x='" << f.x + gw * (i + 0.5) << "' y='" << f.y + f.h + 16
          << "' class='tick' text-anchor='middle'>" << Esc(levels[i]) << "</text>\n";
    o << "<line x1='" << f.x << "' y1='" << f.y + f.h << "' x2='" << f.x + f.w << "' y2='" << f.y + f.h
      << "' class='axis'/>\n";
}

void Legend(std::ostringstream& o, double x, double y, const std::vector<std::string>& plans) {
    for (size_t i = 0; i < plans.size(); ++i) {
        double lx = x + i * 90.0;
        o << "<rect x='" << lx << "' y='" << y - 9 << "' width='10' height='10' fill='" << PlanColour(plans[i]) << "'/>"
          << "<text x='" << lx + 14 << "' y='" << y << "' class='tick'>" << plans[i] << " plan</text>\n";
    }
}

// A top of the scale whose quarters are round numbers.
double NiceMax(double v) {
    if (v <= 0) return 1;
    // Rounds the quarter up to a handy multiple of a power of ten, then multiplies back. For 50
    // the quarter is 12.5 and p is 10, so the first factor that fits is 1.5 and the top becomes
    // 60, with lines at 15, 30 and 45. For 7 the quarter 1.75 becomes 2 and the top is 8.
    double quarter = v / 4, p = std::pow(10.0, std::floor(std::log10(quarter)));
    for (double m : {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0})
        if (quarter <= m * p + 1e-9) return 4 * m * p;
    return 40 * p;
}

// Grouped bars per level, one bar per plan; `lo`/`hi` draw a range on each bar when given.
template <class Value, class Range>
void Bars(std::ostringstream& o, const Frame& f, const std::vector<int>& levels, const std::vector<std::string>& plans,
          Value value, Range range, const std::string& unit, int digits) {
    double gw = f.w / std::max<size_t>(1, levels.size());
    // Bars fill at most 80 percent of a slice and are never wider than 40. With a plot 660 wide, 3
    // levels and 3 plans, a slice is 220 and the bars are 40 each, so the group takes 120 and
    // starts 50 into the slice.
    double bw = std::min(40.0, gw * 0.8 / std::max<size_t>(1, plans.size()));
    for (size_t li = 0; li < levels.size(); ++li) {
        double gx = f.x + gw * li + (gw - bw * plans.size()) / 2;
        for (size_t pi = 0; pi < plans.size(); ++pi) {
            double v;
            // A callback returning false means "no figure", and v is then left unset and unread.
            // The place stays empty, because bx comes from the plan's index, so the other bars
            // keep their positions.
            if (!value(levels[li], plans[pi], v)) continue;
            // Clamped so that a value above the scale stops at the top of the plot; the number
            // above the bar and the tooltip still show the real one.
            double bh = f.h * std::min(1.0, v / f.yMax), bx = gx + bw * pi;
            o << "<rect x='" << bx + 1 << "' y='" << f.y + f.h - bh << "' width='" << bw - 2 << "' height='" << bh
              << "' fill='" << PlanColour(plans[pi]) << "'><title>Level " << levels[li] << ", " << plans[pi]
              << " plan: " << Fixed(v, digits) << unit << "</title></rect>\n";
            double lo, hi;
            // Nothing is drawn when the range is a single value, as with one settled run, where
            // fastest and slowest are equal.
            if (range(levels[li], plans[pi], lo, hi) && hi > lo) {
                double cx = bx + bw / 2, y1 = f.y + f.h - f.h * std::min(1.0, lo / f.yMax),
                       y2 = f.y + f.h - f.h * std::min(1.0, hi / f.yMax);
                o << "<line x1='" << cx << "' y1='" << y1 << "' x2='" << cx << "' y2='" << y2 << "' class='range'/>"
                  << "<line x1='" << cx - 4 << "' y1='" << y2 << "' x2='" << cx + 4 << "' y2='" << y2 << "' class='range'/>\n";
            }
            o << "<text x='" << bx + bw / 2 << "' y='" << f.y + f.h - bh - 4 << "' class='value' text-anchor='middle'>"
              << Fixed(v, digits) << "</text>\n";
        }
    }
}

}  // namespace

// Names the 13 columns in the order SimCsvRow writes them and ParseSimCsvRow reads them. A new
// column has to go into all three, and into the cell count checked by the parser.
const char* SimCsvHeader() {
    return "level,kind,plan,run,seed,outcome,seconds,army_start,army_at_fight,army_at_wall,army_at_boss,soldiers_lost,gold";
}

// Cells are written without quoting, so kind, plan and outcome must not contain commas. Seconds
// are rounded to two decimals, and since the parent works from the row it reads back, the reports
// use the rounded time.
std::string SimCsvRow(const SimRun& r) {
    return std::to_string(r.level) + "," + r.kind + "," + r.plan + "," + std::to_string(r.run) + "," + std::to_string(r.seed) + "," +
           r.outcome + "," + Fixed(r.seconds, 2) + "," + Cell(r.armyStart) + "," + Cell(r.armyAtFight) + "," +
           Cell(r.armyAtWall) + "," + Cell(r.armyAtBoss) + "," + std::to_string(r.soldiersLost) + "," +
           std::to_string(r.gold);
}

// Returns false on a wrong number of cells or a number that can't be read. By then r may be partly
// filled, so the caller has to discard it on failure.
bool ParseSimCsvRow(const std::string& line, SimRun& r) {
    std::vector<std::string> c;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) c.push_back(cell);
    // getline yields nothing after a final comma, so "a,b," would give two cells. Adding the empty
    // one keeps the count right.
    if (!line.empty() && line.back() == ',') c.push_back("");
    if (c.size() != 13) return false;
    try {
        r.level = std::stoi(c[0]);
        r.kind = c[1];
        r.plan = c[2];
        r.run = std::stoi(c[3]);
        r.seed = (uint32_t)std::stoul(c[4]);
        r.outcome = c[5];
        r.seconds = std::stod(c[6]);
        r.armyStart = FromCell(c[7]);
        r.armyAtFight = FromCell(c[8]);
        r.armyAtWall = FromCell(c[9]);
        r.armyAtBoss = FromCell(c[10]);
        r.soldiersLost = std::stoi(c[11]);
        r.gold = std::stoi(c[12]);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Mixes in one part at a time, so the result depends on the order as well as the values. A run's
// seed comes from the base seed and its own level, plan and number alone: level 3, win, run 0
// plays the same whether levels 1-10 or just 3 are asked for, and however many processes run at
// once.
uint32_t RunSeed(uint32_t seed, int level, const std::string& plan, int run) {
    uint64_t x = SplitMix(seed);
    x = SplitMix(x ^ (uint64_t)level);
    x = SplitMix(x ^ (uint64_t)(unsigned char)PlanLetter(plan));
    x = SplitMix(x ^ (uint64_t)run);
    return (uint32_t)(x >> 32);
}

// Plays one level in a fresh world and returns its record. The seed is used as given; the parent
// has already passed it through RunSeed.
SimRun PlayOneRun(const std::string& dataRoot, const std::string& saveDir, int level, const std::string& plan, int run,
                  uint32_t seed, double maxSeconds) {
    SimRun r;
    r.level = level;
    r.plan = plan;
    r.run = run;
    r.seed = seed;
    // Stands until something better is known, so the early return on a scene that won't load
    // reports an error.
    r.outcome = "error";
    RegisterAllTypes();
    UseGameBot({std::string(1, PlanLetter(plan)), -1, seed});
    WorldOptions wo;
    wo.saveFolder = saveDir;
    wo.dataRoot = dataRoot;
    World world(wo);
    world.MakeCurrent();
    // Settings left in the save folder would carry progress into this run. The level is stored
    // counting from 0, so level 3 is saved as 2, and both steps come before the game systems start
    // and could read it.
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
    // The observer goes first and sees the state the last frame left. Once it returns false the
    // bot is not asked again, so no more input follows the outcome.
    ro.beforeFrame = [&](World& w) { return observer.BeforeFrame(w) && bot.BeforeFrame(w); };
    RunHeadless(world, ro);
    // The loop ended while the observer was still waiting for an outcome, so the initial "error"
    // is replaced.
    if (!observer.done()) r.outcome = "timeout";
    return r;
}

// Prints one row per level and plan that was played. The header and the row formats use the same
// column widths and must be changed together. The "timeout" column adds up timeouts and errors.
std::string SimSummaryTable(const std::vector<SimRun>& runs) {
    auto stats = Summarise(runs);
    std::ostringstream o;
    char line[256];
    std::snprintf(line, sizeof line, "%-6s %-7s %5s %5s %5s %8s %6s %8s %10s %6s %6s\n", "level", "plan", "runs", "won",
                  "lost", "timeout", "win%", "seconds", "army@boss", "fallen", "gold");
    o << line;
    for (int level : LevelsOf(runs))
        for (auto& plan : PlansOf(runs)) {
            auto it = stats.find({level, plan});
            if (it == stats.end()) continue;
            const Stats& s = it->second;
            std::string boss = s.bossRuns ? Fixed(s.boss / s.bossRuns, 1) : "-";
            std::snprintf(line, sizeof line, "%-6d %-7s %5d %5d %5d %8d %6.1f %8.2f %10s %6.1f %6.0f\n", level,
                          plan.c_str(), s.runs, s.wins, s.losses, s.timeouts + s.errors, s.winRate(), s.meanSeconds(),
                          boss.c_str(), s.lost / s.runs, s.gold / s.runs);
            o << line;
        }
    return o.str();
}

std::string SimReportSvg(const std::vector<SimRun>& runs) {
    auto stats = Summarise(runs);
    std::vector<int> levels = LevelsOf(runs);
    std::vector<std::string> plans = PlansOf(runs);
    // "Level 3", or "Level 3 (puzzle)" for a level that is no runner level.
    std::vector<std::string> labels;
    for (int l : levels) {
        std::string kind;
        // Looks through all runs of the level, since a run that failed in its process has an empty
        // kind. One good run is enough to label the level.
        for (auto& r : runs)
            if (r.level == l && !r.kind.empty()) kind = r.kind;
        labels.push_back("Level " + std::to_string(l) + (kind.empty() || kind == "runner" ? "" : " (" + kind + ")"));
    }
    // The plots are 660 wide and 220 high, starting at y 50, 390 and 730. The last one ends at 950
    // and its legend sits at 986, just inside the height of 1000, so another chart needs a larger
    // H.
    const double W = 760, H = 1000, left = 70, plotW = W - left - 30, plotH = 220;
    std::ostringstream o;
    o << "<svg xmlns='http://www.w3.org/2000/svg' width='" << W << "' height='" << H << "' viewBox='0 0 " << W << " " << H
      << "' font-family='DejaVu Sans, sans-serif'>\n"
      << "<style>.title{font-size:16px;font-weight:bold;fill:#222}.tick{font-size:11px;fill:#444}"
         ".value{font-size:10px;fill:#222}.grid{stroke:#ddd;stroke-width:1}.axis{stroke:#444;stroke-width:1}"
         ".range{stroke:#111;stroke-width:1.5}.curve{fill:none;stroke-width:2.5}</style>\n"
      << "<rect width='100%' height='100%' fill='white'/>\n";
    auto found = [&](int l, const std::string& p) -> const Stats* {
        auto it = stats.find({l, p});
        return it == stats.end() ? nullptr : &it->second;
    };
    auto noRange = [](int, const std::string&, double&, double&) { return false; };

    // 1. Win rate per level and plan.
    Frame f1{left, 50, plotW, plotH, 100};
    Axes(o, f1, "Win rate per level and plan", "%", labels);
    Bars(o, f1, levels, plans, [&](int l, const std::string& p, double& v) {
        const Stats* s = found(l, p);
        // The comma operator makes the result true even when the assigned figure is 0, so a plan
        // that never won shows a bar labelled 0 and not a gap.
        return s && (v = s->winRate(), true);
    }, noRange, "%", 0);
    Legend(o, left, f1.y + f1.h + 36, plans);

    // 2. Difficulty: the share of runs lost by the random plan (every plan when it was not played),
    // and soldiers lost per run.
    const bool haveRandom = std::find(plans.begin(), plans.end(), "random") != plans.end();
    std::vector<double> lostShare, soldiers;
    double maxSoldiers = 0;
    // One pass per level collects both curves. Soldiers are averaged over the runs of all plans,
    // while the share of runs not won uses the random plan alone when there is one.
    for (int l : levels) {
        int n = 0, bad = 0, all = 0;
        double dead = 0;
        for (auto& p : plans) {
            const Stats* s = found(l, p);
            if (!s) continue;
            dead += s->lost;
            all += s->runs;
            if (!haveRandom || p == "random") {
                n += s->runs;
                // Timeouts and errors count as not won: 10 random runs with 6 wins, 3 losses and 1
                // timeout give 40 percent.
                bad += s->runs - s->wins;
            }
        }
        lostShare.push_back(n ? 100.0 * bad / n : 0);
        soldiers.push_back(all ? dead / all : 0);
        maxSoldiers = std::max(maxSoldiers, soldiers.back());
    }
    Frame f2{left, 390, plotW, plotH, 100};
    Axes(o, f2, std::string("Difficulty curve: runs not won (") + (haveRandom ? "random plan" : "every plan") +
                    ") and soldiers lost per run", "%", labels);
    double gw = f2.w / std::max<size_t>(1, levels.size());
    std::string pts, pts2;
    // The soldier curve has a scale of its own in the same plot. The axis labels belong to the
    // percentages, so the legend states the top of this second scale.
    double soldierMax = NiceMax(maxSoldiers);
    for (size_t i = 0; i < levels.size(); ++i) {
        double x = f2.x + gw * (i + 0.5);
        // A share of 40 percent lands at 390 + 220 - 88 = 522.
        double y = f2.y + f2.h - f2.h * lostShare[i] / 100.0;
        double y2 = f2.y + f2.h - f2.h * soldiers[i] / soldierMax;
        pts += Fixed(x, 1) + "," + Fixed(y, 1) + " ";
        pts2 += Fixed(x, 1) + "," + Fixed(y2, 1) + " ";
        o << "<circle cx='" << x << "' cy='" << y << "' r='4' fill='#6a1b9a'><title>Level " << levels[i] << ": "
          << Fixed(lostShare[i], 1) << "% not won</title></circle>"
          << "<text x='" << x << "' y='" << y - 8 << "' class='value' text-anchor='middle'>" << Fixed(lostShare[i], 0)
          << "%</text>\n"
          << "<rect x='" << x - 3 << "' y='" << y2 - 3 << "' width='6' height='6' fill='#ef6c00'><title>Level "
          << levels[i] << ": " << Fixed(soldiers[i], 2) << " soldiers lost per run</title></rect>\n";
    }
    o << "<polyline points='" << pts << "' class='curve' stroke='#6a1b9a'/>\n"
      << "<polyline points='" << pts2 << "' class='curve' stroke='#ef6c00' stroke-dasharray='6 4'/>\n"
      ;
    double ly = f2.y + f2.h + 36;
    o << "<line x1='" << left << "' y1='" << ly - 4 << "' x2='" << left + 20 << "' y2='" << ly - 4
      << "' stroke='#6a1b9a' stroke-width='2.5'/><text x='" << left + 26 << "' y='" << ly
      << "' class='tick'>runs not won</text>"
      << "<line x1='" << left + 140 << "' y1='" << ly - 4 << "' x2='" << left + 160 << "' y2='" << ly - 4
      << "' stroke='#ef6c00' stroke-width='2.5' stroke-dasharray='6 4'/><text x='" << left + 166 << "' y='" << ly
      << "' class='tick'>soldiers lost per run (top of the scale: " << Fixed(soldierMax, 1) << ")</text>\n";

    // 3. Time per level: mean seconds of play, the bar's line spans the fastest to the slowest run.
    double tmax = 0;
    // Entries without a settled run have a maximum of 0. If that holds for all of them, NiceMax
    // returns 1 and the empty chart still has a valid scale.
    for (auto& [k, s] : stats) tmax = std::max(tmax, s.maxSeconds);
    Frame f3{left, 730, plotW, plotH, NiceMax(tmax)};
    Axes(o, f3, "Time per level: mean seconds of settled runs (line: fastest-slowest)", " s", labels);
    Bars(o, f3, levels, plans, [&](int l, const std::string& p, double& v) {
        const Stats* s = found(l, p);
        // Without a settled run there is no mean time, so the bar is left out; a 0 would read as
        // an instant win.
        return s && s->settled() && (v = s->meanSeconds(), true);
    }, [&](int l, const std::string& p, double& lo, double& hi) {
        const Stats* s = found(l, p);
        return s && s->settled() && (lo = s->minSeconds, hi = s->maxSeconds, true);
    }, " s", 1);
    Legend(o, left, f3.y + f3.h + 36, plans);
    o << "</svg>\n";
    return o.str();
}

// Builds a self-contained page: the SVG is placed inline, and the table below adds the fastest and
// slowest times that the console table leaves out.
std::string SimReportHtml(const std::vector<SimRun>& runs, const std::string& about) {
    auto stats = Summarise(runs);
    std::ostringstream o;
    o << "<!DOCTYPE html>\n<html><head><meta charset='utf-8'><title>Troopline simulation</title>\n"
      << "<style>body{font-family:'DejaVu Sans',sans-serif;margin:24px;color:#222;max-width:800px}"
         "table{border-collapse:collapse;font-size:13px}td,th{border:1px solid #ccc;padding:3px 8px;text-align:right}"
         "th{background:#f0f0f0}td.l{text-align:left}p.about{color:#555;font-size:13px}</style></head><body>\n"
      << "<h1>Troopline simulation</h1>\n<p class='about'>" << Esc(about) << "</p>\n"
      << SimReportSvg(runs)
      << "<h2>Summary</h2>\n<table><tr><th>level</th><th>plan</th><th>runs</th><th>won</th><th>lost</th>"
         "<th>timeout / error</th><th>win %</th><th>seconds (mean of settled runs)</th><th>fastest</th><th>slowest</th>"
         "<th>army at boss</th><th>soldiers lost</th><th>gold</th></tr>\n";
    for (int level : LevelsOf(runs))
        for (auto& plan : PlansOf(runs)) {
            auto it = stats.find({level, plan});
            if (it == stats.end()) continue;
            const Stats& s = it->second;
            o << "<tr><td>" << level << "</td><td class='l'>" << plan << "</td><td>" << s.runs << "</td><td>" << s.wins
              << "</td><td>" << s.losses << "</td><td>" << s.timeouts + s.errors << "</td><td>" << Fixed(s.winRate(), 1)
              << "</td><td>" << Fixed(s.meanSeconds(), 2) << "</td><td>" << Fixed(s.minSeconds, 2) << "</td><td>"
              << Fixed(s.maxSeconds, 2) << "</td><td>" << (s.bossRuns ? Fixed(s.boss / s.bossRuns, 1) : "-")
              << "</td><td>" << Fixed(s.lost / s.runs, 1) << "</td><td>" << Fixed(s.gold / s.runs, 0) << "</td></tr>\n";
        }
    o << "</table>\n</body></html>\n";
    return o.str();
}

namespace {

// Returns the number of entries in the level table, or -1 with the reason in error. An empty table
// gives 0, which the caller handles separately.
int LevelCount(const std::string& dataRoot, std::string& error) {
    std::string file = dataRoot + "/Resources/Data/LevelSceneData.json", text;
    if (!Resources::ReadFile(file, text, error)) return -1;
    // The last argument turns exceptions off, so broken JSON comes back as a discarded value. That
    // and the object test have to come before the lookup of "Table".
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
    // One level, one plan and the final seed make up a single run. The options must stay in step
    // with what the command-line parser accepts and RunChild reads.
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
                                  Fixed(maxSeconds, 3),
                                  "--data-dir",
                                  dataRoot,
                                  "--out",
                                  work + "/" + j.name,
                                  "--result",
                                  work + "/" + j.name + ".csv"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must be complete before this loop and stay
    // unchanged until posix_spawn returns. The list ends with a null pointer, as exec requires.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    std::string out = work + "/" + j.name + ".out";
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added. Standard output must already point to the
    // file when it is copied to standard error, otherwise error messages would go to the parent's
    // terminal.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// Redraws one line on stderr by starting with a carriage return, and stays silent when stderr is
// no terminal, so redirected logs are not filled with bars. With 12 of 40 runs done, 30 * 12 / 40
// gives 9 filled marks out of 30.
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

// Returns 0 whenever the row could be written, even if its outcome is "error" or "timeout". Those
// reach the parent through the CSV; a nonzero status means there is no result to read.
int RunChild(const SimulateOptions& o) {
    std::string dataRoot, error;
    if (!ResolveDataRoot(o.dataDir, dataRoot, error)) {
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

// Exit status 2 means the command could not do its work, 1 that at least one run failed, and 0
// that all runs gave a result, timeouts included.
int RunSimulateCommand(const std::vector<std::string>& args) {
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
    // A child-run number of 0 or more marks a process started by SpawnRun. This has to branch off
    // before the code below, which would clear a work folder and start children of its own.
    if (o.childRun >= 0) return RunChild(o);

    std::string dataRoot;
    if (!ResolveDataRoot(o.dataDir, dataRoot, error)) {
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
    // Clears what an earlier command left, so that an old row can't be taken for the result of a
    // child that died before writing its own.
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec || exe.empty()) {
        std::fprintf(stderr, "troopline simulate: cannot find the running executable\n");
        return 2;
    }

    // Ordered by level, plan and run number. results uses the same indices, so the CSV keeps this
    // order no matter which child finishes first. Names look like "L3-win-0".
    std::vector<Job> jobs;
    for (int l = from; l <= to; ++l)
        for (auto& p : o.plans)
            for (int r = 0; r < o.runs; ++r)
                jobs.push_back({l, p, r, RunSeed(o.seed, l, p, r),
                                "L" + std::to_string(l) + "-" + p + "-" + std::to_string(r)});
    // hardware_concurrency may return 0 when the number is unknown, so at least one process is
    // used.
    int parallel = o.jobs > 0 ? o.jobs : (int)std::max(1u, std::thread::hardware_concurrency());
    parallel = std::min<int>(parallel, (int)jobs.size());

    std::vector<SimRun> results(jobs.size());
    // Maps each child's process id to its index in jobs and results. Both vectors have their full
    // size before the loop, so references into them stay valid.
    std::map<pid_t, size_t> running;
    std::vector<std::string> failures, stalls;
    size_t next = 0, done = 0;
    Progress progress(jobs.size());
    const auto wallStart = std::chrono::steady_clock::now();
    progress.Show(0, 0);
    // Each pass fills the free slots and then waits for one child to end. done counts finished and
    // unstartable jobs alike, so the loop ends once every job is accounted for.
    while (done < jobs.size()) {
        while (next < jobs.size() && (int)running.size() < parallel) {
            pid_t pid = SpawnRun(exe, jobs[next], work, dataRoot, o.maxSeconds);
            if (pid < 0) {
                // The braces fill SimRun by position: level, kind, plan, run, seed, outcome. The
                // remaining fields keep their defaults, so reordering the struct's members would
                // break this and the similar line below.
                results[next] = {jobs[next].level, "", jobs[next].plan, jobs[next].run, jobs[next].seed, "error"};
                failures.push_back(jobs[next].name + ": could not start a process");
                ++done;
            } else {
                running[pid] = next;
            }
            ++next;
        }
        progress.Show(done, running.size());
        // With no child alive, waitpid would fail and the break below would end the loop with jobs
        // still to start.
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
        // The order matters: the exit status is meaningful only after a normal exit, and the row
        // is read only if the child reported success.
        bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::getline(in, line) && ParseSimCsvRow(line, r);
        if (!ok || r.outcome == "error") {
            // Replaces whatever a failed parse left in the record. A run that was read properly
            // but ended in "error" keeps its own data, such as kind and army sizes.
            if (!ok) r = {j.level, "", j.plan, j.run, j.seed, "error"};
            failures.push_back(j.name + ": " +
                               (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                                    : ok ? "the bot could not play the level to its end"
                                                         : "exit status " + std::to_string(WEXITSTATUS(status))) +
                               " (log: " + work + "/" + j.name + ".out, " + work + "/" + j.name + "/run.log)");
        } else if (r.outcome == "timeout") {
            stalls.push_back(work + "/" + j.name + "/run.log");
        }
        // Comes last because j and r were looked up through this iterator.
        running.erase(it);
        ++done;
        progress.Show(done, running.size());
    }
    progress.End();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    std::string csv = std::string(SimCsvHeader()) + "\n";
    for (auto& r : results) csv += SimCsvRow(r) + "\n";
    double played = 0;
    // Timeouts add their seconds as well, since this measures simulation speed. 40 runs of 60 s
    // finished in 30 s give 2400 / 30 = 80 game seconds per wall second.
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
    // The work folder is kept whenever a run failed or stalled, because the messages above point
    // to logs inside it.
    if (stalls.empty()) fs::remove_all(work, ec);
    return 0;
}

}  // namespace app
