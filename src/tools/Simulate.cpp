/*
 * Plays bot runs of the game's levels, each in a process of its own, and gathers the results into
 * a CSV, an HTML and an SVG report and a text summary. RunSimulateCommand turns the options into a
 * job list, PlayJobs starts this same executable once per job, and the child, coming in through
 * the same command, leaves one CSV row for the parent to read back. With a shard chosen, only a
 * part of the list is played and saved as a manifest with its CSV; merging checks such folders
 * against the rebuilt job list and deals their rows back into order. Both ways rest on AllJobs
 * giving the same runs, order and seeds from the command alone. The exit code is 0 for success, 1
 * when some run failed and 2 when the command could not be carried out.
 */
#include "tools/Simulate.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "tools/DataHash.h"
#include "tools/Game.h"
#include "tools/ToolOptions.h"
#include "tools/HeldLog.h"
#include "tools/SimulateReport.h"
#include "platform/core/Debug.h"
#include "platform/data/Resources.h"

// Handed to posix_spawn so that the children get this process's environment.
extern char** environ;

namespace fs = std::filesystem;
using namespace engine;

namespace tools {

namespace {

// Each run gets its level's name from the table's rows ("Level 7" for row 8).
void NameLevels(std::vector<SimRun>& runs, const std::vector<std::string>& names) {
    // Levels count from 1, so level 8 reads names[7]. A level past the end of the table keeps the
    // name it already has.
    for (auto& r : runs)
        if (r.level >= 1 && r.level <= (int)names.size()) r.name = names[(size_t)r.level - 1];
}

// Gives -1 with `error` set when the table cannot be read. An empty table gives 0, which is no
// error here; RunSimulateCommand refuses it later.
int LevelCount(const std::string& dataRoot, std::string& error) {
    std::string file = dataRoot + "/Resources/Data/LevelSceneData.json", text;
    if (!Resources::ReadFile(file, text, error)) return -1;
    // With exceptions switched off, bad JSON comes back as a discarded value, which the next check
    // catches.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("Table") || !j["Table"].is_array()) {
        error = file + ": expected a level table {\"Table\": [...]} (troopline check says more)";
        return -1;
    }
    return (int)j["Table"].size();
}

// One run to play. Level, plan, run and seed also identify its CSV row when a shard is read back.
struct Job {
    int level;
    std::string plan;
    int run;
    uint32_t seed;
    // Built from level, plan and run, such as "L3-win-0"; the .csv, the .out and the run's folder
    // all take it.
    std::string name;  // file stem inside the work folder
};

// Spawns this same executable for one run; its output goes to a file next to its result.
pid_t SpawnRun(const std::string& exe, const Job& j, const std::string& work, const std::string& dataRoot,
               double maxSeconds) {
    // The child reads these back through the ordinary option parser, and --child-run sends it to
    // RunChild. The level and the plan are single values here, which RunChild counts on. The time
    // limit is written with three decimals, the same text that SimCommand keeps.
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
    // argv points into the strings of `args`, so `args` must neither change nor go away before
    // posix_spawn returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The order matters: output 1 is opened on the file first, and only then is 2 made a copy of
    // it, so both streams land in the same .out file. Input comes from /dev/null, so children
    // never wait on the terminal.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    std::string out = work + "/" + j.name + ".out";
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawn returns its error code directly. The -1 lets PlayJobs record the job as failed
    // and carry on with the others.
    return rc == 0 ? pid : -1;
}

// A progress bar on stderr, redrawn in place by starting each line with a carriage return. When
// stderr is not a terminal it prints nothing, so redirected logs do not fill with bars.
class Progress {
public:
    explicit Progress(size_t total) : total_(total), tty_(isatty(STDERR_FILENO)) {}
    void Show(size_t done, size_t running) {
        if (!tty_) return;
        const int width = 30;
        // Whole-number division rounds down: 45 of 60 runs gives 30 * 45 / 60 = 22 marks and 8
        // dashes. With no runs at all the bar is full, which avoids dividing by zero.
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

// Replaces what the file held and writes the bytes unchanged, so a hash taken of `text` also fits
// the file.
bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    return (bool)f;
}

// The child's side of SpawnRun: plays one run and leaves its row where the parent looks for it.
// Exit code 0 only says that a row was written; a run that timed out or went wrong says so in the
// row's outcome, and the parent judges by that.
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
        // A log file that cannot be opened is passed on as null and the run is still played. The
        // block ends the held log before the result is written.
        HeldLog held(log->ok() ? log : nullptr);
        r = PlayOneRun(dataRoot, o.outDir, o.levelFrom, o.plans[0], o.childRun, o.seed, o.maxSeconds,
                       o.outDir + "/replay.trp");
    }
    if (!WriteFile(o.result, SimCsvRow(r) + "\n")) {
        std::fprintf(stderr, "troopline simulate: cannot write %s\n", o.result.c_str());
        return 2;
    }
    return 0;
}

}  // namespace

namespace {

// What decides a command's runs and their results; the number of processes and the folders do not.
struct SimCommand {
    // Rows of the level table, counted from 1, both ends included.
    int from = 1, to = 1;
    int runs = 1;
    std::vector<std::string> plans;
    unsigned seed = 1;
    std::string maxSeconds;  // as the children get it, so shards compare exactly

    // Joined by commas with no spaces, such as "win,lose"; ReadShard splits the text again at the
    // commas.
    std::string Plans() const {
        std::string s;
        for (auto& p : plans) s += (s.empty() ? "" : ",") + p;
        return s;
    }
    // A single level is written as a range too, such as "3-3". ReadShard accepts only text that
    // this method would write itself.
    std::string Levels() const { return std::to_string(from) + "-" + std::to_string(to); }
    std::string CommandLine() const {
        return "troopline simulate --levels " + Levels() + " --runs " + std::to_string(runs) + " --plan " + Plans() +
               " --seed " + std::to_string(seed) + " --max-seconds " + maxSeconds;
    }
    // The merge compares this object whole to tell whether shards belong together. An option that
    // changes results has to be in it, or shards made with different values would be merged as one
    // command.
    Json ToJson() const {
        return Json{{"levels", Levels()}, {"runs", runs}, {"plans", Plans()}, {"seed", seed}, {"maxSeconds", maxSeconds}};
    }
};

// Every run of the command, in the CSV's order.
std::vector<Job> AllJobs(const SimCommand& c) {
    // The nesting is a fixed order that shards and merge both depend on: level first, then plan,
    // then run. For levels 2-3, plans win and lose and 2 runs each, index 5 is L3-win-1. Each seed
    // comes from the command's seed with the level, plan and run, so a shard gives a run the same
    // seed as the whole command does.
    std::vector<Job> jobs;
    for (int l = c.from; l <= c.to; ++l)
        for (auto& p : c.plans)
            for (int r = 0; r < c.runs; ++r)
                jobs.push_back({l, p, r, RunSeed(c.seed, l, p, r), "L" + std::to_string(l) + "-" + p + "-" + std::to_string(r)});
    return jobs;
}

// Shard k of n takes every n-th run from the k-th on: each shard gets its share of every level
// and plan, so the shards take about as long whatever the levels cost.
std::vector<Job> ShardJobs(const std::vector<Job>& all, int k, int n) {
    std::vector<Job> out;
    // With k = 2 and n = 3, a list of 8 runs gives indexes 1, 4 and 7. A k beyond the number of
    // runs gives an empty shard, which is still written and merged. RunMergeCommand undoes this
    // step, so the two must change together.
    for (size_t i = (size_t)(k - 1); i < all.size(); i += (size_t)n) out.push_back(all[i]);
    return out;
}

// The report's line on how the runs were made: only what the command decides, so a merged
// report is the same file as the unsharded one (timing goes to the terminal).
// Levels go by their names ("Level 7 to Level 9"), by their rows where the table has no name.
std::string AboutLine(const SimCommand& c, size_t runCount, const std::vector<std::string>& names) {
    auto name = [&](int row) {
        return row >= 1 && row <= (int)names.size() ? names[(size_t)row - 1] : "row " + std::to_string(row);
    };
    const std::string levels = c.from == c.to ? name(c.from) : name(c.from) + " to " + name(c.to);
    // snprintf cuts the line off at 511 characters, so long level names shorten it and cannot
    // overrun the buffer.
    char about[512];
    std::snprintf(about, sizeof about, "%zu run%s: %s, %d run%s per level and plan, seed %u.", runCount,
                  runCount == 1 ? "" : "s", levels.c_str(), c.runs, c.runs == 1 ? "" : "s", c.seed);
    return about;
}

// Adds up game time, not time on the clock; TimingLine sets the two against each other.
double PlayedSeconds(const std::vector<SimRun>& results) {
    double played = 0;
    for (auto& r : results) played += r.seconds;
    return played;
}

// A run that could not be played: its file stem and why.
struct Failure {
    std::string name, reason;
};

// The lines naming a bad run's logs, in the work folder `work` (DIR/.runs).
std::string FailureLine(const std::string& work, const Failure& f) {
    // These paths repeat the layout that SpawnRun and RunChild create: NAME.out beside the run's
    // folder, run.log and replay.trp inside it. A change there has to be made here and in StallLog
    // too.
    return f.name + ": " + f.reason + " (log: " + work + "/" + f.name + ".out, " + work + "/" + f.name +
           "/run.log; replay: " + work + "/" + f.name + "/replay.trp)";
}
std::string StallLog(const std::string& work, const std::string& name) {
    return work + "/" + name + "/run.log (replay: " + work + "/" + name + "/replay.trp)";
}

// What PlayJobs hands back.
struct Played {
    // One row for each job, in job order and not in the order the runs finished; a failed run has
    // a row with the outcome "error".
    std::vector<SimRun> results;
    std::vector<Failure> failures;
    std::vector<std::string> stalls;  // names of the runs that did not settle
    // How many runs were allowed at once, not how many processes were started.
    int processes = 0;
    double wallSeconds = 0;
};

// Keeps up to p.processes children going: fills the free places, waits for one child to end, takes
// in its row, and starts over. A run that fails becomes an "error" row and an entry in `failures`,
// and the rest are still played.
Played PlayJobs(const std::string& exe, const std::vector<Job>& jobs, const std::string& work, const std::string& dataRoot,
                double maxSeconds, int jobsOption) {
    Played p;
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
    int parallel = jobsOption > 0 ? jobsOption : (int)std::max(1u, std::thread::hardware_concurrency());
    // Never more places than jobs: 16 allowed and 5 jobs gives 5. The outer max keeps it at 1 for
    // an empty shard.
    p.processes = std::max(1, std::min<int>(parallel, (int)jobs.size()));
    // Sized before anything starts, so each child's row goes to its job's own index whatever order
    // the children end in.
    p.results.resize(jobs.size());
    // From a child's process id to the index of its job.
    std::map<pid_t, size_t> running;
    size_t next = 0, done = 0;
    Progress progress(jobs.size());
    const auto wallStart = std::chrono::steady_clock::now();
    progress.Show(0, 0);
    while (done < jobs.size()) {
        while (next < jobs.size() && (int)running.size() < p.processes) {
            pid_t pid = SpawnRun(exe, jobs[next], work, dataRoot, maxSeconds);
            if (pid < 0) {
                // No child exists to wait for, so the run is counted as done at once; otherwise
                // the outer loop would never reach its end.
                p.results[next] = {jobs[next].level, "", jobs[next].plan, jobs[next].run, jobs[next].seed, "error"};
                p.failures.push_back({jobs[next].name, "could not start a process"});
                ++done;
            } else {
                running[pid] = next;
            }
            ++next;
        }
        progress.Show(done, running.size());
        // Nothing is left to wait for when the last starts all failed; the loop condition then
        // ends the loop.
        if (running.empty()) continue;
        int status = 0;
        // Waits for whichever child ends first, so a long run does not hold up the places of short
        // ones.
        pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) break;
        auto it = running.find(pid);
        // A child that was not started here is passed over.
        if (it == running.end()) continue;
        const Job& j = jobs[it->second];
        SimRun& r = p.results[it->second];
        std::ifstream in(work + "/" + j.name + ".csv");
        std::string line;
        // The checks stop at the first that fails: a row is read only when the child ended by
        // itself with exit code 0, so a row left by a crashed run does not count.
        bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::getline(in, line) && ParseSimCsvRow(line, r);
        if (!ok || r.outcome == "error") {
            // Parsing may have filled part of the row, so it is replaced whole. The new row keeps
            // level, plan, run and seed, which ReadShard compares with the job list; the level's
            // name is filled in later by NameLevels.
            if (!ok) r = {j.level, "", j.plan, j.run, j.seed, "error"};
            // A run that stopped the game says why on its own output (a level that cannot be made names its file).
            std::string why;
            std::ifstream said(work + "/" + j.name + ".out");
            std::getline(said, why);
            // The reasons go from most to least direct: a signal, then the first line the child
            // printed if it left a row with the outcome "error", then a general sentence if it
            // printed nothing, and last the exit status. A child that exits with 0 but leaves no
            // readable row is listed as "exit status 0".
            p.failures.push_back({j.name, WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                          : ok && !why.empty() ? why
                                          : ok                 ? "the bot could not play the level to its end"
                                                               : "exit status " + std::to_string(WEXITSTATUS(status))});
        } else if (r.outcome == "timeout") {
            // A timeout is a valid result and keeps its row; only its name is noted, so that its
            // log and replay can be pointed to.
            p.stalls.push_back(j.name);
        } else {
            // A run that settled needs no replay to hand over.
            std::error_code ec;
            fs::remove(work + "/" + j.name + "/replay.trp", ec);
        }
        running.erase(it);
        ++done;
        progress.Show(done, running.size());
    }
    progress.End();
    p.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return p;
}

// The one place that lays out the CSV, with a header line and one row per run. ReadShard expects
// this same layout, starting with the header.
std::string CsvOf(const std::vector<SimRun>& results) {
    std::string csv = std::string(SimCsvHeader()) + "\n";
    for (auto& r : results) csv += SimCsvRow(r) + "\n";
    return csv;
}

// The files of a whole command, written alike by an unsharded command and by a merge; prints the
// summary. False when a file cannot be written.
bool WriteResults(const std::string& outDir, const std::vector<SimRun>& results, const std::string& about,
                  const std::string& timing) {
    const std::string csvPath = (fs::path(outDir) / "simulation.csv").string();
    const std::string htmlPath = (fs::path(outDir) / "report.html").string();
    const std::string svgPath = (fs::path(outDir) / "report.svg").string();
    const std::string summaryPath = (fs::path(outDir) / "summary.txt").string();
    // The same text goes to summary.txt and to the terminal.
    const std::string summary = SimSummaryTable(results);
    if (!WriteFile(csvPath, CsvOf(results)) || !WriteFile(htmlPath, SimReportHtml(results, about)) ||
        !WriteFile(svgPath, SimReportSvg(results)) || !WriteFile(summaryPath, summary)) {
        std::fprintf(stderr, "troopline simulate: cannot write the results into %s\n", outDir.c_str());
        return false;
    }
    std::fputs(summary.c_str(), stdout);
    std::printf("%s %s\nwrote %s, %s, %s and %s\n", about.c_str(), timing.c_str(), csvPath.c_str(), htmlPath.c_str(),
                svgPath.c_str(), summaryPath.c_str());
    return true;
}

// Runs that did not settle are results, not failures: their logs say where they stood.
void PrintStalls(const std::vector<std::string>& logs, double maxSeconds) {
    if (logs.empty()) return;
    std::printf("%zu run%s did not settle within %g s of play; their logs and replays:\n", logs.size(), logs.size() == 1 ? "" : "s",
                maxSeconds);
    for (auto& f : logs) std::printf("  %s\n", f.c_str());
}

// For example, 600 s of play in 20 s of wall time is printed as 30.0 game seconds per wall second.
// A wall time of zero gives 0.0 in place of a division by zero.
std::string TimingLine(const Played& p, double played) {
    char b[256];
    std::snprintf(b, sizeof b, "%d parallel processes: %.1f s of play simulated in %.1f s of wall time (%.1f game seconds per wall second).",
                  p.processes, played, p.wallSeconds, p.wallSeconds > 0 ? played / p.wallSeconds : 0.0);
    return b;
}

// ---- shards ----

constexpr const char* kShardKind = "troopline simulate shard";
// ReadShard refuses a manifest with another number, so raise it when the manifest's fields change
// their meaning.
constexpr int kShardFormat = 1;

// The shard's number and the number of shards, such as "2/3". ReadShard compares its input with
// this text to refuse other spellings.
std::string ShardName(int k, int n) { return std::to_string(k) + "/" + std::to_string(n); }

// Saves one shard's rows as shard.csv and, in shard.json, what the merge needs to check them and
// to report on them.
bool WriteShard(const std::string& outDir, const SimCommand& c, const std::string& dataHash, int k, int n,
                const Played& p, const std::vector<std::string>& levelNames) {
    // Built once, so the text that is hashed for the manifest is the same text that is written.
    const std::string csv = CsvOf(p.results);
    // Kept by name: the merge finds the logs under the shard's folder wherever it was fetched to.
    Json failures = Json::array();
    for (auto& f : p.failures) failures.push_back({{"run", f.name}, {"reason", f.reason}});
    Json m{{"kind", kShardKind},
           {"format", kShardFormat},
           {"commandLine", c.CommandLine()},
           {"command", c.ToJson()},
           {"dataHash", dataHash},
           {"shard", ShardName(k, n)},
           {"runs", p.results.size()},
           {"csvHash", HashText(HashBytes(csv))},
           {"failures", failures},
           {"timeouts", p.stalls},
           {"processes", p.processes},
           {"wallSeconds", std::round(p.wallSeconds * 10) / 10},
           {"levelNames", levelNames}};
    const std::string csvPath = (fs::path(outDir) / "shard.csv").string();
    const std::string manifestPath = (fs::path(outDir) / "shard.json").string();
    // The CSV goes first: if it cannot be written, the manifest is not touched.
    if (!WriteFile(csvPath, csv) || !WriteFile(manifestPath, m.dump(2) + "\n")) {
        std::fprintf(stderr, "troopline simulate: cannot write the shard into %s\n", outDir.c_str());
        return false;
    }
    std::printf("shard %s: %zu of the %zu runs of `%s`.\n%s\nwrote %s and %s\n", ShardName(k, n).c_str(),
                p.results.size(), AllJobs(c).size(), c.CommandLine().c_str(), TimingLine(p, PlayedSeconds(p.results)).c_str(),
                csvPath.c_str(), manifestPath.c_str());
    return true;
}

// One shard folder as the merge reads it.
struct Shard {
    std::string dir;
    // The options as parsed, used to rebuild the list of runs.
    SimCommand command;
    // The same options as the JSON that was read, kept whole so that the merge notices a
    // difference in any key.
    Json commandJson;
    std::string dataHash;
    // Shard k of n, with k counted from 1.
    int k = 0, n = 0;
    // In the order ShardJobs gives, which the merge's index arithmetic depends on.
    std::vector<SimRun> rows;
    std::vector<Failure> failures;
    std::vector<std::string> timeouts;
    std::vector<std::string> levelNames;  // of the level table, row by row (older shards: none)
    double wallSeconds = 0;
};

// Reads DIR/shard.json and DIR/shard.csv; false with a line naming the file and the field.
bool ReadShard(const std::string& dir, Shard& s, std::string& error) {
    // Checks the manifest field by field, rebuilds from its command the runs this shard should
    // hold, and then matches the CSV to them row by row. On failure `s` may be half filled; the
    // caller drops it and keeps only `error`.
    s.dir = dir;
    const std::string manifestPath = (fs::path(dir) / "shard.json").string();
    const std::string csvPath = (fs::path(dir) / "shard.csv").string();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = dir + ": no such folder";
        return false;
    }
    if (!fs::exists(manifestPath, ec)) {
        error = dir + ": not a simulation shard (it has no shard.json; run troopline simulate ... --shard K/N --out " +
                dir + ")";
        return false;
    }
    std::string text;
    if (!Resources::ReadFile(manifestPath, text, error)) return false;
    Json m = Json::parse(text, nullptr, false);
    // Sets the error and returns false, so each check below can refuse in a single return. An
    // empty field name means the complaint is about the file as a whole.
    auto bad = [&](const std::string& field, const std::string& what) {
        error = manifestPath + ": " + (field.empty() ? "" : "field \"" + field + "\": ") + what;
        return false;
    };
    if (m.is_discarded() || !m.is_object()) return bad("", "not JSON object text");
    if (!m.contains("kind") || m["kind"] != kShardKind) return bad("kind", std::string("expected \"") + kShardKind + "\"");
    if (!m.contains("format") || !m["format"].is_number_integer()) return bad("format", "expected a whole number");
    if (m["format"] != kShardFormat)
        return bad("format", "format " + m["format"].dump() + " is not this build's " + std::to_string(kShardFormat) +
                                 " (make the shards again with this build)");
    // False when the field is missing or is not text; `out` is then left as it was.
    auto text_of = [&](const Json& obj, const char* field, std::string& out) {
        if (!obj.contains(field) || !obj[field].is_string()) return false;
        out = obj[field].get<std::string>();
        return true;
    };
    std::string shard, csvHash;
    if (!text_of(m, "shard", shard)) return bad("shard", "expected K/N text");
    // sscanf ignores what follows the second number, so "2/3x" would read as 2 and 3. Writing the
    // numbers out again and comparing refuses that, as well as spellings such as "02/3".
    if (size_t slash = shard.find('/'); slash == std::string::npos ||
                                        std::sscanf(shard.c_str(), "%d/%d", &s.k, &s.n) != 2 || s.n < 1 || s.k < 1 ||
                                        s.k > s.n || ShardName(s.k, s.n) != shard)
        return bad("shard", "expected K/N with 1 <= K <= N, got \"" + shard + "\"");
    if (!text_of(m, "dataHash", s.dataHash) || s.dataHash.size() != 16) return bad("dataHash", "expected 16 hex digits");
    if (!text_of(m, "csvHash", csvHash)) return bad("csvHash", "expected 16 hex digits");
    if (!m.contains("runs") || !m["runs"].is_number_unsigned()) return bad("runs", "expected a whole number");
    if (!m.contains("timeouts") || !m["timeouts"].is_array()) return bad("timeouts", "expected a list of run names");
    for (auto& e : m["timeouts"]) {
        if (!e.is_string()) return bad("timeouts", "expected a list of run names");
        s.timeouts.push_back(e.get<std::string>());
    }
    if (!m.contains("failures") || !m["failures"].is_array()) return bad("failures", "expected a list of failed runs");
    for (auto& e : m["failures"]) {
        if (!e.is_object() || !e.contains("run") || !e["run"].is_string() || !e.contains("reason") || !e["reason"].is_string())
            return bad("failures", "expected {\"run\": name, \"reason\": text} for each failed run");
        s.failures.push_back({e["run"].get<std::string>(), e["reason"].get<std::string>()});
    }
    // Wall time and level names may be absent: the time then counts as 0 and levels go by their
    // rows.
    if (m.contains("wallSeconds") && m["wallSeconds"].is_number()) s.wallSeconds = m["wallSeconds"].get<double>();
    // An entry that is not text becomes an empty name and is not skipped, because a name's
    // position is its level's row.
    if (m.contains("levelNames") && m["levelNames"].is_array())
        for (auto& e : m["levelNames"]) s.levelNames.push_back(e.is_string() ? e.get<std::string>() : std::string());
    if (!m.contains("command") || !m["command"].is_object()) return bad("command", "expected the command's options");
    const Json& c = m["command"];
    s.commandJson = c;
    std::string levels, plans;
    // As with the shard number, the parsed range has to give back the same text, so "1-9x" is
    // refused.
    if (!text_of(c, "levels", levels) || std::sscanf(levels.c_str(), "%d-%d", &s.command.from, &s.command.to) != 2 ||
        s.command.from < 1 || s.command.to < s.command.from || s.command.Levels() != levels)
        return bad("command.levels", "expected A-B");
    // The upper bound also makes sure that the number fits the int it is stored in below.
    if (!c.contains("runs") || !c["runs"].is_number_unsigned() || c["runs"].get<long long>() < 1 ||
        c["runs"].get<long long>() > 100000)
        return bad("command.runs", "expected a whole number from 1 to 100000");
    s.command.runs = c["runs"].get<int>();
    if (!c.contains("seed") || !c["seed"].is_number_unsigned() || c["seed"].get<unsigned long long>() > 4294967295ULL)
        return bad("command.seed", "expected a whole number from 0 to 4294967295");
    s.command.seed = c["seed"].get<unsigned>();
    if (!text_of(c, "maxSeconds", s.command.maxSeconds)) return bad("command.maxSeconds", "expected a number as text");
    if (!text_of(c, "plans", plans)) return bad("command.plans", "expected win, lose or random separated by commas");
    // The loop also runs with `start` at the very end of the text, so an empty list or a trailing
    // comma yields an empty piece and is refused: "win," gives "win" and then "".
    for (size_t start = 0; start <= plans.size();) {
        size_t comma = plans.find(',', start);
        std::string p = plans.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (p != "win" && p != "lose" && p != "random")
            return bad("command.plans", "expected win, lose or random separated by commas, got \"" + plans + "\"");
        s.command.plans.push_back(p);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // The rows must be exactly this shard's runs, unchanged since the shard wrote them.
    std::string csv;
    if (!Resources::ReadFile(csvPath, csv, error)) return false;
    // Compared before the rows are parsed, so a file that was changed is reported as such and not
    // as a puzzling bad row.
    if (HashText(HashBytes(csv)) != csvHash)
        return bad("csvHash", "does not match " + csvPath + " (the CSV was changed or cut short after the shard wrote it)");
    // The same two steps that RunSimulateCommand used to make the shard, so `mine` lists its runs
    // in the order the rows must have.
    const std::vector<Job> mine = ShardJobs(AllJobs(s.command), s.k, s.n);
    if (m["runs"].get<size_t>() != mine.size())
        return bad("runs", "shard " + shard + " of " + s.command.CommandLine() + " has " + std::to_string(mine.size()) +
                               " runs, not " + m["runs"].dump());
    std::stringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    if (line != SimCsvHeader()) {
        error = csvPath + ": line 1: expected the header " + SimCsvHeader();
        return false;
    }
    for (size_t i = 0; std::getline(lines, line); ++i) {
        SimRun r;
        const std::string at = csvPath + ": line " + std::to_string(i + 2) + ": ";
        if (!ParseSimCsvRow(line, r)) {
            error = at + "not a simulation row";
            return false;
        }
        // The bounds test comes first because mine[i] does not exist for a surplus row. Comparing
        // seeds also refuses shards whose seeds were derived differently from the way this build
        // does it.
        if (i >= mine.size() || r.level != mine[i].level || r.plan != mine[i].plan || r.run != mine[i].run ||
            r.seed != mine[i].seed) {
            error = at + "expected " + (i < mine.size() ? "run " + mine[i].name : "no more runs") + " of shard " + shard;
            return false;
        }
        s.rows.push_back(r);
    }
    // Surplus rows were refused inside the loop, so only a file with too few rows gets here.
    if (s.rows.size() != mine.size()) {
        error = csvPath + ": " + std::to_string(s.rows.size()) + " rows, shard " + shard + " has " +
                std::to_string(mine.size()) + " runs";
        return false;
    }
    return true;
}

// How two shards' commands differ, for the refusal ("runs 5, not 10").
std::string Difference(const Shard& a, const Shard& ref) {
    // Goes through the keys of a's command; one that `ref` does not have is shown as "absent".
    std::string d;
    for (auto& [key, value] : a.commandJson.items())
        if (!ref.commandJson.contains(key) || ref.commandJson[key] != value)
            d += (d.empty() ? "" : ", ") + key + " " + value.dump() + ", not " +
                 (ref.commandJson.contains(key) ? ref.commandJson[key].dump() : "absent");
    return d;
}

// Collects every reason to refuse before giving up, so all bad folders can be put right in one go.
// Nothing is written unless shards 1 to n of one command are all there exactly once.
int RunMergeCommand(const std::vector<std::string>& args) {
    SimulateMergeOptions o;
    std::string error;
    if (!ParseSimulateMergeCommandLine(args, o, error)) {
        std::fprintf(stderr, "troopline simulate merge: %s\n", error.c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(SimulateMergeUsageText(), stdout);
        return 0;
    }
    std::vector<Shard> shards;
    std::vector<std::string> refusals;
    for (auto& dir : o.shardDirs) {
        Shard s;
        if (ReadShard(dir, s, error)) shards.push_back(std::move(s));
        else refusals.push_back(error);
    }
    // The command most shards were made by (the first named on a tie) is the one being merged.
    auto sameCommand = [](const Shard& a, const Shard& b) {
        // The shard's own number is left out, since it is meant to differ between shards that
        // belong together.
        return a.commandJson == b.commandJson && a.n == b.n && a.dataHash == b.dataHash;
    };
    // `ref` and byIndex point into `shards`, which must not grow or move from here on.
    const Shard* ref = nullptr;
    size_t best = 0;
    for (auto& s : shards) {
        // Each shard also counts itself, so `ref` is set as soon as one folder could be read. The
        // strict comparison below keeps the first one named on a tie.
        size_t votes = (size_t)std::count_if(shards.begin(), shards.end(), [&](const Shard& t) { return sameCommand(s, t); });
        if (votes > best) best = votes, ref = &s;
    }
    std::map<int, const Shard*> byIndex;
    for (auto& s : shards) {
        if (!sameCommand(s, *ref)) {
            // Only the first difference found is named, in the order command, game data, number of
            // shards.
            if (s.commandJson != ref->commandJson)
                refusals.push_back(s.dir + ": shard " + ShardName(s.k, s.n) + " of another command (" +
                                   Difference(s, *ref) + "; the others: " + ref->command.CommandLine() + ")");
            else if (s.dataHash != ref->dataHash)
                refusals.push_back(s.dir + ": shard " + ShardName(s.k, s.n) + " played other game data (data hash " +
                                   s.dataHash + ", the others " + ref->dataHash + ")");
            else
                refusals.push_back(s.dir + ": shard " + ShardName(s.k, s.n) + " of another split (the others are of " +
                                   std::to_string(ref->n) + ")");
            continue;
        }
        // emplace keeps the shard that came first, so the repeated one is refused with the earlier
        // folder named.
        auto [it, fresh] = byIndex.emplace(s.k, &s);
        if (!fresh) refusals.push_back(s.dir + ": shard " + ShardName(s.k, s.n) + " again (already in " + it->second->dir + ")");
    }
    // `ref` is null when no folder could be read. A shard refused above does not fill its place,
    // so its number may be reported as missing as well.
    if (ref)
        for (int k = 1; k <= ref->n; ++k)
            if (!byIndex.count(k)) refusals.push_back("shard " + ShardName(k, ref->n) + " is missing");
    if (!refusals.empty()) {
        for (auto& r : refusals) std::fprintf(stderr, "troopline simulate merge: %s\n", r.c_str());
        std::fprintf(stderr, "troopline simulate merge: nothing written\n");
        return 2;
    }
    std::error_code ec;
    fs::create_directories(o.outDir, ec);
    if (!fs::is_directory(o.outDir, ec)) {
        std::fprintf(stderr, "troopline simulate merge: cannot make the folder %s\n", o.outDir.c_str());
        return 2;
    }
    // Shard k holds runs k-1, k-1+n, ...: dealt back in the same order.
    const size_t total = AllJobs(ref->command).size();
    std::vector<SimRun> results;
    results.reserve(total);
    // Run i is row i / n of shard i % n + 1. With 3 shards, run 7 is row 2 of shard 2, whose rows
    // are runs 1, 4 and 7. The checks above make sure that every shard is there with all its rows.
    for (size_t i = 0; i < total; ++i) results.push_back(byIndex[(int)(i % ref->n) + 1]->rows[i / ref->n]);
    double wall = 0;
    std::vector<std::string> failures, stalls;
    // The map is sorted by shard number, so failures and stalls are listed in that order however
    // the folders were named on the command line.
    for (auto& [k, s] : byIndex) {
        wall += s->wallSeconds;
        // Built from the folder's present place, so the log paths also hold for shards that were
        // copied here from elsewhere.
        const std::string work = (fs::path(s->dir) / ".runs").string();
        for (auto& f : s->failures) failures.push_back(FailureLine(work, f));
        for (auto& t : s->timeouts) stalls.push_back(StallLog(work, t));
    }
    char timing[256];
    std::snprintf(timing, sizeof timing, "Merged %d shards: %.1f s of play, %.1f s of wall time over all shards.", ref->n,
                  PlayedSeconds(results), wall);
    // Done before the results are written, as the reports are made from these rows. The names come
    // from the manifest, so a merge does not need the game's data folder.
    NameLevels(results, ref->levelNames);
    if (!WriteResults(o.outDir, results, AboutLine(ref->command, results.size(), ref->levelNames), timing)) return 2;
    PrintStalls(stalls, std::atof(ref->command.maxSeconds.c_str()));
    // The results are already written by now; the 1 tells a script that some of their runs failed.
    if (!failures.empty()) {
        for (auto& f : failures) std::fprintf(stderr, "troopline simulate: %s\n", f.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// Settles everything that can be refused (options, data, level range, folders) before the first
// run starts, then plays, writes and decides whether to keep the work folder.
int RunSimulateCommand(const std::vector<std::string>& args, const DataRootResolver& resolveDataRoot) {
    if (!args.empty() && args[0] == "merge") return RunMergeCommand({args.begin() + 1, args.end()});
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
    // This has to come before the folder handling below: a child must not go on to plan runs and
    // start processes of its own.
    if (o.childRun >= 0) return RunChild(o, resolveDataRoot);
    if (o.shardFromEnv &&
        !ShardFromEnvironment([](const char* name) { return std::getenv(name); }, o.shardCountGiven, o.shardIndex,
                              o.shardCount, error)) {
        std::fprintf(stderr, "troopline simulate: %s\n", error.c_str());
        return 2;
    }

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
    int from = o.levelFrom, to = o.levelTo;
    // A level given by name replaces the number. LevelRowNamed counts rows from 0 and the rest of
    // the command from 1, hence the added 1.
    for (auto [name, row] : {std::pair{&o.levelFromName, &from}, std::pair{&o.levelToName, &to}}) {
        if (name->empty()) continue;
        const int found = LevelRowNamed(dataRoot, *name, error);
        if (found < 0) {
            std::fprintf(stderr, "troopline simulate: --levels %s: %s\n", name->c_str(), error.c_str());
            return 2;
        }
        *row = found + 1;
    }
    // Can only be checked once names have become rows. A negative `to` means up to the last level
    // and is filled in below.
    if (to >= 0 && to < from) {
        std::fprintf(stderr, "troopline simulate: --levels needs A-B with A no later than B in the level table (rows %d-%d)\n",
                     from, to);
        return 2;
    }
    // The time limit is kept as text with three decimals, as SpawnRun passes it on, so equal
    // limits compare equal between shards.
    SimCommand command{from, to < 0 ? count : to, o.runs, o.plans, o.seed, FixedText(o.maxSeconds, 3)};
    if (count == 0 || command.from > count || command.to > count) {
        std::fprintf(stderr, "troopline simulate: the level table has %d level%s; --levels %d-%d is outside it\n", count,
                     count == 1 ? "" : "s", command.from, command.to);
        return 2;
    }
    // Shards are numbered from 1, so 0 stands for a command that is not split.
    const bool sharded = o.shardIndex > 0;
    std::string dataHash;
    // Only a shard needs the hash, by which the merge tells that all shards played the same data.
    // Taking it here means that data which cannot be read stops the command before any run is
    // played.
    if (sharded && !HashDataFolder(dataRoot, dataHash, error)) {
        std::fprintf(stderr, "troopline simulate: %s\n", error.c_str());
        return 2;
    }
    std::error_code ec;
    fs::create_directories(o.outDir, ec);
    if (!fs::is_directory(o.outDir, ec)) {
        std::fprintf(stderr, "troopline simulate: cannot make the folder %s\n", o.outDir.c_str());
        return 2;
    }
    const std::string work = (fs::path(o.outDir) / ".runs").string();
    // Clears what an earlier command left, so that an old row, log or replay with the same name
    // cannot pass for one of this command's.
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    // On Linux this link names the running program itself, so the children use the same executable
    // whatever the current folder or PATH.
    std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec || exe.empty()) {
        std::fprintf(stderr, "troopline simulate: cannot find the running executable\n");
        return 2;
    }

    std::vector<Job> jobs = AllJobs(command);
    const size_t allRuns = jobs.size();
    if (sharded) jobs = ShardJobs(jobs, o.shardIndex, o.shardCount);
    Played p = PlayJobs(exe, jobs, work, dataRoot, o.maxSeconds, o.jobs);
    const std::vector<std::string> names = LevelNames(dataRoot);
    // The rows come back from the children without table names being set here, so this goes before
    // either way of writing them.
    NameLevels(p.results, names);
    if (sharded) {
        if (!WriteShard(o.outDir, command, dataHash, o.shardIndex, o.shardCount, p, names)) return 2;
    } else if (!WriteResults(o.outDir, p.results, AboutLine(command, allRuns, names), TimingLine(p, PlayedSeconds(p.results)))) {
        return 2;
    }
    std::vector<std::string> stallLogs;
    for (auto& name : p.stalls) stallLogs.push_back(StallLog(work, name));
    PrintStalls(stallLogs, o.maxSeconds);
    // Returns before the clean-up below, since the lines just printed point into the work folder.
    if (!p.failures.empty()) {
        for (auto& f : p.failures) std::fprintf(stderr, "troopline simulate: %s\n", FailureLine(work, f).c_str());
        return 1;
    }
    // Without failures or stalls no printed path leads into the work folder, so it can go. With
    // stalls it stays, though the exit code is still 0.
    if (p.stalls.empty()) fs::remove_all(work, ec);
    return 0;
}

}  // namespace tools
