#include "TestWorld.h"

#include <atomic>
#include <cmath>
#include <unistd.h>

#include "platform/physics/Physics.h"

#include "platform/input/Input.h"
#include "tools/LevelCheck.h"

namespace testing_support {

std::string SourceDir() { return TROOPLINE_SOURCE_DIR; }

std::string MakeTempDir(const std::string& prefix) {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

void TestWorld::SetUp() {
    // The game manager runs the level rules of the tools on every level it loads, in every test
    // alike, whichever test registered them first.
    tools::RegisterLevelRules();
    saveDir = MakeTempDir("troopline-test");
    log = std::make_shared<engine::CaptureSink>();
    engine::Debug::SetConsoleEnabled(false);
    engine::Debug::AddSink(log);
    // Every build type runs the same tests: the diagnostics switch starts off, as in a player's
    // build, and a test that needs the kit's diagnostics switches it on itself.
    debugFlagBefore_ = engine::Debug::isDebugBuild;
    engine::Debug::isDebugBuild = false;
    ReopenWorld();
}

void TestWorld::ReopenWorld() {
    if (world) {
        world->DestroyAll();
        world.reset();
    }
    engine::WorldOptions o;
    o.saveFolder = saveDir;
    o.dataRoot = SourceDir() + "/data";
    world = std::make_unique<engine::World>(o);
    // Layer names come with physics, and templates name layers.
    world->GetSystem<engine::PhysicsSystem>();
}

void TestWorld::TearDown() {
    world->DestroyAll();
    // Single instances are held weakly by the world: once the objects are gone none may remain.
    EXPECT_FALSE(world->AnySingleInstanceAlive());
    world.reset();
    engine::Debug::RemoveSink(log);
    engine::Debug::SetConsoleEnabled(true);
    engine::Debug::isDebugBuild = debugFlagBefore_;
    std::error_code ec;
    std::filesystem::remove_all(saveDir, ec);
}

void TestWorld::StepFrames(int n, float dt) {
    for (int i = 0; i < n; ++i) world->Step(dt);
}

void TestWorld::StepSeconds(double s) {
    const double end = world->unscaledTime() + s;
    while (world->unscaledTime() + 1e-9 < end) {
        double left = end - world->unscaledTime();
        world->Step((float)std::min(left, 1.0 / 60.0));
    }
}

bool TestWorld::LoggedAt(engine::LogType type, const std::string& text) const {
    for (auto& l : log->lines)
        if (l.type == type && l.message.find(text) != std::string::npos) return true;
    return false;
}

void TestWorld::PointerDown(engine::Vector2 px, int pointerId) {
    world->GetSystem<engine::InputSystem>().QueuePointerDown(px, pointerId);
    StepFrames(1);
}

void TestWorld::PointerMove(engine::Vector2 px, int pointerId) {
    world->GetSystem<engine::InputSystem>().QueuePointerMove(px, pointerId);
    StepFrames(1);
}

void TestWorld::PointerUp(engine::Vector2 px, int pointerId) {
    world->GetSystem<engine::InputSystem>().QueuePointerUp(px, pointerId);
    StepFrames(1);
}

void TestWorld::Click(engine::Vector2 px, int pointerId) {
    PointerDown(px, pointerId);
    PointerUp(px, pointerId);
}

}  // namespace testing_support
