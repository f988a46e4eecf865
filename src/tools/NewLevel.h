// `troopline new-level`: a new runner level, from a minimal frame or copied from another level, with
// its row at the end of the level table.
#pragma once

#include <string>
#include <vector>

#include "nlohmann/json.hpp"
#include "tools/ToolOptions.h"

namespace tools {

// `troopline new-level NAME [--from LEVEL] [--data-dir DIR]`.
struct NewLevelOptions {
    std::string name;     // the scene key and the file name (Levels/NAME.json)
    std::string from;     // empty: the minimal frame; else a scene key of the table or a path "Levels/X"
    std::string dataDir;  // empty: the built-in search
    bool help = false;
};
bool ParseNewLevelCommandLine(const std::vector<std::string>& args, NewLevelOptions& out, std::string& error);
const char* NewLevelUsageText();

// A level name that is safe as a file name and a scene key: a letter, then letters, digits, '_' or
// '-', at most 64 in all. False with the reason.
bool ValidLevelName(const std::string& name, std::string& why);

// The minimal runner level: the runner frame, a straight way line of `length` to the boss's stop,
// the road, the ground and the boss arena.
nlohmann::ordered_json MinimalRunnerLevel(const std::string& name, int length = 40);

// `level` (a level file's JSON) renamed to `name`: its root name and its scene key, on its own
// scene root or on the frame it is an instance of. False when it carries no scene root to rename.
bool RenameLevel(nlohmann::ordered_json& level, const std::string& name, std::string& why);

// `table` text (the level table file) with a row for `name` added at the end, keeping the rows as
// written. False when the text is no level table or the key is taken.
bool AppendTableRow(const std::string& table, const std::string& name, std::string& out, std::string& why);

// JSON as the level files write it: two-space indents, a value on one line when it fits in 110 columns.
std::string FormatLevelJson(const nlohmann::ordered_json& j);

// Writes `text` to `file` through a temporary file renamed over it, so a reader (the watching game)
// sees the old file or the new one, never half of one.
bool WriteFileAtomically(const std::string& file, const std::string& text, std::string& why);

// The command; `args` are the words after "new-level". 0 written and checked clean, 1 refused (name
// taken, no such level to copy) or written with problems, 2 cannot run.
int RunNewLevelCommand(const std::vector<std::string>& args, const DataRootResolver& resolveDataRoot);

}  // namespace tools
