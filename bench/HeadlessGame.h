// The game as `troopline --headless --autoplay --fresh` runs it, for the benchmarks: the start
// scene, the bot, settings in a scratch folder, the sound muted; optionally on a copy of the data whose army
// template holds a crowd (a data variant of the shipped levels).
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/data/Settings.h"
#include "tools/Bot.h"
#include "tools/Game.h"
#include "tools/GameBot.h"
#include "tools/StartScene.h"

namespace bench {

namespace fs = std::filesystem;

inline std::string ScratchFolder(const char* what) {
    std::string tmpl = (fs::temp_directory_path() / (std::string("troopline-bench-") + what + "-XXXXXX")).string();
    return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// A data folder that is the shipped one except for an army of `soldiers` level-3 soldiers (melee
// and ranged in turn, 0.9 apart, ten across): every level that places the shipped army gets it.
inline std::string CrowdData(int soldiers) {
    const fs::path shipped = TROOPLINE_SOURCE_DIR "/data";
    const fs::path root = ScratchFolder("crowd");
    for (const auto& e : fs::directory_iterator(shipped))
        if (e.path().filename() != "Resources") fs::create_directory_symlink(e.path(), root / e.path().filename());
    fs::create_directories(root / "Resources/Pieces");
    for (const auto& e : fs::directory_iterator(shipped / "Resources"))
        if (e.path().filename() != "Pieces") fs::create_directory_symlink(e.path(), root / "Resources" / e.path().filename());
    for (const auto& e : fs::directory_iterator(shipped / "Resources/Pieces"))
        if (e.path().filename() != "Army.json") fs::create_symlink(e.path(), root / "Resources/Pieces" / e.path().filename());
    nlohmann::json army = nlohmann::json::parse(std::ifstream(shipped / "Resources/Pieces/Army.json"));
    nlohmann::json& parent = army["components"][0];
    parent["currentlevel"] = 3 * soldiers;
    parent["childList"] = nlohmann::json::array();
    army["children"] = nlohmann::json::array();
    for (int i = 0; i < soldiers; ++i) {
        const std::string id = "s" + std::to_string(i);
        parent["childList"].push_back({{"ref", "#" + id}});
        army["children"].push_back({{"instance", i % 2 ? "Units/RangedSoldier3" : "Units/MeleeSoldier3"},
                                    {"id", id},
                                    {"position", {-4.05 + 0.9 * (i % 10), 0, 0.6 - 0.9 * (i / 10)}},
                                    {"overrides", {{".", {{"ModelChild", {{"isOnQuene", true}}}}}}}});
    }
    std::ofstream(root / "Resources/Pieces/Army.json") << army.dump(1);
    return root.string();
}

// One level played by the winning bot from a fresh start; start-up (the world, the start scene and
// the first frame, which builds the level) is timed apart from the stepping.
struct HeadlessGame {
    HeadlessGame(int levelRow, const std::string& dataRoot) {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        engine::Debug::SetConsoleEnabled(false);
        tools::RegisterAllTypes();
        engine::WorldOptions o;
        o.dataRoot = dataRoot;
        o.saveFolder = ScratchFolder("save");
        world = std::make_unique<engine::World>(o);
        world->MakeCurrent();
        auto& store = world->GetSystem<engine::SettingsSystem>().store();
        store.DeleteAll();
        store.SetInt("CurrentLevel", levelRow);
        tools::StartGameSystems(*world);
        // As the headless game: no device and no dump, so no mix.
        world->GetSystem<engine::AudioSystem>().SetMuted(true);
        ok = tools::LoadStartScene(*world) != nullptr;
        tools::GameBotPlan plan;
        plan.levels = 1;
        tools::UseGameBot(plan);
        bot = std::make_unique<tools::BotDriver>(*world);
        ok = ok && Frame();
        startupSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    ~HeadlessGame() {
        world->MakeCurrent();
        world->ApplicationQuit();
        bot.reset();
        world.reset();
    }
    // False once the bot has settled the level.
    bool Frame() {
        if (!bot->BeforeFrame(*world) || world->quitRequested()) return false;
        world->Step(1.0f / 60.0f);
        return true;
    }
    // Plays until the level is settled or `maxSeconds` of game time; the wall seconds it took.
    double Play(double maxSeconds) {
        world->MakeCurrent();
        const auto t0 = std::chrono::steady_clock::now();
        while (world->unscaledTime() < maxSeconds && Frame()) ++frames;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    std::unique_ptr<engine::World> world;
    std::unique_ptr<tools::BotDriver> bot;
    bool ok = false;
    double startupSeconds = 0;
    int64_t frames = 0;
};

}  // namespace bench
