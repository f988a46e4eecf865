// The game as the app starts it: its types, its developer switches, and why it stopped.
#pragma once

#include <string>

namespace tools {

// Registers every reflected type of the engine and the game with the type registry. Idempotent.
void RegisterAllTypes();

// `--debug`: the developer buttons that settle a level show on the game panel.
void ShowDeveloperButtons();

// Why the game stopped itself (a level or panel could not be made while playing); "" when it did not.
std::string GameStopReason();

}  // namespace tools
