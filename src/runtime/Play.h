// The smallest frame loop for a game on the kit: a window, the world stepped on real time, and
// each frame drawn. A game with more to do (a bot, audio, pausing) writes its own loop from
// Window and Renderer.
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class World;
}

namespace app {

struct PlayOptions {
    std::string title = "Game";
    int width = 720, height = 1280;
    std::string fontRoot;       // the folder whose Fonts/ the renderer reads
    int64_t frames = -1;        // stop after this many frames (< 0: until closed or the world quits)
    std::string screenshot;     // a PNG of the last frame, when given
};

// Runs `world` in a window until the window closes, the world asks to quit or `frames` have run.
// False with a one-line reason when there is no display or GL context (or the screenshot failed).
bool PlayInWindow(engine::World& world, const PlayOptions& options, std::string& error);

}  // namespace app
