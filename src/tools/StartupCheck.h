// Before any window: the start scene and everything it reaches must load, or the game does not start.
#pragma once

#include <string>

namespace tools {

// Builds the start scene and every panel, animator, texture, material and table it reaches (and the
// level-up table, with the unit templates it names) in a scratch world, with nothing running (no
// component wakes). Levels are left to the moment they load, but each level-table row must name a
// template. "" when all is well, else one line naming
// the file and the problem.
std::string CheckStartAssets(const std::string& dataRoot);

// Every level of the level table, the start scene and the game panel, with the checker's rules, in a
// scratch world (the templates parsed here are the ones the game then plays). "" when all is well,
// else the checker's line of the first problem ("file: object: field: message").
std::string CheckLevelsAtLaunch(const std::string& dataRoot);

}  // namespace tools
