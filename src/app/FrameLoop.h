// One frame of the windowed game: events, a world step, drawing. The desktop calls it in a loop;
// the browser calls it from its frame callback (emscripten_set_main_loop_arg), so both play through
// the same code.
#pragma once

#include <functional>
#include <string>

#include "SDL.h"
#include "runtime/Window.h"

namespace engine {
class World;
}

namespace app {

class Renderer;

struct FrameLoopOptions {
    // A screenshot run steps fixed 60 Hz frames, so the picture at `shotAt` is the same everywhere.
    std::string screenshot;
    double shotAt = 0;
    long long frames = -1;  // stop after this many frames (-1: no limit)
    double seconds = -1;    // stop after this much game time (-1: no limit)
    // Runs before each step (the bot, a level watch); false ends the run.
    std::function<bool(engine::World&)> beforeFrame;
    // Around each step (a replay's recorder or player): beforeStep may set the time step; either
    // returning false ends the run.
    std::function<bool(engine::World&, float& dt)> beforeStep;
    std::function<bool(engine::World&)> afterStep;
    // Told of each change between background and foreground (a recorder keeps them).
    std::function<void(bool paused)> onPause;
    // The window lost the focus (the game pauses a run under way).
    std::function<void(engine::World&)> onFocusLost;
    // A replay: the window's pointer input and pauses are ignored, and frames keep the step's pace.
    bool replaying = false;
    // Fixed steps no faster than the wall clock (a screenshot run that watches files).
    bool fixedStepsOnWallClock = false;
};

class FrameLoop {
public:
    FrameLoop(engine::World& world, Window& window, Renderer& renderer, std::string dataRoot, FrameLoopOptions o);
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // Handles the waiting events, steps the world and draws. False once the run is over (rc() says
    // whether it failed); later calls do nothing.
    bool Frame();
    // The exit code of the run: 0, or why it stopped (no display, a screenshot not written).
    int rc() const { return rc_; }

    // Background and foreground told from outside the event queue (a browser page's visibility).
    void SetPaused(bool paused);
    bool paused() const { return pause_.paused(); }
    // The GL context has gone (nothing is drawn meanwhile) / is back: every GPU object is rebuilt.
    void ContextLost();
    void ContextRestored();
    bool drawing() const { return contextOk_; }

    // Ends the run: the application-quit step, the render hook released. Frame() returns false after.
    void Finish();

private:
    bool Stop(int rc);
    void RebuildGpu();

    engine::World& world_;
    Window& window_;
    Renderer& renderer_;
    std::string dataRoot_;
    FrameLoopOptions o_;
    bool fixedStep_;
    double start_;
    Uint64 freq_, last_;
    double minFrame_;
    Uint64 wallStart_;
    long long frames_ = 0;
    PauseState pause_;
    bool contextOk_ = true;
    bool done_ = false, finished_ = false;
    int rc_ = 0;
};

}  // namespace app
