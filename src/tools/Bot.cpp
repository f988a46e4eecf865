/*
 * Connects a registered bot to the game: a factory stored at start-up builds one bot per driver,
 * and the bot's presses go into the same input queue as a player's.
 */
#include "tools/Bot.h"

#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"

namespace tools {
namespace {
// Built on first use, so a bot may be registered even during static initialisation.
BotFactory& Factory() {
    static BotFactory f;
    return f;
}
}  // namespace

void BotInput::Press(engine::Vector2 px, int id) { world_.GetSystem<engine::InputSystem>().QueuePointerDown(px, id); }
void BotInput::Move(engine::Vector2 px, int id) { world_.GetSystem<engine::InputSystem>().QueuePointerMove(px, id); }
void BotInput::Release(engine::Vector2 px, int id) { world_.GetSystem<engine::InputSystem>().QueuePointerUp(px, id); }

void SetBotFactory(BotFactory factory) { Factory() = std::move(factory); }
bool HasBotFactory() { return (bool)Factory(); }

// Covers both an empty factory, which must not be called, and one that returns null.
BotDriver::BotDriver(engine::World& world) : input_(world) {
    if (Factory()) bot_ = Factory()(world);
    if (!bot_) engine::Debug::LogWarning("autoplay: no bot is registered; the game runs without input");
}

BotDriver::~BotDriver() = default;

bool BotDriver::BeforeFrame(engine::World& world) { return bot_ ? bot_->BeforeFrame(world, input_) : true; }

}  // namespace tools
