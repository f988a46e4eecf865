// The game as the app starts it: its types, its developer switches, and why it stopped.
#pragma once

#include <string>
#include <vector>

namespace tools {

// Registers every reflected type of the engine and the game with the type registry. Idempotent.
void RegisterAllTypes();

// `--debug`: the developer buttons that settle a level show on the game panel.
void ShowDeveloperButtons();

// The 0-based row of the level table (`Resources/Data/LevelSceneData.json` under `dataRoot`) that a
// level name a person typed stands for ("Level7", "level 7", "Puzzle1"); -1 with a one-line
// `error` naming the table when no row has that name or the table cannot be read.
int LevelRowNamed(const std::string& dataRoot, const std::string& name, std::string& error);
// The 0-based row of a 1-based row number a person typed; -1 with a one-line `error` naming the
// table when the table has fewer rows or cannot be read.
int LevelRowNumbered(const std::string& dataRoot, int number, std::string& error);
// The shown names of the table's rows, in order ("Level 1", "Puzzle 1"); empty when it cannot be read.
std::vector<std::string> LevelNames(const std::string& dataRoot);

// Why the game stopped itself (a level or panel could not be made while playing); "" when it did not.
std::string GameStopReason();

}  // namespace tools
