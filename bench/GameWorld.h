// The world the game benchmarks play in: the shipped data, every game type, physics on, the
// console quiet. It is the current world when this returns.
#pragma once

#include <memory>

#include "RegisterGameTypes.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"

inline std::unique_ptr<engine::World> MakeGameWorld() {
    engine::Debug::SetConsoleEnabled(false);
    RegisterGameTypes();
    engine::WorldOptions o;
    o.dataRoot = TROOPLINE_SOURCE_DIR "/data";
    auto world = std::make_unique<engine::World>(o);
    world->MakeCurrent();
    world->GetSystem<engine::PhysicsSystem>();
    return world;
}
