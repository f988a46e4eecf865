// `--watch`: the data folder is watched while the game runs; a saved level, piece, unit or level
// table restarts the level in play with the new data, once the checker finds it clean. A change that
// breaks a rule keeps the last good version and shows its problem lines over the game and in the log.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace engine {
class World;
class GameObject;
class Text;
}  // namespace engine

namespace tools {

// What a file looked like when stamped: a change to either means it was written.
struct FileStamp {
    int64_t mtime = 0;  // nanoseconds
    uintmax_t size = 0;
    bool operator==(const FileStamp&) const = default;
};
// Every regular file under `folder`, by its path relative to it ("Levels/Level1.json").
using FolderStamps = std::map<std::string, FileStamp>;
FolderStamps StampFolder(const std::string& folder);
// Files added, removed or rewritten between two stamps, in path order.
std::vector<std::string> ChangedFiles(const FolderStamps& before, const FolderStamps& after);

// Whether a change to this file (relative to Resources/) reaches the level in play on a reload: the
// templates of levels, pieces, units and puzzles, and the level table. The rest is read at launch.
bool ReloadsWithTheLevel(const std::string& relativePath);

// One changed leaf value between two versions of a file.
struct JsonChange {
    std::string path;       // JSON pointer, "/children/3/overrides/./LevelUpdater/attribute/hp"
    std::string component;  // the component type the value is a field of ("LevelUpdater"), or ""
    std::vector<std::string> field;  // the field and its record keys (["attribute", "hp"])
    engine::Json before, after;      // null where the value was added or removed
    std::string Line() const;        // "/children/3/...: 18 -> 25"
};
// Leaf values that differ, in document order, at most `limit`.
std::vector<JsonChange> JsonChanges(const engine::Json& before, const engine::Json& after, size_t limit = 20);

// The live values of a changed field in a level: "LevelUpdater.attribute.hp = 25 on Boss"; empty
// when the change names no component field.
std::string ValueInPlay(engine::GameObject* level, const JsonChange& change);

class LevelWatch {
public:
    // `dataRoot` holds Resources/; the game's world must be the one that plays.
    LevelWatch(engine::World& game, std::string dataRoot);
    ~LevelWatch();
    LevelWatch(const LevelWatch&) = delete;
    LevelWatch& operator=(const LevelWatch&) = delete;

    // Once a frame, with a wall clock in seconds: looks at the folder every `pollSeconds` and acts
    // on a change once two looks in a row agree (a file being written is left to finish).
    void Tick(double wallSeconds);

    // The problem lines shown now (empty while the data is good).
    const std::vector<std::string>& problems() const { return problems_; }
    int reloads() const { return reloads_; }
    double pollSeconds = 0.2;

private:
    void Act(const std::vector<std::string>& changed);
    bool Reload(const std::vector<std::string>& changed);
    void ShowProblems();

    engine::World& game_;
    std::string dataRoot_, resources_;
    FolderStamps seen_, pending_;
    bool hasPending_ = false;
    double lastPoll_ = -1e9;
    std::map<std::string, engine::Json> good_;  // the last good version of each watched JSON file
    std::vector<std::string> problems_;
    int reloads_ = 0;
    engine::Ref<engine::GameObject> overlay_;
    engine::Ref<engine::Text> overlayText_;
};

}  // namespace tools
