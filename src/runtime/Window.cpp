/*
 * Opens the SDL window with its GL context and turns SDL events into pointer input for the world
 * and results for the game loop. Open fills the window, context and sizes; UpdateSize then derives
 * the centred portrait area and passes its size to the world. Handle relies on those stored sizes
 * to map mouse and touch positions into that area, so they must be current before pointer events
 * are fed in. Close undoes whatever part of Open succeeded, and the destructor calls it too.
 */
#include "runtime/Window.h"

#include <vector>

#include "runtime/Gl.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "stb_image_write.h"

namespace app {

using namespace gl;

// Scales by the drawable-to-window ratio, then flips y. With a 450x800 window on a 900x1600
// drawable, point (100, 200) becomes (200, 1600 - 400) = (200, 1200). A window size of zero falls
// back to a scale of 1 instead of dividing by zero.
engine::Vector2 WindowToScreen(int x, int y, int winW, int winH, int drawW, int drawH) {
    float sx = winW > 0 ? (float)drawW / (float)winW : 1.0f;
    float sy = winH > 0 ? (float)drawH / (float)winH : 1.0f;
    return engine::Vector2((float)x * sx, (float)drawH - (float)y * sy);
}

// Touch positions run from 0 to 1, so the window size plays no part: y = 0.25 on a 1600 pixel high
// drawable gives 1200.
engine::Vector2 TouchToScreen(float x, float y, int drawW, int drawH) {
    return engine::Vector2(x * (float)drawW, (1.0f - y) * (float)drawH);
}

// A 1920x1080 drawable is too wide, since 1920 * 16 > 1080 * 9: the column becomes 1080 * 9 / 16 =
// 607 pixels wide and starts at x = (1920 - 607) / 2 = 656. Drawables of 9:16 or narrower are used
// whole, with no bars above or below.
GameArea PortraitArea(int drawW, int drawH) {
    // Sizes of zero or less become 1, so the area handed on has at least one pixel each way.
    GameArea a{0, 0, drawW > 0 ? drawW : 1, drawH > 0 ? drawH : 1};
    // Wider than 9:16: a centred portrait column, black bars either side.
    if ((long long)a.width * kPortraitHeight > (long long)a.height * kPortraitWidth) {
        int w = (int)((long long)a.height * kPortraitWidth / kPortraitHeight);
        a.width = w > 0 ? w : 1;
        a.x = (drawW - a.width) / 2;
    }
    return a;
}

void PauseState::Set(engine::World& world, bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    world.SetApplicationPause(paused);
}

Window::~Window() { Close(); }

// The context goes before the window it was made for, and the video system last. Each handle is
// cleared once released, so a second call does nothing and a half-finished Open is cleaned up as
// well.
void Window::Close() {
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    sdlStarted_ = false;
}

bool Window::Open(const char* title, int width, int height, std::string& error) {
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    // Touches arrive as touches; the synthetic mouse copies would double every press.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The same in the other direction: a mouse press must not arrive a second time as a finger.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return false;
    }
    // Set before the later checks can fail, so that Close shuts the subsystem down after any of
    // those early returns.
    sdlStarted_ = true;
    // With no display SDL falls back to a driver that draws nowhere: the game would run unseen.
    // Those drivers stay there for whoever asks for them by name (SDL_VIDEODRIVER=offscreen).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // An unset and an empty SDL_VIDEODRIVER both count as not asked for.
    if (driver && (!asked || !*asked) && (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) {
        error = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set); run it in a desktop "
                "session, or set SDL_VIDEODRIVER=offscreen to run it unseen";
        return false;
    }
#if defined(__ANDROID__) || defined(__EMSCRIPTEN__) || defined(TROOPLINE_GLES)
    gles_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    // SDL reads the GL attributes when it creates the window and context, so they all have to be
    // set before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("no OpenGL ") + (gles_ ? "ES 3.0" : "3.3 core") + " context: " + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // The entry points are loaded only after the context has been made current.
    if (!gl::Load(error)) return false;
    // SDL returns 0 when the swap interval was accepted; otherwise vsync() reports false and the
    // swap can't be counted on to pace the loop.
    vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
    SDL_GetWindowSize(window_, &winW_, &winH_);
    return true;
}

// Asks the display the window is on now, so the answer can change when the window moves. Without a
// window, or when the index lookup fails, display 0 is asked; a reported rate of 0 means unknown.
int Window::refreshRate() const {
    SDL_DisplayMode mode;
    int d = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetCurrentDisplayMode(d < 0 ? 0 : d, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
}

void Window::Swap() { SDL_GL_SwapWindow(window_); }

// The world gets the size of the portrait area, not of the whole drawable, which matches the
// pointer positions Handle queues.
void Window::UpdateSize(engine::World& world) {
    SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
    SDL_GetWindowSize(window_, &winW_, &winH_);
    area_ = PortraitArea(drawW_, drawH_);
    world.screenWidth = area_.width;
    world.screenHeight = area_.height;
    float ddpi = 0;
    int d = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetDisplayDPI(d < 0 ? 0 : d, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) {
        // Scaled by the drawable-to-window ratio: 96 dpi with a drawable twice the window's width
        // gives 192. When SDL has no DPI to report, the world keeps its previous value.
        world.screenDpi = ddpi * (winW_ > 0 ? (float)drawW_ / (float)winW_ : 1.0f);
    }
}

// Returns pointer 0 for the playing finger and -1 for one to ignore. Only a finger-down passes
// `create`, so a second finger still resting after the first lifts stays ignored until it touches
// anew.
int Window::FingerSlot(SDL_FingerID id, bool create) {
    // One finger plays, as pointer 0 like the mouse; others touching meanwhile are ignored.
    if (finger_) return *finger_ == id ? 0 : -1;
    if (!create) return -1;
    finger_ = id;
    return 0;
}

Window::EventResult Window::Handle(const SDL_Event& e, engine::World& world) {
    auto& input = world.GetSystem<engine::InputSystem>();
    // Pixels of the game's area: the pillar-box bars lie outside it.
    const engine::Vector2 origin((float)area_.x, (float)area_.y);
    // Positions over the bars are still queued, with x below 0 or past the area's width: with the
    // area starting at 656, drawable x = 700 becomes 44 and x = 600 becomes -56.
    auto fromWindow = [&](int x, int y) { return WindowToScreen(x, y, winW_, winH_, drawW_, drawH_) - origin; };
    auto fromTouch = [&](float x, float y) { return TouchToScreen(x, y, drawW_, drawH_) - origin; };
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING: return EventResult::Quit;
        case SDL_APP_WILLENTERBACKGROUND: return EventResult::Pause;
        case SDL_APP_DIDENTERFOREGROUND: return EventResult::Resume;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED: return EventResult::Pause;
                case SDL_WINDOWEVENT_RESTORED: return EventResult::Resume;
                // A hidden window (a hidden page in the browser) is in the background too.
                case SDL_WINDOWEVENT_HIDDEN: return EventResult::Pause;
                case SDL_WINDOWEVENT_SHOWN: return EventResult::Resume;
                // Only a real loss of focus: a window that never had it (no window manager) plays on.
                case SDL_WINDOWEVENT_FOCUS_LOST: return EventResult::FocusLost;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                // Sizes are refreshed before returning, so pointer events handled after this one
                // already use the new mapping.
                case SDL_WINDOWEVENT_RESIZED: UpdateSize(world); return EventResult::Resized;
                case SDL_WINDOWEVENT_CLOSE: return EventResult::Quit;
                default: break;
            }
            break;
        case SDL_RENDER_DEVICE_RESET: return EventResult::ContextLost;
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events that SDL made from touches are dropped here too, in case the hint in
            // Open did not take effect.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            input.QueuePointerDown(fromWindow(e.button.x, e.button.y), 0);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            input.QueuePointerUp(fromWindow(e.button.x, e.button.y), 0);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            input.QueuePointerMove(fromWindow(e.motion.x, e.motion.y), 0);
            break;
        case SDL_FINGERDOWN: {
            int id = FingerSlot(e.tfinger.fingerId, true);
            if (id >= 0) input.QueuePointerDown(fromTouch(e.tfinger.x, e.tfinger.y), id, true);
            break;
        }
        case SDL_FINGERMOTION: {
            int id = FingerSlot(e.tfinger.fingerId, false);
            if (id >= 0) input.QueuePointerMove(fromTouch(e.tfinger.x, e.tfinger.y), id, true);
            break;
        }
        case SDL_FINGERUP: {
            int id = FingerSlot(e.tfinger.fingerId, false);
            if (id >= 0) input.QueuePointerUp(fromTouch(e.tfinger.x, e.tfinger.y), id, true);
            // Freed only after the release is queued, and only by the playing finger, so another
            // finger lifting does not end its drag.
            if (id >= 0) finger_.reset();
            break;
        }
        default: break;
    }
    return EventResult::None;
}

// Saves the whole drawable, bars included. Call it after drawing and before Swap, because the back
// buffer's contents are undefined once swapped.
bool Window::Screenshot(const std::string& path, std::string& error) const {
    const int w = drawW_, h = drawH_;
    if (w <= 0 || h <= 0) {
        error = "the window has no pixels to save";
        return false;
    }
    std::vector<unsigned char> pixels((size_t)w * (size_t)h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Rows must be packed without padding, as the PNG writer is given a stride of exactly w * 4
    // bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // the window is opaque
    // GL rows come bottom-up.
    stbi_flip_vertically_on_write(1);
    int ok = stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4);
    // The flip flag is global to stb_image_write, so it is put back for other writers.
    stbi_flip_vertically_on_write(0);
    if (!ok) {
        error = "cannot write the screenshot " + path;
        return false;
    }
    return true;
}

}  // namespace app
