// Autoplay: a bot runs before every frame and may press, drag and release like a player.
#pragma once

#include <functional>
#include <memory>

#include "platform/math/Math.h"

namespace engine {
class World;
}

namespace tools {

// Pointer input as the bot gives it: screen pixels, origin at the bottom-left, y up.
class BotInput {
public:
    explicit BotInput(engine::World& world) : world_(world) {}
    void Press(engine::Vector2 px, int pointerId = 0);
    void Move(engine::Vector2 px, int pointerId = 0);
    void Release(engine::Vector2 px, int pointerId = 0);
    engine::World& world() { return world_; }

private:
    engine::World& world_;
};

class Bot {
public:
    virtual ~Bot() = default;
    // Called before each frame is stepped; return false to end the run.
    virtual bool BeforeFrame(engine::World& world, BotInput& input) = 0;
};

using BotFactory = std::function<std::unique_ptr<Bot>(engine::World&)>;

// The game registers its bot here at start-up; `--autoplay` asks for one.
void SetBotFactory(BotFactory factory);
bool HasBotFactory();

// Drives one bot over a run (headless or windowed).
class BotDriver {
public:
    // With no bot registered the driver logs that once and lets the game run unattended.
    explicit BotDriver(engine::World& world);
    ~BotDriver();
    // The function called before each frame; false ends the run.
    bool BeforeFrame(engine::World& world);
    bool hasBot() const { return bot_ != nullptr; }

private:
    std::unique_ptr<Bot> bot_;
    BotInput input_;
};

}  // namespace tools
