// What the game panel's run widgets (the progress bar, the steering tutorial) read of the level's
// runner. They ask through RunQuestion, a service of the world, and the runner standing in the
// asked level answers: the interface does not reach into the path for it.
#pragma once

#include <vector>

#include "platform/core/Event.h"
#include "platform/core/World.h"

namespace Scripts::TamskGameKit::UI {

struct RunView {
    const engine::Transform* level = nullptr;  // asked: the level under way
    bool withInactive = true;                  // whether a runner on an inactive object answers
    bool found = false;                        // a runner answered
    std::vector<engine::Vector3> points;       // its way line's points, in order
    int battle = -1;                           // the first of them that stops for a fight with a squad
    int reached = -1;                          // the point of its line it reached last (-1: none)
    engine::Vector3 at{0, 0, 0};               // where it stands
    bool steerable = false;                    // its steering is on: the army runs and can be steered
};

struct RunQuestion {
    engine::Event<void(RunView&)> OnAskRun;

    // True when a runner of `view.level` answered.
    static bool Ask(engine::World& world, RunView& view) {
        if (RunQuestion* q = world.FindService<RunQuestion>()) q->OnAskRun.Invoke(view);
        return view.found;
    }
};

}  // namespace Scripts::TamskGameKit::UI
