// The SDL2 window with its OpenGL context, and the translation of SDL events for the world.
#pragma once

#include <optional>
#include <string>

#include "SDL.h"
#include "platform/math/Math.h"

namespace engine {
class World;
}

namespace app {

// Window points (top-left origin) to drawable pixels with the origin at the bottom-left.
engine::Vector2 WindowToScreen(int x, int y, int winW, int winH, int drawW, int drawH);
// A touch's normalised position (top-left origin) to drawable pixels, origin bottom-left.
engine::Vector2 TouchToScreen(float x, float y, int drawW, int drawH);

// The game's portrait shape; wider drawables show it pillar-boxed.
constexpr int kPortraitWidth = 9, kPortraitHeight = 16;
// Where the game draws in the drawable, in pixels (x, y from the bottom-left).
struct GameArea {
    int x = 0, y = 0, width = 1, height = 1;
};
GameArea PortraitArea(int drawW, int drawH);

// Whether the game is in the background; tells the world once per change.
class PauseState {
public:
    void Set(engine::World& world, bool paused);
    bool paused() const { return paused_; }

private:
    bool paused_ = false;
};

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens a resizable, high-DPI portrait window with a GL 3.3 core (GLES 3 on mobile) context
    // and loads the GL entry points. False with a one-line reason.
    bool Open(const char* title, int width, int height, std::string& error);
    void Close();

    // Drawable size in pixels (larger than the window size on high-DPI screens).
    int drawableWidth() const { return drawW_; }
    int drawableHeight() const { return drawH_; }
    // The part of the drawable the game uses (all of it, unless pillar-boxed).
    const GameArea& gameArea() const { return area_; }
    bool gles() const { return gles_; }
    bool vsync() const { return vsync_; }
    // Refresh rate of the window's display (60 when unknown).
    int refreshRate() const;
    void Swap();

    // What one SDL event means for the game loop.
    enum class EventResult { None, Quit, Pause, Resume, Resized, ContextLost, FocusLost };
    // Feeds pointer events into the world's input queue; answers what the loop must do.
    EventResult Handle(const SDL_Event& e, engine::World& world);
    // Refreshes the drawable size and the world's screen size.
    void UpdateSize(engine::World& world);

    // Writes the current back buffer as a PNG. False with a reason.
    bool Screenshot(const std::string& path, std::string& error) const;

    SDL_Window* sdlWindow() const { return window_; }

private:
    int FingerSlot(SDL_FingerID id, bool create);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool sdlStarted_ = false;
    bool gles_ = false;
    bool vsync_ = false;
    int drawW_ = 0, drawH_ = 0;
    int winW_ = 0, winH_ = 0;
    GameArea area_;
    std::optional<SDL_FingerID> finger_;  // the finger that plays, while it touches
};

}  // namespace app
