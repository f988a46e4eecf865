// `troopline new-level`: safe names, the table row added as the file was written, renaming a copied
// level, and the whole command on a copy of the data folder: the result checks clean and the bot
// wins it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "TestWorld.h"
#include "app/RunExe.h"
#include "support/Platform.h"
#include "tools/NewLevel.h"
#include "tools/SimulateReport.h"

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

using testing_support::ReadAll;

TEST(NewLevelName, OnlyNamesSafeAsAFileAndASceneKeyPass) {
    // The first character must be a letter, which is what fails "7Hills" and "-rf"; digits, "_"
    // and "-" pass after it, as in "Level_16-b". Separators, dots, spaces, line breaks and letters
    // outside ASCII fail wherever they stand.
    const struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"Meadow", true},     {"Level_16-b", true}, {"x", true},         {"", false},         {"7Hills", false},
        {"../Level1", false}, {"Levels/X", false},  {"a b", false},      {"a.json", false},   {"Ünder", false},
        {"-rf", false},       {"a\\b", false},      {"a\nb", false},
    };
    for (auto& c : cases) {
        // A fresh string for each case, so a reason left by an earlier refusal cannot be taken for
        // this one's. The reason must be empty exactly when the name passes.
        std::string why;
        EXPECT_EQ(tools::ValidLevelName(c.name, why), c.ok) << c.name;
        EXPECT_EQ(why.empty(), c.ok) << c.name;
    }
    std::string why;
    // Every letter here is allowed, so length alone decides: 64 characters pass and 65 do not.
    EXPECT_FALSE(tools::ValidLevelName(std::string(65, 'a'), why));
    EXPECT_TRUE(tools::ValidLevelName(std::string(64, 'a'), why));
}

TEST(NewLevelCommandLine, TakesOneNameAndRefusesWhatItDoesNotKnow) {
    tools::NewLevelOptions o;
    std::string error;
    // One call covers both spellings of an option, the value joined by "=" and the value as the
    // next argument.
    ASSERT_TRUE(tools::ParseNewLevelCommandLine({"Meadow", "--from=Level3", "--data-dir", "/d"}, o, error)) << error;
    EXPECT_EQ(o.name, "Meadow");
    EXPECT_EQ(o.from, "Level3");
    EXPECT_EQ(o.dataDir, "/d");
    // A value left out and a value left empty get messages of their own. The "../x" row shows that
    // the name rule already applies while parsing, before the command has looked at the data
    // folder.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } bad[] = {
        {{}, "needs the NAME"},
        {{"A", "B"}, "one NAME only"},
        {{"A", "--from"}, "--from needs"},
        {{"A", "--from="}, "non-empty"},
        {{"A", "--seed", "3"}, "unknown option --seed"},
        {{"../x"}, "bad NAME"},
    };
    for (auto& b : bad) {
        EXPECT_FALSE(tools::ParseNewLevelCommandLine(b.args, o, error));
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
}

TEST(NewLevelTable, TheRowGoesAtTheEndAndTheRestStaysAsWritten) {
    // The row sits on one line with spacing that a parse and a fresh dump would not keep.
    // Comparing the whole text therefore proves that only a comma, a line break and the new row
    // were put in.
    const std::string table =
        "{\n  \"Table\": [\n    {\"sceneKey\": \"A\", \"isSingle\": true, \"prefeb\": {\"template\": \"Levels/A\"}}\n  ]\n}\n";
    std::string out, why;
    ASSERT_TRUE(tools::AppendTableRow(table, "B", out, why)) << why;
    EXPECT_EQ(out, "{\n  \"Table\": [\n    {\"sceneKey\": \"A\", \"isSingle\": true, \"prefeb\": {\"template\": \"Levels/A\"}},\n"
                   "    {\"sceneKey\": \"B\", \"isSingle\": true, \"prefeb\": {\"template\": \"Levels/B\"}}\n  ]\n}\n");

    // An empty list has no last row to put a comma after or to take the indent from, so only the
    // parsed result is checked, not its layout.
    ASSERT_TRUE(tools::AppendTableRow("{\"Table\": []}", "B", out, why)) << why;
    Json t = Json::parse(out);
    ASSERT_EQ(t["Table"].size(), 1u);
    EXPECT_EQ(t["Table"][0]["prefeb"]["template"], "Levels/B");

    // A row with nothing but the sceneKey is enough to make B a duplicate.
    const struct {
        const char* text;
        const char* says;
    } bad[] = {
        {"{\"Table\": [{\"sceneKey\": \"B\"}]}", "already has a row B"},
        {"{\"Table\": [", "no valid JSON"},
        {"{\"Rows\": []}", "no \"Table\" list"},
    };
    for (auto& b : bad) {
        EXPECT_FALSE(tools::AppendTableRow(b.text, "B", out, why));
        EXPECT_NE(why.find(b.says), std::string::npos) << why;
    }
}

TEST(NewLevelRename, TheSceneKeyChangesWhereTheLevelSetsIt) {
    std::string why;
    // This level is an instance of another piece, so its key lies in the overrides of the root,
    // ".". Both copies of the name must change, and the hint beside them must stay.
    Json framed = Json::parse(R"({"instance": "Pieces/RunnerFrame", "name": "Old",
        "overrides": {".": {"OriginScene": {"levelName": "Old"}, "LevelHint": {"hint": "h"}}}})");
    ASSERT_TRUE(tools::RenameLevel(framed, "New", why)) << why;
    EXPECT_EQ(framed["name"], "New");
    EXPECT_EQ(framed["overrides"]["."]["OriginScene"]["levelName"], "New");
    EXPECT_EQ(framed["overrides"]["."]["LevelHint"]["hint"], "h");

    // OriginScene comes second in the list, so the rename has to find it by its component name and
    // not by position.
    Json own = Json::parse(R"({"name": "Old", "components": [{"component": "LevelHint"}, {"component": "OriginScene", "levelName": "Old"}]})");
    ASSERT_TRUE(tools::RenameLevel(own, "New", why)) << why;
    EXPECT_EQ(own["components"][1]["levelName"], "New");

    Json none = Json::parse(R"({"name": "Old", "components": [{"component": "LevelHint"}]})");
    EXPECT_FALSE(tools::RenameLevel(none, "New", why));
    EXPECT_NE(why.find("no scene root"), std::string::npos);
    // Overrides given as a list must end in a plain refusal. Looking up a text key in a JSON array
    // throws in nlohmann::json, and an exception would fail this test.
    Json badOverrides = Json::parse(R"({"instance": "Pieces/RunnerFrame", "overrides": [1]})");
    EXPECT_FALSE(tools::RenameLevel(badOverrides, "New", why));
}

// The command writes into the data folder, so each test works on a whole copy in a temporary
// folder of its own and the source tree stays as it is.
class NewLevelCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("troopline-new-level");
        data = dir + "/data";
        fs::copy(testing_support::SourceDir() + "/data", data, fs::copy_options::recursive);
        table = data + "/Resources/Data/LevelSceneData.json";
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed clean-up there instead of throwing out
        // of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The arguments are taken by value, so the data folder is added to a private copy and the case
    // tables stay unchanged. Each run of the program in these tests gets the copied folder this
    // way.
    testing_support::ProcessResult Run(std::vector<std::string> args) {
        args.insert(args.end(), {"--data-dir", data});
        return testing_support::RunTroopline(args, testing_support::NoDisplay(), dir);
    }
    std::string dir, data, table;
};

TEST_F(NewLevelCommand, TheNewLevelChecksCleanTakesTheLastRowAndTheBotWinsIt) {
    TROOPLINE_SKIP_ON_WEB(kWebCannotSpawn);
    // Counted before anything is added, so the checks below hold however many levels the data has.
    // With 20 rows, Meadow must land at index 20 and Quarry at 21.
    const size_t rows = Json::parse(ReadAll(table))["Table"].size();
    auto made = Run({"new-level", "Meadow"});
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    EXPECT_NE(made.out.find("Meadow checks clean; play it with --level Meadow"), std::string::npos) << made.out;
    auto copied = Run({"new-level", "Quarry", "--from", "Level4"});
    ASSERT_EQ(copied.exitCode, 0) << copied.out << copied.err;

    Json t = Json::parse(ReadAll(table));
    ASSERT_EQ(t["Table"].size(), rows + 2);
    EXPECT_EQ(t["Table"][rows]["sceneKey"], "Meadow");
    EXPECT_EQ(t["Table"][rows + 1]["prefeb"]["template"], "Levels/Quarry");
    Json quarry = Json::parse(ReadAll(data + "/Resources/Levels/Quarry.json"));
    Json level4 = Json::parse(ReadAll(data + "/Resources/Levels/Level4.json"));
    // A copy differs from its source in the scene key, while the children must be the same as in
    // Level4.
    EXPECT_EQ(quarry["overrides"]["."]["OriginScene"]["levelName"], "Quarry");
    EXPECT_EQ(quarry["children"], level4["children"]);

    auto check = Run({"check"});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    // The range runs from Meadow to Quarry, which are neighbours at the end of the table. One run
    // of one plan for each of them gives two result rows.
    auto sim = Run({"simulate", "--levels", "Meadow-Quarry", "--plan", "win", "--runs", "1", "--jobs", "2", "--out", dir + "/sim"});
    ASSERT_EQ(sim.exitCode, 0) << sim.out << sim.err;
    std::stringstream csv(ReadAll(dir + "/sim/simulation.csv"));
    std::string line;
    // The first line holds the column names and is dropped.
    std::getline(csv, line);
    int won = 0;
    while (std::getline(csv, line)) {
        tools::SimRun run;
        ASSERT_TRUE(tools::ParseSimCsvRow(line, run)) << line;
        EXPECT_EQ(run.kind, "runner");
        EXPECT_EQ(run.outcome, "win") << line;
        won += run.outcome == "win";
    }
    // Without this count, a CSV with no rows would skip the loop and pass.
    EXPECT_EQ(won, 2);
}

TEST_F(NewLevelCommand, ATakenNameOrAMissingLevelChangesNothing) {
    const std::string before = ReadAll(table);
    // Exit code 1 stands for a request the data cannot meet, 2 for a command line refused before
    // that. The path given to --from is answered like any level that is not there.
    const struct {
        std::vector<std::string> args;
        int exit;
        const char* says;
    } cases[] = {
        {{"new-level", "Level3"}, 1, "exists already"},
        {{"new-level", "Fresh", "--from", "Nowhere"}, 1, "no level Nowhere"},
        {{"new-level", "Fresh", "--from", "Levels/../../etc/passwd"}, 1, "no level"},
        {{"new-level", "../Fresh"}, 2, "bad NAME"},
    };
    for (auto& c : cases) {
        auto r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(ReadAll(table), before);
        EXPECT_FALSE(fs::exists(data + "/Resources/Levels/Fresh.json"));
    }
    // A row already naming the key, with no file of that name, is refused as well.
    auto r = Run({"new-level", "Orphan"});
    // The orphan row is made by creating the level properly and then deleting its file, so the row
    // has the form the command itself writes.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    fs::remove(data + "/Resources/Levels/Orphan.json");
    // Read again here, because the successful run above has added a row and the text in "before"
    // no longer applies.
    const std::string withRow = ReadAll(table);
    r = Run({"new-level", "Orphan"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("already has a row Orphan"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(table), withRow);
    // The row is found only in the table, yet no level file may be left behind when the command
    // refuses.
    EXPECT_FALSE(fs::exists(data + "/Resources/Levels/Orphan.json"));
}

}  // namespace
