// Builds way lines, runners and steering in code for the path tests.
#pragma once

#include <string>
#include <vector>

#include "TestWorld.h"
#include "path/PlayerMoveControl.h"
#include "path/PlayerWayLineMove.h"
#include "path/RegisterPathTypes.h"
#include "path/WayPoint.h"
#include "platform/core/Reflection.h"
#include "platform/render/RenderTypes.h"

namespace path_test {

// The defaults allow short definitions: {{0, 0, 10}} is a point that faces +z, is passed without
// stopping and is left in a straight line.
struct PointDef {
    engine::Vector3 position;
    float yaw = 0;  // degrees about world up; 0 faces +z
    ArriveState arrive = ArriveState::Motion;
    NextBehavior next = NextBehavior::StraightLineMove;
};

class PathTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        // Types are registered once the world exists and before a test builds any path component.
        engine::RegisterCoreTypes(engine::TypeRegistry::Get());
        engine::RegisterRenderTypes(engine::TypeRegistry::Get());
        RegisterPathTypes(engine::TypeRegistry::Get());
    }

    // Builds one child object per definition. The list order is the travel order, so index i in a
    // test is the i-th definition.
    WayLineControl* MakeLine(const std::vector<PointDef>& defs) {
        auto* go = engine::GameObject::Create("WayLine");
        auto* line = go->AddComponent<WayLineControl>();
        for (size_t i = 0; i < defs.size(); ++i) {
            auto* p = engine::GameObject::Create("Point" + std::to_string(i), go->transform());
            p->transform()->set_position(defs[i].position);
            p->transform()->set_eulerAngles({0, defs[i].yaw, 0});
            auto* wp = p->AddComponent<WayPoint>();
            wp->arriveState = defs[i].arrive;
            wp->nextBehavior = defs[i].next;
            line->wayPointList.push_back(wp);
        }
        return line;
    }
    // An index past the end throws instead of returning a bad pointer.
    WayPoint* Point(WayLineControl* line, size_t i) { return line->wayPointList.at(i).get(); }

    // A runner on the line with a steering child; one frame runs their starts.
    PlayerWayLineMove* MakeRunner(WayLineControl* line, float moveSpeed = 5, float jumpTime = 0.8f, float rotateSpeed = 45) {
        auto* go = engine::GameObject::Create("Runner");
        runner = go->AddComponent<PlayerWayLineMove>();
        // These fields are set before the first frame because the runner's start already checks
        // them: a bad speed is reported by the time MakeRunner returns.
        runner->moveSpeed = moveSpeed;
        runner->jumpTime = jumpTime;
        runner->rotateSpeed = rotateSpeed;
        runner->currentWayLine = line;
        auto* steer = engine::GameObject::Create("Steering", go->transform());
        runner->playerMoveControl = steer->AddComponent<PlayerMoveControl>();
        StepFrames(1);
        return runner;
    }

    // Seconds (at 60 Hz) until the runner's current point becomes `target`; -1 if not within `limit`.
    double SecondsUntilAt(WayPoint* target, double limit = 20) {
        const double t0 = world->time();
        // The point is checked after a full frame, so the result can be late by up to 1/60 second,
        // and a runner already at the target still costs one frame.
        while (world->time() - t0 < limit) {
            StepFrames(1);
            if (runner->currentWayPoint.get() == target) return world->time() - t0;
        }
        return -1;
    }

    // MakeRunner overwrites this, so it refers to the latest runner. Tests that loop destroy the
    // old one before making another.
    PlayerWayLineMove* runner = nullptr;
};

}  // namespace path_test
