/*
 * Opens a window, connects a renderer to the world and runs the frame loop until a quit or the
 * frame limit. Each frame drains the events, steps the world by the measured time and then swaps
 * the buffers.
 */
#include "runtime/Play.h"

#include "runtime/Renderer.h"
#include "runtime/Window.h"
#include "platform/core/World.h"

namespace app {

bool PlayInWindow(engine::World& world, const PlayOptions& o, std::string& error) {
    error.clear();
    Window window;
    if (!window.Open(o.title.c_str(), o.width, o.height, error)) return false;
    window.UpdateSize(world);
    // Declared after the window, so it is destroyed before it.
    Renderer renderer;
    if (!renderer.Init(o.fontRoot, window.gles(), error)) return false;
    // The hook captures locals by reference and must be cleared before this function returns.
    world.renderHook = [&] {
        const GameArea& a = window.gameArea();
        renderer.SetScreenOrigin(a.x, a.y);
        renderer.Render(world, a.width, a.height);
    };
    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    bool running = true;
    // A negative frame limit means no limit. A quit event still lets the current frame finish.
    for (int64_t frame = 0; running && !world.quitRequested() && (o.frames < 0 || frame < o.frames); ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e) == 1)
            if (window.Handle(e, world) == Window::EventResult::Quit) running = false;
        const Uint64 now = SDL_GetPerformanceCounter();
        world.Step((float)((double)(now - last) / (double)freq));
        last = now;
        // Taken on the last frame of a limited run and before the swap, after which the back
        // buffer's content is undefined.
        if (!o.screenshot.empty() && frame + 1 == o.frames && !window.Screenshot(o.screenshot, error)) running = false;
        window.Swap();
    }
    world.renderHook = nullptr;
    world.ApplicationQuit();
    return error.empty();
}

}  // namespace app
