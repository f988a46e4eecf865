// A fault the game cannot play on (a level or panel that cannot be made): the game stops with one
// line naming the file, instead of leaving a screen where nothing happens.
#pragma once

#include <string>

namespace Scripts::TamskGameKit::Flow {

struct GameStop {
    std::string reason;  // the first fault; "" while the game plays
};

// Keeps the first reason (the app prints it once as the game ends), logs any later one as an error,
// and asks the frame loop to end.
void StopTheGame(const std::string& reason);
// The fault that stopped the current world's game, or "".
std::string GameStopReason();

}  // namespace Scripts::TamskGameKit::Flow
