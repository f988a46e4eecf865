// The autoplay bot: plays the level cycle through the screen like a player would.
#pragma once

#include <cstdint>
#include <string>

#include "tools/Bot.h"

namespace tools {

struct GameBotPlan {
    // One letter per level, repeated: 'w' plays to win (upgrade doors, strays), 'l' to lose
    // (downgrade doors), 'r' picks one of the two at random. Only play settles a level, never a
    // developer button. A puzzle level has no failure: every plan solves it.
    std::string outcomes = "w";
    // Quit after this many settled levels (< 0: play on).
    int levels = -1;
    // Seeds the random plan: the same seed plays the same game.
    uint32_t seed = 1;
    // On each victory card, take the rewarded video and wait out its countdown before NEXT LEVEL.
    bool video = false;
};

// Registers the game bot as the one `--autoplay` starts.
void UseGameBot(const GameBotPlan& plan);

}  // namespace tools
