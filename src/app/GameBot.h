// The autoplay bot: plays the level cycle through the screen like a player would.
#pragma once

#include <string>

#include "app/Bot.h"

namespace app {

struct GameBotPlan {
    // One letter per level, repeated: 'w' wins it, 'l' loses it (through the developer buttons
    // while a level has no army of its own).
    std::string outcomes = "w";
    // Quit after this many settled levels (< 0: play on).
    int levels = -1;
};

// Registers the game bot as the one `--autoplay` starts.
void UseGameBot(const GameBotPlan& plan);

}  // namespace app
