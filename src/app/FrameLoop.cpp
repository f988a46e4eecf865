/*
 * Advances the windowed game one frame per call, until a false return tells the caller to read the
 * exit code. A frame drains the events, tests the end conditions, steps the world between optional
 * callbacks, then shows the picture or saves it as the screenshot. Drawing goes through a hook
 * installed on the world, which does nothing while the GL context is gone. The flag done_ is the
 * common latch for ending: once it is set, no further step is made.
 */
#include "app/FrameLoop.h"

#include <cstdio>

#include "app/Cli.h"
#include "runtime/Gl.h"
#include "runtime/Renderer.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace app {
namespace {
#ifdef __EMSCRIPTEN__
// Switches off the SDL_Delay calls in Frame, which would block the browser's own frame callback.
constexpr bool kBrowserPacesFrames = true;
#else
constexpr bool kBrowserPacesFrames = false;
#endif
}  // namespace

// The initialisers lean on the declaration order in the class: fixedStep_ reads o_ after the move
// into it, and wallStart_ copies last_. With vsync minFrame_ is 0, so Frame adds no delay of its
// own.
FrameLoop::FrameLoop(engine::World& world, Window& window, Renderer& renderer, std::string dataRoot,
                     FrameLoopOptions o)
    : world_(world),
      window_(window),
      renderer_(renderer),
      dataRoot_(std::move(dataRoot)),
      o_(std::move(o)),
      fixedStep_(!o_.screenshot.empty()),
      start_(world.unscaledTime()),
      freq_(SDL_GetPerformanceFrequency()),
      last_(SDL_GetPerformanceCounter()),
      minFrame_(window.vsync() ? 0.0 : 1.0 / window.refreshRate()),
      wallStart_(last_) {
    if (o_.shotAt < 0) o_.shotAt = 0;
    // The hook captures this, so it must not outlive the loop; Finish clears it.
    world_.renderHook = [this] {
        if (!contextOk_) return;
        const GameArea& a = window_.gameArea();
        renderer_.SetScreenOrigin(a.x, a.y);
        renderer_.Render(world_, a.width, a.height);
    };
}

FrameLoop::~FrameLoop() { Finish(); }

// Keeps the first non-zero code, so a later normal stop cannot hide a failure. It returns false so
// that Frame can end with "return Stop(...)".
bool FrameLoop::Stop(int rc) {
    if (rc_ == 0) rc_ = rc;
    done_ = true;
    return false;
}

void FrameLoop::SetPaused(bool paused) {
    if (o_.replaying) return;
    if (o_.onPause && paused != pause_.paused()) o_.onPause(paused);
    pause_.Set(world_, paused);
    // Time away is not game time.
    if (!paused) last_ = SDL_GetPerformanceCounter();
}

void FrameLoop::ContextLost() {
    if (!contextOk_) return;
    contextOk_ = false;
    renderer_.ContextLost();
    engine::Debug::LogWarning("the GL context was lost; drawing waits for it to come back");
}

void FrameLoop::ContextRestored() {
    // Does nothing unless ContextLost came first, so a repeated notice does not rebuild twice.
    if (contextOk_) return;
    RebuildGpu();
    // RebuildGpu may have ended the run, and then there is no success to log.
    if (!done_) engine::Debug::Log("the GL context is back; GPU objects rebuilt");
}

void FrameLoop::RebuildGpu() {
    std::string error;
    renderer_.ContextLost();
    // The GL functions must be loaded before the renderer's Init can use them.
    if (!gl::Load(error) || !renderer_.Init(dataRoot_, window_.gles(), error)) {
        std::fprintf(stderr, "troopline: %s\n", error.c_str());
        Stop(kExitNoDisplay);
        return;
    }
    contextOk_ = true;
}

bool FrameLoop::Frame() {
    if (done_) return false;
    SDL_Event e;
#ifdef __EMSCRIPTEN__
    // The browser paces the frames and stops calling while the page is hidden.
    bool got = SDL_PollEvent(&e) == 1;
#else
    // While in the background nothing is drawn: sleep until an event comes.
    bool got = pause_.paused() ? SDL_WaitEventTimeout(&e, 100) == 1 : SDL_PollEvent(&e) == 1;
#endif
    // A paused wait that brings no event within 100 ms skips this loop and returns to the caller
    // further down.
    while (got) {
        const bool pointer = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION ||
                             e.type == SDL_FINGERDOWN || e.type == SDL_FINGERUP || e.type == SDL_FINGERMOTION;
        switch (o_.replaying && pointer ? Window::EventResult::None : window_.Handle(e, world_)) {
            case Window::EventResult::Quit: return Stop(kExitOk);
#ifdef __EMSCRIPTEN__
            // The page tells its visibility at once (SetPaused); SDL's copies arrive a frame late,
            // after the return, and would pause and resume again.
            case Window::EventResult::Pause:
            case Window::EventResult::Resume: break;
#else
            case Window::EventResult::Pause: SetPaused(true); break;
            case Window::EventResult::Resume:
                SetPaused(false);
#ifdef __ANDROID__
                // The GL context may not have survived the background: rebuild every GPU object.
                RebuildGpu();
#endif
                break;
#endif
            case Window::EventResult::ContextLost: RebuildGpu(); break;
            case Window::EventResult::FocusLost:
                if (o_.onFocusLost && !o_.replaying) o_.onFocusLost(world_);
                break;
            default: break;
        }
        // A failed rebuild sets done_ without leaving the loop, so it is caught here before
        // another event is handled.
        if (done_) return false;
        got = SDL_PollEvent(&e) == 1;
    }
    if (world_.quitRequested()) return Stop(kExitOk);
    if (pause_.paused()) return true;
    // Tested before the step: a limit of 3 gives exactly three steps, and 0 gives none.
    if (o_.frames >= 0 && frames_ >= o_.frames) return Stop(kExitOk);
    // The small margin keeps rounding in the summed time from costing one extra frame.
    if (o_.seconds >= 0 && world_.unscaledTime() - start_ + 1e-9 >= o_.seconds) return Stop(kExitOk);
    if (o_.beforeFrame && !o_.beforeFrame(world_)) return Stop(kExitOk);

    Uint64 now = SDL_GetPerformanceCounter();
    double dt = (double)(now - last_) / (double)freq_;
    if (fixedStep_) dt = 1.0 / 60.0;
    float stepDt = (float)dt;
    if (o_.beforeStep && !o_.beforeStep(world_, stepDt)) return Stop(kExitOk);
    // Takes the time read before the step, so the step's own duration counts towards the next dt.
    last_ = now;
    world_.Step(stepDt);
    ++frames_;
    if (o_.afterStep && !o_.afterStep(world_)) return Stop(kExitOk);

    if (fixedStep_ && world_.unscaledTime() - start_ + engine::World::kTimeTolerance >= o_.shotAt) {
        std::string error;
        if (!window_.Screenshot(o_.screenshot, error)) {
            std::fprintf(stderr, "troopline: %s\n", error.c_str());
            return Stop(kExitIo);
        }
        engine::Debug::Log("screenshot written to " + o_.screenshot);
        return Stop(kExitOk);
    }
    window_.Swap();
    if (!kBrowserPacesFrames && fixedStep_ && o_.fixedStepsOnWallClock) {
        // Compares game time with wall time since the start: after 30 frames 0.5 s are due, so if
        // 0.4 s have passed it waits about 100 ms.
        const double wait = (double)frames_ / 60.0 - (double)(SDL_GetPerformanceCounter() - wallStart_) / (double)freq_;
        if (wait > 0) SDL_Delay((Uint32)(wait * 1000.0));
    }
    const double pace = o_.replaying ? (double)stepDt : minFrame_;
    if (!kBrowserPacesFrames && pace > 0) {
        double spent = (double)(SDL_GetPerformanceCounter() - now) / (double)freq_;
        // Sleeps only for what is left of the frame, cut to whole milliseconds: a pace of 16.67 ms
        // with 10 ms spent gives 6 ms.
        if (spent < pace) SDL_Delay((Uint32)((pace - spent) * 1000.0));
    }
    return true;
}

void FrameLoop::Finish() {
    // The destructor calls this too, so the quit step must run only once.
    if (finished_) return;
    finished_ = true;
    done_ = true;
    world_.ApplicationQuit();
    world_.renderHook = nullptr;
}

}  // namespace app
