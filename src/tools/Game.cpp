/*
 * Turns what a person types about a level into a row index, and forwards a few calls to the game's
 * own code. The three level lookups share one reader, which loads the level table afresh from disk
 * on each call, so nothing is cached between them. Failures come back as a return value plus text.
 */
#include "tools/Game.h"

#include "RegisterGameTypes.h"
#include "flow/GameData.h"
#include "tools/LevelCheck.h"
#include "flow/GameStop.h"
#include "nlohmann/json.hpp"
#include "platform/data/Resources.h"
#include "ui/LevelPanels.h"

namespace tools {

namespace {
// The table's scene keys alone: naming a level needs no level built.
bool ReadLevelKeys(const std::string& dataRoot, Scripts::TamskGameKit::Data::LevelSceneData& table, std::string& file,
                   std::string& error) {
    // Set before anything can fail, because callers build their own error lines from this path.
    file = dataRoot + "/Resources/Data/LevelSceneData.json";
    std::string text;
    if (!engine::Resources::ReadFile(file, text, error)) return false;
    // With exceptions turned off, malformed JSON yields a discarded value, which the next check
    // catches.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("Table") || !j["Table"].is_array()) {
        error = file + ": expected a level table {\"Table\": [...]} (troopline check says more)";
        return false;
    }
    table.Table.clear();
    for (auto& row : j["Table"]) {
        Scripts::TamskGameKit::Data::LevelSceneDataRow r;
        if (row.is_object() && row.contains("sceneKey") && row["sceneKey"].is_string()) r.sceneKey = row["sceneKey"];
        // A row without a usable key is still added, with its key left unset: skipping it would
        // shift later rows and break the match between index and file position.
        table.Table.push_back(r);
    }
    return true;
}
}  // namespace

int LevelRowNamed(const std::string& dataRoot, const std::string& name, std::string& error) {
    Scripts::TamskGameKit::Data::LevelSceneData table;
    std::string file;
    if (!ReadLevelKeys(dataRoot, table, file, error)) return -1;
    const int row = table.FindRow(name);
    if (row < 0) {
        std::string known;
        // Blank keys are left out, so keys "A", "" and "B" are listed as "A, B".
        for (size_t i = 0; i < table.Table.size(); ++i)
            if (!table.Table[i].sceneKey.empty()) known += (known.empty() ? "" : ", ") + table.Table[i].sceneKey;
        error = "no level named '" + name + "' in " + file + " (it names " + (known.empty() ? "none" : known) + ")";
    }
    return row;
}

int LevelRowNumbered(const std::string& dataRoot, int number, std::string& error) {
    Scripts::TamskGameKit::Data::LevelSceneData table;
    std::string file;
    if (!ReadLevelKeys(dataRoot, table, file, error)) return -1;
    const int rows = (int)table.Table.size();
    // With 3 rows, 1 gives 0 and 3 gives 2, while 0 and 4 fall through to the error.
    if (number >= 1 && number <= rows) return number - 1;
    error = "no row " + std::to_string(number) + " in " + file + " (it has " + std::to_string(rows) + " rows, 1 to " +
            std::to_string(rows) + ")";
    return -1;
}

std::vector<std::string> LevelNames(const std::string& dataRoot) {
    Scripts::TamskGameKit::Data::LevelSceneData table;
    std::string file, error;
    std::vector<std::string> out;
    // The error text is dropped here, so callers cannot tell an unreadable table from an empty
    // one.
    if (!ReadLevelKeys(dataRoot, table, file, error)) return out;
    for (size_t i = 0; i < table.Table.size(); ++i) out.push_back(table.LevelName((int)i));
    return out;
}

void RegisterAllTypes() {
    RegisterGameTypes();
    RegisterLevelRules();
}

// The flag is static, so it applies across the process, not to one panel.
void ShowDeveloperButtons() { Scripts::TamskGameKit::UI::Panel::DebugBuildOnly::shown = true; }

std::string GameStopReason() { return Scripts::TamskGameKit::Flow::GameStopReason(); }

}  // namespace tools
