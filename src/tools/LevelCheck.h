// `troopline check`: loads level files through the real template loader and reports what they lack.
#pragma once

#include <string>
#include <vector>

#include "tools/ToolOptions.h"

namespace engine {
class World;
class GameObject;
class Component;
}  // namespace engine

namespace tools {

// One problem: the file, the object path inside the level ("Level1/Runner/Army"), the field
// ("ModelParent.childList[2]") and what is wrong.
struct CheckProblem {
    std::string file;
    std::string object;
    std::string field;
    std::string message;

    // "file: object: field: message" (empty parts left out).
    std::string Line() const;
};

// Collects problems while the rules walk one loaded level.
class CheckReport {
public:
    explicit CheckReport(std::string file) : file_(std::move(file)) {}
    // `at` is the object the problem is on (null: the level as a whole).
    void Add(const engine::GameObject* at, const std::string& field, const std::string& message);
    void Add(const engine::Component* at, const std::string& field, const std::string& message);
    const std::string& file() const { return file_; }
    std::vector<CheckProblem>& problems() { return problems_; }

private:
    std::string file_;
    std::vector<CheckProblem> problems_;
};

// "Level1/Runner/Army" for an object of a loaded level (its root's "(Clone)" left out).
std::string ObjectPath(const engine::GameObject* go);

// The rules over a loaded level (way line, army, doors, fights, puzzle...). Reads the objects only.
void CheckLevelRules(engine::GameObject* level, CheckReport& report);
// A level that a row of the level table names: the level rules, and a scene root on its root object.
void CheckLevelRowRules(engine::GameObject* level, CheckReport& report);
// What levels rely on outside themselves: the start scene's bullet pool, the game panel's wall bar.
void CheckStartSceneRules(engine::GameObject* startScene, CheckReport& report);
void CheckGamePanelRules(engine::GameObject* panel, CheckReport& report);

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
