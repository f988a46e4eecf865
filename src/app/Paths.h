// Where the game reads its data and keeps its settings.
#pragma once

#include <string>

namespace app {

// The user's data folder for the game (SDL's preference folder; no video needed).
// Empty when none can be found or made.
std::string DefaultSaveFolder();

// The data root holding Resources/: `requested` when given, else the built-in folder, else
// ./data next to the executable. False with a one-line reason when there is none.
bool ResolveDataRoot(const std::string& requested, std::string& out, std::string& error);

// Folder of the running executable (with no trailing slash); empty when unknown.
std::string ExecutableFolder();

}  // namespace app
