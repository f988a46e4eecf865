// Sharded simulations: shards played as separate processes (by hand, from a job array's variables,
// through GNU parallel) merge into the unsharded command's files byte for byte, and the merge
// refuses shards that do not make up one command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "TestWorld.h"
#include "app/RunExe.h"
#include "support/Platform.h"
#include "tools/ToolOptions.h"

namespace fs = std::filesystem;
using testing_support::EnvChanges;
using testing_support::ProcessResult;
using testing_support::ReadAll;

namespace {

// A runner level and the first puzzle, every plan: 12 runs.
const std::vector<std::string> kCommand{"--levels", "6-7", "--runs", "2", "--jobs", "4"};

// Every shard, merge result and data copy of a test lives under one temporary folder made for that
// test, so names such as s1, merged or out can be used again in the next test without meeting old
// files.
class SimulateShards : public ::testing::Test {
protected:
    void SetUp() override {
        TROOPLINE_SKIP_ON_WEB(kWebCannotSpawn);
        dir = testing_support::MakeTempDir("troopline-shards");
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failed deletion there instead of throwing, so
        // leftovers on disk cannot fail a test that has already passed.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Wraps the caller's arguments: the subcommand goes first and --out last, so a leading "merge"
    // in args lands right behind "simulate". Here out is a full path, while Shard and Merge take
    // names inside dir and add the folder themselves.
    ProcessResult Simulate(std::vector<std::string> args, const std::string& out, const EnvChanges& env = {}) {
        args.insert(args.begin(), "simulate");
        args.insert(args.end(), {"--out", out});
        EnvChanges all = testing_support::NoDisplay();
        // The caller's variables follow the display settings, so a test can add to them but need
        // not repeat them.
        all.insert(all.end(), env.begin(), env.end());
        return testing_support::RunTroopline(args, all, dir);
    }
    // The command's shard K/N into dir/NAME.
    void Shard(const std::string& kn, const std::string& name, std::vector<std::string> extra = {}) {
        // Starts from a copy of kCommand, so shards made without extra arguments all belong to the
        // same command and can be merged; extra is how a test makes one that does not fit.
        std::vector<std::string> args = kCommand;
        args.insert(args.end(), {"--shard", kn});
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = Simulate(args, dir + "/" + name);
        // ASSERT_EQ needs a function returning void, and on failure it leaves only this helper.
        // The test body goes on, and its later checks then fail on the files that were not
        // written.
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    }
    // Passes the folders on in the order given, repeats included, and hands back the result
    // unchecked, because some tests want the merge to succeed and others want its refusal.
    ProcessResult Merge(std::vector<std::string> shards, const std::string& out) {
        std::vector<std::string> args{"merge"};
        for (auto& s : shards) args.push_back(dir + "/" + s);
        return Simulate(args, dir + "/" + out);
    }
    void ExpectSameResults(const std::string& a, const std::string& b) {
        for (const char* f : {"simulation.csv", "report.html", "report.svg", "summary.txt"}) {
            // Two empty texts would compare equal, so the left one must hold something before the
            // comparison means anything.
            std::string left = ReadAll(dir + "/" + a + "/" + f);
            EXPECT_FALSE(left.empty()) << a << "/" << f;
            EXPECT_EQ(left, ReadAll(dir + "/" + b + "/" + f)) << f;
        }
    }
    std::string dir;
};

// The unsharded run is the reference. The same command is then played as three processes and
// merged, and the four result files of both folders are compared as whole texts.
TEST_F(SimulateShards, ThreeShardProcessesMergeIntoTheUnshardedFilesByteForByte) {
    auto whole = Simulate(kCommand, dir + "/whole");
    ASSERT_EQ(whole.exitCode, 0) << whole.out << whole.err;
    // For k = "2" this plays shard 2/3 into the folder s2.
    for (const char* k : {"1", "2", "3"}) Shard(std::string(k) + "/3", std::string("s") + k);
    // A shard writes its part and its manifest, no report of a whole command.
    EXPECT_TRUE(fs::exists(dir + "/s1/shard.csv"));
    EXPECT_TRUE(fs::exists(dir + "/s1/shard.json"));
    EXPECT_FALSE(fs::exists(dir + "/s1/simulation.csv"));
    // Split by run: every shard holds a part of both levels.
    for (const char* s : {"s1", "s2", "s3"}) {
        std::string csv = ReadAll(dir + "/" + s + "/shard.csv");
        // A row starts with its level, so the newline ties the match to the first column; a 6 in
        // another cell cannot satisfy it. The header is the first line and has no newline before
        // it.
        EXPECT_NE(csv.find("\n6,"), std::string::npos) << s << csv;
        EXPECT_NE(csv.find("\n7,"), std::string::npos) << s << csv;
    }
    // Given in any order.
    auto merged = Merge({"s3", "s1", "s2"}, "merged");
    ASSERT_EQ(merged.exitCode, 0) << merged.out << merged.err;
    ExpectSameResults("whole", "merged");
    // The printed summary is the same table too.
    const std::string table = ReadAll(dir + "/whole/summary.txt");
    // rfind with position 0 can match only at the very start, so this asks that the output begins
    // with the table and lets other lines follow. An empty table would match anything, but
    // ExpectSameResults has already required summary.txt to hold text.
    EXPECT_EQ(whole.out.rfind(table, 0), 0u) << whole.out;
    EXPECT_EQ(merged.out.rfind(table, 0), 0u) << merged.out;
}

// Three good shards are made first, then variants that each spoil one thing: the data, the seed,
// the split, the rows or the manifest. Each case puts a variant, a repeat or a gap into the set
// and expects the one line that names it.
TEST_F(SimulateShards, MergeRefusesShardsThatDoNotMakeOneCommand) {
    for (const char* k : {"1", "2", "3"}) Shard(std::string(k) + "/3", std::string("s") + k);
    // Shard 3 of the same command from other game data, and of another command.
    fs::copy(TROOPLINE_SOURCE_DIR "/data", dir + "/data", fs::copy_options::recursive);
    // A space after the end of a JSON text changes its bytes but not its meaning. The shard
    // therefore still plays, and the merge has to tell the data apart by hash.
    std::ofstream(dir + "/data/Resources/Data/LevelSceneData.json", std::ios::app) << " ";
    Shard("3/3", "otherdata", {"--data-dir", dir + "/data"});
    // kCommand names no seed, so the good shards use the default; the refusal expected below reads
    // "seed 5, not 1".
    Shard("3/3", "otherseed", {"--seed", "5"});
    Shard("3/4", "othersplit");
    // Shard 2 with a row changed after it was written, and one with a damaged manifest.
    fs::copy(dir + "/s2", dir + "/edited");
    std::string csv = ReadAll(dir + "/s2/shard.csv");
    // The first match may be a plan or an outcome, and either will do: the row keeps its shape and
    // a known word after the edit, so it is the manifest's csvHash that gives the change away.
    size_t at = csv.find(",win,");
    ASSERT_NE(at, std::string::npos);
    std::ofstream(dir + "/edited/shard.csv", std::ios::trunc) << csv.replace(at, 5, ",lose,");
    fs::copy(dir + "/s2", dir + "/damaged");
    std::string json = ReadAll(dir + "/s2/shard.json");
    // Half of the text leaves the object unclosed, so the manifest cannot be parsed at all, unlike
    // the edited shard, whose manifest is whole but no longer fits its CSV.
    std::ofstream(dir + "/damaged/shard.json", std::ios::trunc) << json.substr(0, json.size() / 2);
    fs::create_directories(dir + "/empty");

    // The shards are folder names under dir, passed to Merge in this order. A repeated name such
    // as s2 is deliberate, and "nosuch" is never created.
    struct Case {
        std::vector<std::string> shards;
        std::string line;  // the refusal, after the folder given
    } cases[] = {
        {{"s1", "s2", "s2", "s3"}, "s2: shard 2/3 again (already in " + dir + "/s2)"},
        {{"s1", "s3"}, "shard 2/3 is missing"},
        {{"s1", "s2", "otherdata"}, "otherdata: shard 3/3 played other game data (data hash "},
        {{"s1", "s2", "otherseed"}, "otherseed: shard 3/3 of another command (seed 5, not 1; the others: troopline simulate --levels 6-7"},
        {{"s1", "s2", "s3", "othersplit"}, "othersplit: shard 3/4 of another split (the others are of 3)"},
        {{"s1", "edited", "s3"}, "edited/shard.json: field \"csvHash\": does not match"},
        {{"s1", "damaged", "s3"}, "damaged/shard.json: not JSON object text"},
        {{"s1", "s2", "s3", "empty"}, "empty: not a simulation shard (it has no shard.json"},
        {{"s1", "s2", "nosuch"}, "nosuch: no such folder"},
    };
    for (auto& c : cases) {
        std::string given;
        for (auto& s : c.shards) given += s + " ";
        auto r = Merge(c.shards, "out");
        EXPECT_EQ(r.exitCode, 2) << given << r.out << r.err;
        // A refusal about one folder starts with its path, so dir is put before lines such as "s2:
        // shard 2/3 again". A missing shard has no folder to name, so a line starting with "shard
        // " is expected directly after the command's prefix.
        EXPECT_NE(r.err.find("troopline simulate merge: " + (c.line.rfind("shard ", 0) == 0 ? "" : dir + "/") + c.line),
                  std::string::npos)
            << given << "\n" << r.err;
        // A refused merge must stop before it makes its output folder. That is also why all cases,
        // and the good merge after them, can share the name out.
        EXPECT_FALSE(fs::exists(dir + "/out")) << given;
    }
    // All three, once each, still merge.
    auto r = Merge({"s1", "s2", "s3"}, "out");
    // The same three folders went through the refused merges above, so this also shows that those
    // left them usable.
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// Shard 2/3 chosen by hand is the reference; the same shard chosen through each scheduler's
// variables must write an identical shard.csv.
TEST_F(SimulateShards, TheShardComesFromTheJobArraysVariables) {
    Shard("2/3", "byhand");
    // Slurm's --array=1-3, task 2; a Kubernetes indexed Job's index 1 of 3 completions.
    EnvChanges slurm{{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_COUNT", "3"},
                     {"JOB_COMPLETION_INDEX", std::nullopt}};
    // The completion index counts from 0, so index 1 is shard 2. The nullopt takes the Slurm
    // variable out of the child's environment, so a value inherited from the machine running the
    // tests cannot choose the shard instead.
    EnvChanges kube{{"SLURM_ARRAY_TASK_ID", std::nullopt}, {"JOB_COMPLETION_INDEX", "1"}};
    std::vector<std::string> args = kCommand;
    args.push_back("--shard-from-env");
    auto a = Simulate(args, dir + "/slurm", slurm);
    ASSERT_EQ(a.exitCode, 0) << a.out << a.err;
    // Slurm tells its tasks how many there are, but the completion index comes without a total, so
    // the count has to be given on the command line.
    args.insert(args.end(), {"--shard-count", "3"});
    auto b = Simulate(args, dir + "/kube", kube);
    ASSERT_EQ(b.exitCode, 0) << b.out << b.err;
    const std::string want = ReadAll(dir + "/byhand/shard.csv");
    EXPECT_EQ(ReadAll(dir + "/slurm/shard.csv"), want);
    EXPECT_EQ(ReadAll(dir + "/kube/shard.csv"), want);
    // The rows do not say which shard they came from; the manifest does, and it uses the same K/N
    // form as --shard.
    EXPECT_NE(ReadAll(dir + "/kube/shard.json").find("\"shard\": \"2/3\""), std::string::npos);
    // Without a scheduler's variables there is no shard to play.
    args.pop_back(), args.pop_back();
    // The two pops took away --shard-count and its value, so --shard-from-env is still asked for
    // while both variables are unset.
    auto none = Simulate(args, dir + "/none", {{"SLURM_ARRAY_TASK_ID", std::nullopt}, {"JOB_COMPLETION_INDEX", std::nullopt}});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("neither SLURM_ARRAY_TASK_ID nor JOB_COMPLETION_INDEX is set"), std::string::npos) << none.err;
}

// Here the shards are started by one parallel command instead of one after another by the test,
// and the merged files must still equal those of the unsharded run.
TEST_F(SimulateShards, GnuParallelFansOutTheShardsThroughItsSshLoginList) {
    auto whole = Simulate(kCommand, dir + "/whole");
    ASSERT_EQ(whole.exitCode, 0) << whole.out << whole.err;
    // ":" in the login list is this machine; a real list names ssh hosts (see the README).
    std::vector<std::string> args{"--will-cite", "--sshlogin", ":", TROOPLINE_EXE, "simulate"};
    args.insert(args.end(), kCommand.begin(), kCommand.end());
    // GNU parallel puts each value after ":::" in place of {}, so its second job runs with --shard
    // 2/3 and --out ending in /p2. Each job needs its own folder, since the jobs may run at the
    // same time.
    args.insert(args.end(), {"--shard", "{}/3", "--out", dir + "/p{}", ":::", "1", "2", "3"});
    auto fan = testing_support::RunProgram("parallel", args, testing_support::NoDisplay(), dir);
    // 127 is the shell's exit code for a command that was not found. It is checked before the
    // general check so that a missing tool gives a helpful message.
    ASSERT_NE(fan.exitCode, 127) << "GNU parallel is not installed: scripts/deps.sh installs it";
    ASSERT_EQ(fan.exitCode, 0) << fan.out << fan.err;
    auto merged = Merge({"p1", "p2", "p3"}, "merged");
    ASSERT_EQ(merged.exitCode, 0) << merged.out << merged.err;
    ExpectSameResults("whole", "merged");
}

// Two runs are split over two shards, so run 0 leaves its log in t1 and run 1 in t2. The merged
// output must count both and give the path of each.
TEST_F(SimulateShards, MergedTimeoutsPointAtTheLogsInTheirShardFolders) {
    for (const char* k : {"1", "2"}) {
        auto r = Simulate({"--levels", "1", "--plan", "win", "--runs", "2", "--max-seconds", "2", "--shard",
                           std::string(k) + "/2"},
                          dir + "/t" + k);
        // A run that times out is a result, not a failure of the command, so the exit code is
        // still 0.
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    }
    auto r = Merge({"t1", "t2"}, "merged");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("2 runs did not settle within 2 s of play"), std::string::npos) << r.out;
    for (const char* log : {"/t1/.runs/L1-win-0/run.log", "/t2/.runs/L1-win-1/run.log"}) {
        // The paths lead into the shard folders, not into merged, so those folders have to stay
        // where they are for the printed paths to be of use.
        EXPECT_NE(r.out.find(dir + log), std::string::npos) << r.out;
        EXPECT_NE(ReadAll(dir + log).find("the level did not settle"), std::string::npos) << log;
    }
}

// Calls the function directly with a made-up environment, so it starts no process and needs no
// fixture. With Slurm, K is (id - min) / step + 1, where min counts as 0 and step as 1 when unset:
// id 14, min 10, step 2 gives 4 / 2 + 1 = 3. Id 11 falls between two steps and is refused.
TEST(SimulateShardEnvironment, SchedulersVariablesMakeAShardOrALineNamingTheVariable) {
    struct Case {
        std::map<std::string, std::string> env;
        // The value of --shard-count, with 0 when it was not given. Next to Slurm's own count it
        // may be repeated but must agree: 3 with 3 passes, 5 with 4 is refused.
        int countGiven;
        int k, n;           // 0: refused
        std::string error;  // part of the refusal
    } cases[] = {
        {{{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 0, 1, 4, ""},
        {{{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_COUNT", "4"}, {"SLURM_ARRAY_TASK_MIN", "0"}}, 0, 4, 4, ""},
        {{{"SLURM_ARRAY_TASK_ID", "4"}, {"SLURM_ARRAY_TASK_COUNT", "4"}, {"SLURM_ARRAY_TASK_MIN", "1"}}, 0, 4, 4, ""},
        {{{"SLURM_ARRAY_TASK_ID", "14"}, {"SLURM_ARRAY_TASK_COUNT", "3"}, {"SLURM_ARRAY_TASK_MIN", "10"},
          {"SLURM_ARRAY_TASK_STEP", "2"}}, 0, 3, 3, ""},
        {{{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_COUNT", "3"}}, 3, 3, 3, ""},
        {{{"SLURM_ARRAY_TASK_ID", "4"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 0, 0, 0, "SLURM_ARRAY_TASK_ID=4 is not one of the 4 tasks"},
        {{{"SLURM_ARRAY_TASK_ID", "11"}, {"SLURM_ARRAY_TASK_COUNT", "3"}, {"SLURM_ARRAY_TASK_MIN", "10"},
          {"SLURM_ARRAY_TASK_STEP", "2"}}, 0, 0, 0, "SLURM_ARRAY_TASK_ID=11 is not one of"},
        {{{"SLURM_ARRAY_TASK_ID", "two"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 0, 0, 0, "SLURM_ARRAY_TASK_ID is 'two'"},
        {{{"SLURM_ARRAY_TASK_ID", "1"}}, 0, 0, 0, "SLURM_ARRAY_TASK_COUNT is not"},
        {{{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_COUNT", "0"}}, 0, 0, 0, "SLURM_ARRAY_TASK_COUNT is '0'"},
        {{{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 5, 0, 0, "--shard-count 5 disagrees"},
        {{{"JOB_COMPLETION_INDEX", "0"}}, 2, 1, 2, ""},
        {{{"JOB_COMPLETION_INDEX", "1"}}, 2, 2, 2, ""},
        {{{"JOB_COMPLETION_INDEX", "2"}}, 2, 0, 0, "JOB_COMPLETION_INDEX=2 is not below --shard-count 2"},
        {{{"JOB_COMPLETION_INDEX", "1"}}, 0, 0, 0, "give the Job's completions as --shard-count N"},
        {{{"JOB_COMPLETION_INDEX", "-1"}}, 2, 0, 0, "JOB_COMPLETION_INDEX is '-1'"},
        {{}, 3, 0, 0, "neither SLURM_ARRAY_TASK_ID nor JOB_COMPLETION_INDEX is set"},
    };
    for (auto& c : cases) {
        // Behaves like getenv, giving null for a name that is not set. The pointer leads into the
        // case's own map, which outlives the call.
        auto env = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        std::string where;
        // Lists the case's variables for the failure messages, since the cases have no names.
        for (auto& [k, v] : c.env) where += k + "=" + v + " ";
        int k = 0, n = 0;
        std::string error;
        bool ok = tools::ShardFromEnvironment(env, c.countGiven, k, n, error);
        // k counts from 1, so a 0 in the table can mark a refusal. The numbers are checked only
        // for accepted cases and the error text only for refused ones.
        EXPECT_EQ(ok, c.k > 0) << where << error;
        if (c.k > 0) {
            EXPECT_EQ(k, c.k) << where;
            EXPECT_EQ(n, c.n) << where;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << where << error;
        }
    }
}

}  // namespace
