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

}  // namespace tools
