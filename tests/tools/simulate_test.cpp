// The balancing simulator: repeatable CSVs, the bot's plans win and lose the shipped levels, the
// report holds its charts, and bad command lines are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestWorld.h"
#include "app/Cli.h"
#include "app/RunExe.h"
#include "tools/Simulate.h"
#include "support/Platform.h"

using tools::SimRun;

namespace {

using testing_support::ReadAll;

// Checks the header, then turns each further line into a run. The checks are EXPECTs, so a bad row
// is reported with its text and still added, and the size of the result stays the number of rows
// in the file.
std::vector<SimRun> ReadCsv(const std::string& path) {
    std::vector<SimRun> out;
    std::stringstream ss(ReadAll(path));
    std::string line;
    std::getline(ss, line);
    EXPECT_EQ(line, tools::SimCsvHeader());
    while (std::getline(ss, line)) {
        SimRun r;
        EXPECT_TRUE(tools::ParseSimCsvRow(line, r)) << line;
        out.push_back(r);
    }
    return out;
}

// The skip for the web stands in each test rather than in SetUp. Each test has its own temporary
// folder, and the output folders inside it are named by the test.
class SimulateCommand : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::MakeTempDir("troopline-sim"); }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Puts the subcommand before and --out after the caller's arguments; out is a full path. The
    // result comes back unchecked because several tests expect a failure.
    testing_support::ProcessResult Simulate(std::vector<std::string> args, const std::string& out) {
        args.insert(args.begin(), "simulate");
        args.insert(args.end(), {"--out", out});
        return testing_support::RunTroopline(args, testing_support::NoDisplay(), dir);
    }
    std::string dir;
};

// With four processes the runs can finish in another order than with one, so equal files show that
// neither the order of the rows nor their content depends on timing.
TEST_F(SimulateCommand, SameSeedGivesTheSameCsvWhateverTheNumberOfProcesses) {
    TROOPLINE_SKIP_ON_WEB(kWebCannotSpawn);
    auto a = Simulate({"--plan", "random", "--runs", "3", "--seed", "7", "--jobs", "4"}, dir + "/a");
    ASSERT_EQ(a.exitCode, 0) << a.out << a.err;
    auto b = Simulate({"--plan", "random", "--runs", "3", "--seed", "7", "--jobs", "1"}, dir + "/b");
    ASSERT_EQ(b.exitCode, 0) << b.out << b.err;
    std::string csv = ReadAll(dir + "/a/simulation.csv");
    EXPECT_EQ(csv, ReadAll(dir + "/b/simulation.csv"));
    std::vector<SimRun> runs = ReadCsv(dir + "/a/simulation.csv");
    ASSERT_FALSE(runs.empty());
    for (auto& r : runs) {
        EXPECT_EQ(r.plan, "random");
        // A timeout or an error would also be repeatable, so equal files alone would not show that
        // the levels were really played to an end.
        EXPECT_TRUE(r.outcome == "win" || r.outcome == "lose") << tools::SimCsvRow(r);
        // The seed is worked out again from the row's own cells and the base seed 7. It depends on
        // which run this is and not on when or by which process it was played.
        EXPECT_EQ(r.seed, tools::RunSeed(7, r.level, "random", r.run));
    }
    // The work folder of the runs (with their replays) is gone after a clean simulation.
    EXPECT_FALSE(std::filesystem::exists(dir + "/a/.runs"));
}

// No levels are named, so the whole table is played, and a level added later is held to the same
// rules.
TEST_F(SimulateCommand, WinningPlanWinsEveryShippedRunnerLevelAndLosingPlanNone) {
    TROOPLINE_SKIP_ON_WEB(kWebCannotSpawn);
    auto r = Simulate({"--plan", "win,lose", "--runs", "2", "--jobs", "4"}, dir + "/out");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<SimRun> runs = ReadCsv(dir + "/out/simulation.csv");
    // At least 4 levels, 2 plans and 2 runs each make 16 rows. It is a lower bound, so a longer
    // table does not break the test.
    ASSERT_GE(runs.size(), 4u * 2 * 2);
    int runnerRuns = 0;
    for (auto& run : runs) {
        EXPECT_GT(run.seconds, 0.0) << tools::SimCsvRow(run);
        if (run.kind == "runner") {
            // Counted so that the checks in this branch cannot pass merely because no row was of
            // kind "runner".
            ++runnerRuns;
            EXPECT_EQ(run.outcome, run.plan) << tools::SimCsvRow(run);  // "win" plan -> "win", "lose" -> "lose"
            EXPECT_EQ(run.gold, run.plan == "win" ? 100 : 0) << tools::SimCsvRow(run);
            EXPECT_GT(run.armyStart, 0) << tools::SimCsvRow(run);
        } else {
            // Puzzle levels are solved whatever the plan.
            EXPECT_EQ(run.kind, "puzzle") << tools::SimCsvRow(run);
            EXPECT_EQ(run.outcome, "win") << tools::SimCsvRow(run);
        }
    }
    EXPECT_GE(runnerRuns, 4 * 2 * 2);
    // The summary names every level and both plans; the report holds the three charts and the table.
    EXPECT_NE(r.out.find("100.0"), std::string::npos) << r.out;
    std::string html = ReadAll(dir + "/out/report.html");
    for (const char* s : {"Win rate per level and plan", "Difficulty curve", "Time per level", "<table>", "<svg"})
        EXPECT_NE(html.find(s), std::string::npos) << s;
    // The file has to begin with the svg element itself, with nothing before it.
    EXPECT_EQ(ReadAll(dir + "/out/report.svg").rfind("<svg", 0), 0u);
}

// Two seconds of play are too few for level 1 to be decided, which makes a timeout that can be
// relied on.
TEST_F(SimulateCommand, ARunThatDoesNotSettleInTimeIsATimeoutWithItsLogKept) {
    TROOPLINE_SKIP_ON_WEB(kWebCannotSpawn);
    auto r = Simulate({"--levels", "1", "--plan", "win", "--runs", "1", "--max-seconds", "2"}, dir + "/slow");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<SimRun> runs = ReadCsv(dir + "/slow/simulation.csv");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].outcome, "timeout");
    // The limit is tested against the time played, so the recorded time is never below it but may
    // go a little past.
    EXPECT_GE(runs[0].seconds, 2.0);
    EXPECT_NE(r.out.find("did not settle"), std::string::npos) << r.out;
    // The folder is named by level, plan and run number: L1-win-0 is run 0 of plan win on level 1.
    // The work folder is removed after clean runs, and stays here because the run did not settle.
    std::string log = ReadAll(dir + "/slow/.runs/L1-win-0/run.log");
    EXPECT_NE(log.find("the level did not settle. The runner is at"), std::string::npos) << log;
    // Its replay lies beside the log and plays the same run to the same unsettled end.
    const std::string replay = dir + "/slow/.runs/L1-win-0/replay.trp";
    EXPECT_NE(r.out.find("(replay: " + replay + ")"), std::string::npos) << r.out;
    // Playing back an unsettled run is itself a success, so the exit code is 0 and the timeout
    // appears only in the text.
    auto back = testing_support::RunTroopline({"--headless", "--replay", replay}, testing_support::NoDisplay(), dir);
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_NE(back.out.find("the recorded run ended: simulate: timeout"), std::string::npos) << back.out;
    EXPECT_NE(back.out.find("at the end: Level 1 not settled"), std::string::npos) << back.out;
}

// Level 1 is replaced by one the checker refuses. The run must become an error row in the CSV,
// with the reason kept in the run's log.
TEST_F(SimulateCommand, ALevelTheGameRefusesIsAnErrorRunAtOnceWithTheCheckersLineInItsLog) {
    TROOPLINE_SKIP_ON_WEB(kWebCannotSpawn);
    namespace fs = std::filesystem;
    const fs::path data = fs::path(dir) / "data";
    // The level is overwritten in a copy, so the shipped data that other tests read stays as it
    // is.
    fs::copy(testing_support::SourceDir() + "/data", data, fs::copy_options::recursive);
    // The block's 4000 rolls once hung the bot, which searched afresh before every tap.
    fs::copy_file(testing_support::SourceDir() + "/tests/check/block_rolls_past_cap.json", data / "Resources/Levels/Level1.json",
                  fs::copy_options::overwrite_existing);
    auto r = Simulate({"--data-dir", data.string(), "--levels", "1", "--plan", "win", "--runs", "1"}, dir + "/refused");
    std::vector<SimRun> runs = ReadCsv(dir + "/refused/simulation.csv");
    ASSERT_EQ(runs.size(), 1u) << r.out << r.err;
    EXPECT_EQ(runs[0].outcome, "error");
    const std::string log = ReadAll(dir + "/refused/.runs/L1-win-0/run.log");
    // The message names Level1.json, the name the file was copied to, because that is the file the
    // game loaded.
    EXPECT_NE(log.find("Level1.json: Puzzle1/Blocks/Red: BlockRoller.targetRotateCount: must be 0 to 64"), std::string::npos) << log;
}

// The first half asks for levels by name and checks that rows and shown names are kept apart; the
// second half breaks a level and checks that its file is named.
TEST_F(SimulateCommand, LevelsGoByTheirNamesAndOneThatCannotBeMadeIsAnErrorNamingItsFile) {
    TROOPLINE_SKIP_ON_WEB(kWebCannotSpawn);
    auto named = Simulate({"--levels", "Puzzle1-Level7", "--plan", "win", "--runs", "1"}, dir + "/named");
    ASSERT_EQ(named.exitCode, 0) << named.out << named.err;
    std::vector<SimRun> runs = ReadCsv(dir + "/named/simulation.csv");
    // A range of names includes both ends, so Puzzle1-Level7 covers rows 7 and 8, one run each.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].level, 7) << "Puzzle1 is the seventh row";
    EXPECT_EQ(runs[1].level, 8) << "Level7 the eighth";
    EXPECT_EQ(runs[0].kind, "puzzle");
    // The summary and the report name them as the game does, not by row.
    const std::string html = ReadAll(dir + "/named/report.html");
    EXPECT_NE(html.find("Puzzle 1 (puzzle)"), std::string::npos);
    EXPECT_NE(html.find("Level 7"), std::string::npos);
    // The name and the row number differ by one here, so a report that printed rows instead of
    // names would show "Level 8".
    EXPECT_EQ(html.find("Level 8"), std::string::npos) << "row 8 is Level7";
    // The space after the number ends the name, so a longer number such as 70 would not match.
    EXPECT_NE(named.out.find("Level 7 "), std::string::npos) << named.out;
    EXPECT_NE(html.find("2 runs: Puzzle 1 to Level 7,"), std::string::npos) << "the line on how the runs were made";

    // A copy of the game data whose Level2 cannot be built.
    const std::string data = dir + "/data";
    std::filesystem::copy(testing_support::SourceDir() + "/data", data, std::filesystem::copy_options::recursive);
    // The text is valid JSON but names a component that does not exist, so reading the file works
    // and building the level is what fails.
    std::ofstream(data + "/Resources/Levels/Level2.json", std::ios::trunc)
        << R"({"name": "Level2", "components": [{"component": "NoSuchThing"}]})";
    auto broken = Simulate({"--levels", "Level2", "--plan", "win", "--runs", "1", "--data-dir", data}, dir + "/broken");
    // A run that went wrong gives 1, while a command line that is refused gives 2. The CSV is
    // written all the same and holds the error row.
    EXPECT_EQ(broken.exitCode, 1) << broken.out << broken.err;
    runs = ReadCsv(dir + "/broken/simulation.csv");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].outcome, "error") << "not a timeout";
    // The two outputs are joined because the test asks only that the file is named, not on which
    // stream.
    EXPECT_NE((broken.out + broken.err).find("Level2.json"), std::string::npos) << broken.out << broken.err;
}

// Each list breaks one rule, such as a range that runs backwards, a level past the table, a count
// of zero, a shard outside 1 to N, two ways of choosing a shard at once, or a merge without
// folders. All must end with exit code 2.
TEST_F(SimulateCommand, BadCommandLinesAndLevelsOutsideTheTableCannotRun) {
    for (auto args : std::vector<std::vector<std::string>>{
             {"--levels", "3-1"}, {"--levels", "1-99"}, {"--levels", "Level9-Level7"}, {"--levels", "Level99"},
             {"--levels", "Level7-3x"}, {"--plan", "cheat"}, {"--runs", "0"}, {"--jobs", "x"},
             {"--frobnicate"}, {"--child-run", "0"}, {"--shard", "0/3"}, {"--shard", "4/3"}, {"--shard", "3"},
             {"--shard", "a/b"}, {"--shard", "1/3", "--shard-from-env"}, {"--shard-count", "3"},
             {"--shard-from-env=1"}, {"merge"}, {"merge", "--frobnicate"}}) {
        auto r = Simulate(args, dir + "/bad");
        EXPECT_EQ(r.exitCode, 2) << args[0] << ": " << r.out << r.err;
        // The merge reports under its own longer name, so the prefix to look for depends on the
        // first argument.
        EXPECT_NE(r.err.find(args[0] == "merge" ? "troopline simulate merge: " : "troopline simulate: "), std::string::npos)
            << r.err;
    }
    // Help is a success even though the helper also adds --out to the command.
    auto help = Simulate({"--help"}, dir + "/help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* s : {"--levels A-B", "--runs N", "--plan", "--seed S", "--jobs J", "--out DIR"})
        EXPECT_NE(help.out.find(s), std::string::npos) << s;
}

// The two army fields left unset here are -1 in memory and empty cells in the row, so "never got
// that far" stays distinct from an army of 0.
TEST(SimulateCsv, RowsRoundTripWithEmptyArmyCells) {
    SimRun r;
    r.level = 3;
    r.kind = "runner";
    r.plan = "random";
    r.run = 4;
    r.seed = 99;
    r.outcome = "lose";
    // Written with two decimals, so 41.257 becomes 41.26 in the row.
    r.seconds = 41.257;
    r.armyStart = 2;
    r.armyAtFight = 5;
    r.soldiersLost = 6;
    std::string row = tools::SimCsvRow(r);
    EXPECT_EQ(row, "3,runner,random,4,99,lose,41.26,2,5,,,6,0");
    SimRun back;
    ASSERT_TRUE(tools::ParseSimCsvRow(row, back));
    EXPECT_EQ(back.armyAtFight, 5);
    EXPECT_EQ(back.armyAtWall, -1);
    EXPECT_EQ(back.armyAtBoss, -1);
    // Compares the rows and not the runs, because the rounding loses the third decimal: back holds
    // 41.26, and writing that again gives the same text.
    EXPECT_EQ(tools::SimCsvRow(back), row);
    // In order: no cells, too few cells, a level that is not a number, and one cell more than the
    // thirteen a row has.
    for (const char* bad : {"", "1,runner,win", "x,runner,win,0,1,win,1.0,,,,,0,0", "1,runner,win,0,1,win,1.0,,,,,0,0,extra"})
        EXPECT_FALSE(tools::ParseSimCsvRow(bad, back)) << bad;
}

// Changes one argument at a time against the same base, so a part left out of the seed would show
// up as two equal seeds.
TEST(SimulateCsv, RunSeedsDependOnEveryPartOfTheRun) {
    const uint32_t s = tools::RunSeed(1, 1, "random", 0);
    EXPECT_EQ(s, tools::RunSeed(1, 1, "random", 0));
    EXPECT_NE(s, tools::RunSeed(2, 1, "random", 0));
    EXPECT_NE(s, tools::RunSeed(1, 2, "random", 0));
    EXPECT_NE(s, tools::RunSeed(1, 1, "win", 0));
    EXPECT_NE(s, tools::RunSeed(1, 1, "random", 1));
}

TEST(SimulateCli, OptionsLandInTheirFields) {
    tools::SimulateOptions o;
    std::string err;
    // Covers both ways of giving a value, "--runs 5" and "--seed=9". The plan list names win twice
    // to show that a repeat is dropped and the first order kept, leaving win and random.
    ASSERT_TRUE(tools::ParseSimulateCommandLine({"--levels", "2-3", "--runs", "5", "--plan", "win,random,win", "--seed=9",
                                               "--jobs", "3", "--out", "o", "--max-seconds", "30"},
                                              o, err))
        << err;
    EXPECT_EQ(o.levelFrom, 2);
    EXPECT_EQ(o.levelTo, 3);
    EXPECT_EQ(o.runs, 5);
    EXPECT_EQ(o.plans, (std::vector<std::string>{"win", "random"}));
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.outDir, "o");
    EXPECT_DOUBLE_EQ(o.maxSeconds, 30);
    // Parses into the same object on purpose. The plans go back from two to the default three, so
    // a parse starts from the defaults and keeps nothing of the last one.
    ASSERT_TRUE(tools::ParseSimulateCommandLine({"--levels", "4"}, o, err)) << err;
    EXPECT_EQ(o.levelFrom, 4);
    // A single level sets both ends of the range.
    EXPECT_EQ(o.levelTo, 4);
    EXPECT_EQ(o.plans.size(), 3u);
}

}  // namespace
