// Headless frame loop: fixed 60 Hz simulated time, as fast as the machine allows.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

class World;

struct RunOptions {
    int64_t frames = -1;     // stop after this many frames (< 0: no limit)
    double seconds = -1.0;   // stop once this much simulated time has passed (< 0: no limit)
    float dt = 1.0f / 60.0f;
    // Runs before each step (a bot injects input here); return false to stop.
    std::function<bool(World&)> beforeFrame;
    std::function<void(World&)> afterFrame;
};

struct RunResult {
    int64_t frames = 0;
    double seconds = 0.0;
    bool quitRequested = false;
};

// Steps until a limit is reached or the game asks to quit, then sends the quit callbacks.
RunResult RunHeadless(World& world, const RunOptions& options);

}  // namespace engine
