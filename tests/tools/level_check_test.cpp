// The level checker: every broken file of the corpus names its one problem (file, object, field); the
// shipped levels are clean; nothing of a checked level stays in the world.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "TestWorld.h"
#include "tools/LevelCheck.h"
#include "tools/Game.h"
#include "app/RunExe.h"
#include "nlohmann/json.hpp"

using tools::CheckFile;
using tools::CheckProblem;
using testing_support::SourceDir;

namespace {

std::string Corpus(const std::string& name) { return SourceDir() + "/tests/check/" + name; }

// Joins the problems into one text, so a failed check prints all of them and a clean level
// compares equal to the empty string.
std::string Lines(const std::vector<CheckProblem>& ps) {
    std::string s;
    for (auto& p : ps) s += p.Line() + "\n";
    return s;
}

class LevelCheck : public testing_support::TestWorld {
protected:
    // The component types are registered once the base has made the world and before any file is
    // checked; without them the names in a level file could not be told from unknown types.
    void SetUp() override {
        TestWorld::SetUp();
        tools::RegisterAllTypes();
    }
};

// One expectation per file. File name, object and field must match exactly, while the message need
// only contain the fragment, so a message can be reworded around it.
struct CorpusCase {
    const char* file;
    // A slash-separated path from the level's root. For a table file it is the row, such as
    // "Table[1] Level2", and it is empty when the file does not parse, as no object is known then.
    const char* object;  // the object path the line names
    // Its form follows the rule broken: a component member such as "Light.intensityy", a plain key
    // such as "tag" or "prefeb", a list entry such as "WayLineControl.wayPointList[2]", or empty
    // when the object as a whole is at fault.
    const char* field;
    // Many fragments include the range, the cap's name and the value found, so changing a limit or
    // its name in the checker means changing the row here.
    const char* says;    // a fragment of the message
    const char* shownFile = nullptr;  // the file the line names, when not the corpus file itself
};

// One fault per file. Every rule of the checker has its file here.
const CorpusCase kCorpus[] = {
    {"unknown_type.json", "CheckLevel/Spinner", "NoSuchSpinner.component", "unknown type \"NoSuchSpinner\""},
    {"unknown_field.json", "CheckLevel/Light", "Light.intensityy", "unknown field \"intensityy\""},
    {"dangling_reference.json", "CheckLevel", "OriginScene.camera_scene", "dangling reference"},
    {"wrong_value_kind.json", "CheckLevel/LevelCamera", "Camera.fieldOfView", "expected a number"},
    {"missing_unit_template.json", "CheckLevel/Ghost", "instance", "No template Units/NoSuchUnit"},
    {"truncated_json.json", "", "", "expected valid JSON"},
    {"soldier_level_out_of_range.json", "CheckLevel/Stray", "LevelUpdater.level", "level is 1 to 3 (got 4)"},
    {"soldier_without_merge_row.json", "CheckLevel/GiantStray", "LevelUpdater", "no merge row in the level-up table for \"MeleeSoldier 1 Giant\""},
    {"unit_without_hit_points.json", "CheckLevel/WeakStray", "LevelUpdater.attribute.hp", "1 to 100000 (cap LevelUpdater::kMaxHitPoints) (got 0)"},
    {"table_missing_template.json", "Table[1] Level2", "prefeb", "No template Levels/NoSuchLevel"},
    {"table_row_without_template.json", "Table[1] Level2", "prefeb", "names no level template"},
    {"table_duplicate_scene_key.json", "Table[1] Level1", "sceneKey", "used by an earlier row"},
    // The row's level is the unit template: the line names that file.
    {"table_level_without_scene_root.json", "MeleeSoldier_1", "OriginScene", "carries its scene root", "MeleeSoldier1.json"},
    {"army_soldier_missing_from_child_list.json", "ArmyLevel/Army/Latecomer", "ModelParent.childList", "does not list"},
    {"army_starting_soldier_not_on_quene.json", "ArmyLevel/Army/MeleeSoldier_1", "ModelChild.isOnQuene", "isOnQuene true"},
    {"army_without_framing_group.json", "ArmyLevel/Army", "ModelParent.targetGroup", "not set"},
    {"army_merge_speed_zero.json", "ArmyLevel/Army", "ModelParent.mergerSpeed", "(cap ModelParent::kMaxMergerSpeed) (got 0)"},
    {"army_non_soldier_under_army.json", "ArmyLevel/Army/Flag", "", "only soldiers stand under the army"},
    {"soldier_without_player_tag.json", "ArmyLevel/OddStray", "tag", "\"Player\" (got \"Untagged\")"},
    {"trap_without_damage.json", "ArmyLevel/BluntSpikes", "Trap.damage", "1 to 100000 (cap Trap::kMaxDamage) (got 0)"},
    {"tower_with_zero_interval.json", "ArmyLevel/StuckTower", "ShotTower.interval", "above 0 and at most 60 (cap ShotTower::kMaxInterval) (got 0)"},
    {"saw_that_never_turns.json", "ArmyLevel/StillSaw/Saw2", "RegularMovingBody.rotateDuration", "(cap RegularMovingBody::kMaxDuration) (got 0)"},
    {"line_not_ending_at_stop.json", "RunnerLevel/WayLine/P3", "WayPoint.arriveState", "must end at a Stop point"},
    {"line_point_without_successor.json", "RunnerLevel/WayLine", "WayLineControl.wayPointList[2]", "no successor, so the run ends at RunnerLevel/WayLine/P1"},
    {"line_point_listed_twice.json", "RunnerLevel/WayLine", "WayLineControl.wayPointList[3]", "listed again (first at [1])"},
    {"line_with_cycle.json", "RunnerLevel/WayLine/P3", "WayPoint.nextTargetPoint", "leads back to RunnerLevel/WayLine/P1: a cycle"},
    {"line_with_two_attack_points.json", "RunnerLevel/WayLine/P2", "WayPoint.arriveState", "a second Attack point"},
    {"runner_without_speed.json", "RunnerLevel/Runner", "PlayerWayLineMove.moveSpeed", "(cap PlayerWayLineMove::kMaxMoveSpeed) (got 0)"},
    {"runner_away_from_first_point.json", "RunnerLevel/Runner", "PlayerWayLineMove", "away from the line's first point"},
    {"attack_point_without_enemies.json", "RunnerLevel/WayLine/P1", "WayPoint.arriveState", "enemy lists are empty"},
    {"door_without_its_pair.json", "RunnerLevel/Doors", "SelecDoor.rightDoor", "not set"},
    {"door_downgrade_without_lower_template.json", "RunnerLevel/GiantStray", "LevelUpdater", "no level 2 template for \"MeleeSoldier Giant\""},
    {"wall_without_bar_binding.json", "RunnerLevel/Wall", "Enemy.WallShowHp", "health bar is never bound"},
    {"boss_without_boss_variant.json", "RunnerLevel/Runner/Steering/Army", "ModelParent.boss", "RunnerLevel/Grunt is not a boss"},
    {"enemy_without_damage.json", "RunnerLevel/Grunt", "AttackObject.damage", "not static (got 0)"},
    {"pool_without_machine_gun_bullet.json", "SharedObjects/BulletPool", "BulletPool.bulletPrefab[2]", "machine-gun bullet"},
    {"game_panel_without_wall_bar.json", "GamePanel", "GamePanel.hpBar", "the wall's health bar"},
    {"victory_panel_countdown_without_seconds.json", "VictoryPanel", "VictoryPanel.countdownPattern", "no #S for the seconds left"},
    {"puzzle_without_solution.json", "Puzzle1", "PuzzleLevelStart", "the puzzle has no solution"},
    {"block_without_roller_tag.json", "Puzzle1/Blocks/Red", "tag", "\"RollerBlock\" (got \"Untagged\")"},
    {"block_off_the_ground.json", "Puzzle1/Blocks/Red", "BlockRoller.refVertices", "(got 0)"},
    // Numbers within what each field means, each cap named.
    {"unit_hit_points_past_cap.json", "ArmyLevel/Strays/Stray1", "LevelUpdater.attribute.hp", "(cap LevelUpdater::kMaxHitPoints) (got 1e+07)"},
    {"soldier_with_negative_damage.json", "ArmyLevel/Strays/Stray0", "AttackObject.damage", "0 to 100000 (cap AttackObject::kMaxDamage) (got -3)"},
    {"pendulum_without_swing_time.json", "ArmyLevel/Blade/Pivot", "RegularMovingBody.eulerDuration", "(cap RegularMovingBody::kMaxDuration) (got 0)"},
    {"collider_without_size.json", "ArmyLevel/Spikes", "BoxCollider.size", "(cap Collider::kMaxExtent) (got 0)"},
    {"pool_longer_than_cap.json", "SharedObjects/BulletPool", "BulletPool.poolLen", "1 to 256 (cap BulletPool::kMaxPoolLen) (got 1e+06)"},
    {"runner_jump_past_cap.json", "RunnerLevel/Runner", "PlayerWayLineMove.jumpTime", "(cap PlayerWayLineMove::kMaxJumpTime) (got 100)"},
    {"line_longer_than_cap.json", "RunnerLevel/WayLine", "WayLineControl.wayPointList[3]", "cap WayLineControl::kMaxLineLength"},
    {"road_without_width.json", "RunnerLevel/Road", "RoadStrip.width", "(cap RoadStrip::kMaxWidth) (got 0)"},
    {"block_rolls_past_cap.json", "Puzzle1/Blocks/Red", "BlockRoller.targetRotateCount", "0 to 64 (cap BlockRoller::kMaxRotateCount) (got 4000)"},
    // Rules across objects.
    {"door_pair_off_the_road.json", "RunnerLevel/Doors", "position", "from the middle of the road"},
    {"door_pair_trigger_narrower_than_road.json", "RunnerLevel/Doors", "BoxCollider.size", "spans 2 m of a 6 m road"},
    {"door_pair_upgrade_on_the_right.json", "RunnerLevel/Doors", "SelecDoor.leftDoor", "stands right of rightDoor"},
    {"enemy_total_disagrees_with_enemies.json", "RunnerLevel/EnemyTotal/Panel/Total", "Text.text", "reads \"5\", but the army's enemy lists add up to 1"},
    {"steering_past_the_road.json", "RunnerLevel/Runner/Steering", "PlayerMoveControl.distanceLimit", "at most 3 (got 5)"},
    {"block_off_the_grid.json", "Puzzle1/Blocks/Red", "position", "off the puzzle's grid"},
    {"level_past_object_cap.json", "CheckLevel", "", "more than 2000 (cap kMaxLevelObjects)"},
    // A name an override reaches must be one object's.
    {"block_override_names_two_objects.json", "Puzzle1/Blocks/Red", "overrides.Vertice 0", "two children are named \"Vertice 0\""},
};

// Levels that break no rule: each rule's corpus file is one of these with one fault.
const char* const kCleanFiles[] = {"clean_level.json", "clean_army_level.json", "clean_runner_level.json", "clean_puzzle_level.json"};

// Every file goes through the same world, one after another. That works only because a check
// leaves no root object behind, which is tested after each file.
TEST_F(LevelCheck, EveryCorpusFileReportsItsOneProblemByFileObjectAndField) {
    for (const CorpusCase& c : kCorpus) {
        SCOPED_TRACE(c.file);
        std::vector<CheckProblem> ps = CheckFile(*world, Corpus(c.file));
        // Exactly one problem: a fault that also sets off a second rule fails here. This is an
        // ASSERT because ps[0] is read next, so the first file that breaks it ends the whole test.
        ASSERT_EQ(ps.size(), 1u) << Lines(ps);
        const CheckProblem& p = ps[0];
        std::string file = c.shownFile ? c.shownFile : c.file;
        // Only the last part of the path is compared, so the folder in front of it does not
        // matter.
        EXPECT_EQ(std::filesystem::path(p.file).filename().string(), file) << p.Line();
        EXPECT_EQ(p.object, c.object) << p.Line();
        EXPECT_EQ(p.field, c.field) << p.Line();
        EXPECT_NE(p.message.find(c.says), std::string::npos) << p.Line();
        // A level that failed to load or broke a rule leaves nothing behind.
        EXPECT_TRUE(world->roots().empty()) << p.Line();
    }
}

TEST_F(LevelCheck, TheCorpusCoversEveryFileInItsFolder) {
    // A broken file added to the folder without an expectation would prove nothing.
    std::set<std::string> listed(std::begin(kCleanFiles), std::end(kCleanFiles));
    for (const CorpusCase& c : kCorpus) listed.insert(c.file);
    // The iterator does not enter subfolders, and files with another extension are skipped, so
    // only the .json files directly in the folder need a row or a place among the clean ones.
    for (auto& e : std::filesystem::directory_iterator(SourceDir() + "/tests/check")) {
        if (e.path().extension() != ".json") continue;
        // EXPECT rather than ASSERT, so one run names every unlisted file.
        EXPECT_TRUE(listed.count(e.path().filename().string())) << e.path();
    }
}

TEST_F(LevelCheck, CleanFileAndShippedLevelsHaveNoProblem) {
    // Comparing text instead of a count makes a failure print the problem lines themselves.
    for (const char* f : kCleanFiles) EXPECT_EQ(Lines(CheckFile(*world, Corpus(f))), "") << f;
    EXPECT_EQ(Lines(tools::CheckShippedLevels(*world)), "");
    // Checked once at the end, so it covers the clean files and the shipped levels together: a
    // level that passes must be removed from the world just like one that fails.
    EXPECT_TRUE(world->roots().empty());
}

// A loader error reads as file, JSON path, message. The path has to be turned into the object and
// field a level author would recognise, which is done here on a path that passes through a nested
// instance's overrides.
TEST(LoaderErrorLines, JsonPathsBecomeObjectAndField) {
    // A nested record field inside an override of a nested instance.
    CheckProblem p = tools::ProblemFromLoaderError(
        Corpus("unit_without_hit_points.json") + ": /children/1/overrides/./LevelUpdater/attribute/hp: expected a number",
        "x.json");
    // The error holds only the index 1, not a name, so "WeakStray" has to be read from the corpus
    // file itself. Reordering the children in that file would change this result.
    EXPECT_EQ(p.object, "CheckLevel/WeakStray");
    // The "." that stands in the path for the instance itself appears in neither the object nor
    // the field; what follows it is joined with dots.
    EXPECT_EQ(p.field, "LevelUpdater.attribute.hp");
    // The raw JSON path is kept at the end of the message, so the exact place in the file can
    // still be found.
    EXPECT_EQ(p.message, "expected a number (at /children/1/overrides/./LevelUpdater/attribute/hp)");
    // An error without a JSON path keeps its text and names the fallback file.
    CheckProblem q = tools::ProblemFromLoaderError("Instantiate: the template is null", "level.json");
    // There is no file name in this error, so the second argument supplies it.
    EXPECT_EQ(q.file, "level.json");
    EXPECT_EQ(q.message, "Instantiate: the template is null");
}

// Runs the real program as a separate process, so that exit status and the two output streams can
// be tested. Each test has a temporary folder of its own.
class CheckCommand : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::MakeTempDir("troopline-check"); }
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // turn a passed test into a failure.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    testing_support::ProcessResult Run(const std::vector<std::string>& args) {
        // The subcommand always comes first; the tests pass only what follows it.
        std::vector<std::string> all{"check"};
        all.insert(all.end(), args.begin(), args.end());
        return testing_support::RunTroopline(all, testing_support::NoDisplay(), dir);
    }
    std::string dir;
};

// The three statuses are 0 for clean, 1 for problems found and 2 for a check that could not be
// carried out, so a script can tell a bad level from a bad command.
TEST_F(CheckCommand, ExitStatusSaysCleanProblemsOrCannotRun) {
    auto clean = Run({});
    EXPECT_EQ(clean.exitCode, 0) << clean.out << clean.err;
    EXPECT_NE(clean.out.find("clean"), std::string::npos);

    // Three files but two problems: the clean one adds nothing to the count, and the first broken
    // file does not keep the next from being checked.
    auto bad = Run({Corpus("clean_level.json"), Corpus("unknown_field.json"), Corpus("dangling_reference.json")});
    EXPECT_EQ(bad.exitCode, 1) << bad.out << bad.err;
    EXPECT_NE(bad.out.find("unknown_field.json: CheckLevel/Light: Light.intensityy: "), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("dangling_reference.json: CheckLevel: OriginScene.camera_scene: "), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("2 problems"), std::string::npos) << bad.out;

    // Three ways to be unable to run: a file that does not exist, an unknown option and a data
    // folder that does not exist. The reason goes to the error stream with the command's name in
    // front, while problems in levels go to standard output.
    for (auto args : std::vector<std::vector<std::string>>{{dir + "/no-such-level.json"}, {"--frobnicate"},
                                                            {"--data-dir", dir + "/nowhere"}}) {
        auto r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << args[0] << ": " << r.out << r.err;
        EXPECT_NE(r.err.find("troopline check: "), std::string::npos) << r.err;
    }
}

TEST_F(CheckCommand, HelpDescribesTheCommand) {
    auto r = Run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* s : {"troopline check", "FILE", "--data-dir DIR", "Exit status"})
        EXPECT_NE(r.out.find(s), std::string::npos) << s;
}

}  // namespace

namespace {

TEST_F(CheckCommand, APanelTableWithoutARowTheGameOpensIsAProblem) {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(dir) / "data";
    // The test edits the table, so it works on a copy. The copy lies in the fixture's folder and
    // goes with it in TearDown.
    fs::copy(SourceDir() + "/data", data, fs::copy_options::recursive);
    const fs::path table = data / "Resources/Data/PanelData.json";
    const nlohmann::json shipped = nlohmann::json::parse(testing_support::ReadAll(table.string()));
    // Each a row the game opens somewhere in play: the gear, a puzzle level, the pause button.
    for (const char* name : {"Settings", "ClickedCheck", "Pause"}) {
        SCOPED_TRACE(name);
        // Each round starts again from the shipped table, so just one row is missing at a time.
        nlohmann::json without = shipped;
        auto& rows = without["Table"];
        const size_t before = rows.size();
        // erase returns the iterator to the next row, so the loop moves on by itself only past
        // rows it keeps.
        for (auto it = rows.begin(); it != rows.end();) it = (*it)["name"] == name ? rows.erase(it) : it + 1;
        // Exactly one row must have gone. Had none matched the name, the run below would be
        // checking an unchanged table.
        ASSERT_EQ(rows.size(), before - 1) << "the shipped table has the row";
        // The stream is a temporary, closed at the end of this statement, so the whole file is on
        // disk before the program starts.
        std::ofstream(table, std::ios::trunc) << without.dump(2);
        auto r = Run({"--data-dir", data.string()});
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("PanelData.json: Table: no row for panel " + std::string(name)), std::string::npos)
            << r.out << r.err;
    }
    // With the full table written back the same folder passes, which shows that the missing row,
    // and not the copying or rewriting, caused the problems above.
    std::ofstream(table, std::ios::trunc) << shipped.dump(2);
    EXPECT_EQ(Run({"--data-dir", data.string()}).exitCode, 0) << "the copy is clean with every row";
}

}  // namespace
