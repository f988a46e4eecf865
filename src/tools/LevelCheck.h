// `troopline check`: loads level files through the real template loader and reports what they lack.
#pragma once

#include <string>
#include <vector>

#include "platform/data/DataCheck.h"
#include "tools/ToolOptions.h"

namespace engine {
class World;
class Template;
}  // namespace engine

namespace tools {

// One problem: the file, the object path inside the level ("Level1/Runner/Army"), the field
// ("ModelParent.childList[2]") and what is wrong; `Line()` is "file: object: field: message".
using CheckProblem = engine::DataProblem;
// Collects problems while the rules walk one loaded level.
using CheckReport = engine::DataReport;
using engine::ObjectPath;

// Registers the rules that span objects as level rules, so the game manager runs them on every
// level it loads. Idempotent; part of RegisterAllTypes.
void RegisterLevelRules();

// The rules over a loaded level: every component's own rules, then those that span objects (the
// path walk, fights, doors on the road, puzzles, the level's size). Reads the objects only.
void CheckLevelRules(engine::GameObject* level, CheckReport& report);
// A level that a row of the level table names: the level rules, and a scene root on its root object.
void CheckLevelRowRules(engine::GameObject* level, CheckReport& report);
// What levels rely on outside themselves: the start scene's bullet pool, the game panel's wall bar.
void CheckStartSceneRules(engine::GameObject* startScene, CheckReport& report);
void CheckGamePanelRules(engine::GameObject* panel, CheckReport& report);

// Builds one parsed level template in `world` (as the game manager does), runs the level rules over
// it and removes it again: the problems of that level, with what its components logged while being
// built. `file` is the name the lines show.
std::vector<CheckProblem> CheckLevelTemplate(engine::World& world, const engine::Template& level, const std::string& file);

// Checks one file on disk, a level template or a level table, in `world` (whose data root resolves the
// templates the file names). Whatever was built is destroyed before this returns.
std::vector<CheckProblem> CheckFile(engine::World& world, const std::string& file);

// The shipped level table of the world's data root and every level it lists, and the start scene
// and game panel the levels play in.
std::vector<CheckProblem> CheckShippedLevels(engine::World& world);

// Turns a loader error "FILE: /json/path: expected ..." into a problem naming the object and field.
CheckProblem ProblemFromLoaderError(const std::string& error, const std::string& fallbackFile);

// The `troopline check` command; `args` are the words after "check". Returns the exit status:
// 0 clean, 1 problems found, 2 cannot run.
int RunCheckCommand(const std::vector<std::string>& args, const DataRootResolver& resolveDataRoot);

}  // namespace tools
