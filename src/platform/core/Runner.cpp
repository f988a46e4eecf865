/*
 * Drives a world frame by frame with a fixed dt, checking the stop conditions before each step, so
 * a limit of zero runs no frame at all.
 */
#include "platform/core/Runner.h"

#include "platform/core/World.h"

namespace engine {

RunResult RunHeadless(World& world, const RunOptions& o) {
    RunResult r;
    const double start = world.unscaledTime();
    while (!world.quitRequested()) {
        if (o.frames >= 0 && r.frames >= o.frames) break;
        if (o.seconds >= 0 && world.unscaledTime() - start + 1e-9 >= o.seconds) break;
        if (o.beforeFrame && !o.beforeFrame(world)) break;
        world.Step(o.dt);
        ++r.frames;
        if (o.afterFrame) o.afterFrame(world);
    }
    // Read before ApplicationQuit, which sets this flag itself and would make each run look like a
    // requested quit.
    r.quitRequested = world.quitRequested();
    r.seconds = world.unscaledTime() - start;
    world.ApplicationQuit();
    return r;
}

}  // namespace engine
