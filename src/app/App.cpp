#include "app/App.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "SDL.h"
#include "app/AppAudio.h"
#include "app/Cli.h"
#include "app/FrameLoop.h"
#include "app/Paths.h"
#include "app/WebPage.h"
#include "runtime/Renderer.h"
#include "runtime/Window.h"
#include "platform/core/Debug.h"
#include "platform/core/Runner.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/data/Settings.h"
#include "tools/Bot.h"
#include "tools/Game.h"
#include "tools/GameBot.h"
#include "tools/HeldLog.h"
#include "tools/LevelCheck.h"
#include "tools/LevelWatch.h"
#include "tools/NewLevel.h"
#include "tools/Simulate.h"
#include "tools/StartScene.h"
#include "tools/StartupCheck.h"

namespace app {

using tools::BotDriver;
using tools::HeldLog;

namespace {

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "troopline: %s\n", message.c_str());
    return code;
}

const AppOptions*& CurrentOptions() {
    static const AppOptions* o = nullptr;
    return o;
}

// Settings, input and the start scene; shared by the headless and the windowed runs.
int StartWorld(engine::World& world, const AppOptions& o) {
    if (o.fresh) {
        world.GetSystem<engine::SettingsSystem>().store().DeleteAll();
        world.GetSystem<engine::SettingsSystem>().store().Save();
    }
    // 1-based on the command line, a row of the level table in the store.
    if (o.level > 0) world.GetSystem<engine::SettingsSystem>().store().SetInt("CurrentLevel", o.level - 1);
    tools::StartGameSystems(world);
    // Held back from the console while loading, so a failure reads as the one line below.
    auto held = std::make_shared<engine::CaptureSink>();
    engine::GameObject* scene = nullptr;
    {
        HeldLog hold(held);
        scene = tools::LoadStartScene(world);
    }
    if (scene) {
        engine::ConsoleSink console;
        for (const auto& line : held->lines) console.Write(line.type, line.message);
    } else {
        const std::string& why = engine::Resources::lastError();
        return Fail(kExitBadScene, "cannot load the start scene " + std::string(tools::kStartScenePath) +
                                       (why.empty() ? std::string() : ": " + why));
    }
    return kExitOk;
}

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int RunHeadlessMode(engine::World& world, const AppOptions& o, const std::string& dataRoot) {
    if (int rc = StartWorld(world, o)) return rc;
    AppAudio audio;
    std::string error;
    if (!audio.Start(world, o, error)) return Fail(kExitIo, error);
    std::unique_ptr<BotDriver> bot;
    if (o.autoplay) bot = std::make_unique<BotDriver>(world);
    std::unique_ptr<tools::LevelWatch> watch;
    if (o.watch) watch = std::make_unique<tools::LevelWatch>(world, dataRoot);
    engine::RunOptions ro;
    ro.frames = o.frames;
    ro.seconds = o.seconds;
    ro.beforeFrame = [&](engine::World& w) {
        if (watch) watch->Tick(WallSeconds());
        return bot ? bot->BeforeFrame(w) : true;
    };
    // Watching, the game runs in real time: a designer looks at it while saving files.
    const double start = WallSeconds();
    long long frames = 0;
    if (watch)
        ro.afterFrame = [&](engine::World&) {
            ++frames;
            const double wait = start + (double)frames * ro.dt - WallSeconds();
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        };
    engine::RunHeadless(world, ro);
    if (!audio.Finish(error)) return Fail(kExitIo, error);
    return kExitOk;
}

int RunWindowed(engine::World& world, const AppOptions& o, const std::string& dataRoot) {
    Window window;
    std::string error;
    if (!window.Open("Troopline", 720, 1280, error)) return Fail(kExitNoDisplay, error);
    window.UpdateSize(world);
    auto renderer = std::make_unique<Renderer>();
    if (!renderer->Init(dataRoot, window.gles(), error)) return Fail(kExitNoDisplay, error);
    if (int rc = StartWorld(world, o)) return rc;
    AppAudio audio;
    if (!audio.Start(world, o, error)) return Fail(kExitIo, error);

    std::unique_ptr<BotDriver> bot;
    if (o.autoplay) bot = std::make_unique<BotDriver>(world);
    std::unique_ptr<tools::LevelWatch> watch;
    if (o.watch) watch = std::make_unique<tools::LevelWatch>(world, dataRoot);
    FrameLoopOptions fo;
    fo.screenshot = o.screenshot;
    fo.shotAt = o.screenshotAt;
    fo.frames = o.frames;
    fo.seconds = o.seconds;
    fo.beforeFrame = [&](engine::World& w) {
        if (watch) watch->Tick(WallSeconds());
        return bot ? bot->BeforeFrame(w) : true;
    };
    // Watching, a screenshot run keeps to the wall clock, so a file saved by second S is seen by then.
    fo.fixedStepsOnWallClock = watch != nullptr;
    FrameLoop loop(world, window, *renderer, dataRoot, std::move(fo));
#ifdef __EMSCRIPTEN__
    // From here the browser calls the frame; this never returns, and what lives here lives on.
    web::Play(loop);
#else
    while (loop.Frame()) {
    }
#endif
    loop.Finish();
    renderer.reset();
    int rc = loop.rc();
    if (!audio.Finish(error) && rc == kExitOk) rc = Fail(kExitIo, error);
    return rc;
}

}  // namespace

const AppOptions* LaunchOptions() { return CurrentOptions(); }

int RunApp(int argc, char** argv) {
    // Tools that share the game's loader and classes, as subcommands of the one executable.
    if (argc > 1 && std::string(argv[1]) == "check")
        return tools::RunCheckCommand(std::vector<std::string>(argv + 2, argv + argc), ResolveDataRoot);
    if (argc > 1 && std::string(argv[1]) == "simulate")
        return tools::RunSimulateCommand(std::vector<std::string>(argv + 2, argv + argc), ResolveDataRoot);
    if (argc > 1 && std::string(argv[1]) == "new-level")
        return tools::RunNewLevelCommand(std::vector<std::string>(argv + 2, argv + argc), ResolveDataRoot);
    AppOptions o;
    std::string error;
    if (!ParseCommandLine(argc, argv, o, error)) return Fail(kExitUsage, error);
    if (o.help) {
        std::fputs(UsageText(), stdout);
        return kExitOk;
    }
    if (o.debug) {
        engine::Debug::isDebugBuild = true;
        tools::ShowDeveloperButtons();
    }
    std::shared_ptr<engine::FileSink> logSink;
    if (!o.logFile.empty()) {
        logSink = std::make_shared<engine::FileSink>(o.logFile);
        if (!logSink->ok()) return Fail(kExitIo, "cannot write the log file " + o.logFile);
        engine::Debug::AddSink(logSink);
    }
    struct SinkGuard {
        std::shared_ptr<engine::FileSink>& s;
        ~SinkGuard() {
            if (s) engine::Debug::RemoveSink(s);
        }
    } guard{logSink};

    std::string dataRoot;
    if (!ResolveDataRoot(o.dataDir, dataRoot, error)) return Fail(kExitNoData, error);
    std::string saveFolder = o.saveDir.empty() ? DefaultSaveFolder() : o.saveDir;
    if (saveFolder.empty()) return Fail(kExitIo, "no folder for the settings; pass --save-dir DIR");
    std::error_code ec;
    std::filesystem::create_directories(saveFolder, ec);
    if (!std::filesystem::is_directory(saveFolder, ec))
        return Fail(kExitIo, "cannot make the settings folder " + saveFolder);

    CurrentOptions() = &o;
    tools::RegisterAllTypes();
    // A broken asset the start scene reaches fails here, in one line, before any window shows.
    // The game refuses what the checker refuses, in the checker's words: every level of the table,
    // the start scene and the game panel, before any is reached.
    if (std::string problem = tools::CheckLevelsAtLaunch(dataRoot); !problem.empty()) return Fail(kExitBadScene, problem);
    if (std::string problem = tools::CheckStartAssets(dataRoot); !problem.empty()) return Fail(kExitBadScene, problem);
    if (o.autoplay) tools::UseGameBot({o.autoplayPlan, o.autoplayLevels, o.autoplaySeed});
    int rc;
    {
        engine::WorldOptions wo;
        wo.saveFolder = saveFolder;
        wo.dataRoot = dataRoot;
        engine::World world(wo);
        world.MakeCurrent();
        rc = o.headless ? RunHeadlessMode(world, o, dataRoot) : RunWindowed(world, o, dataRoot);
        // A level or panel that could not be made stopped the game: say which, and fail.
        if (std::string why = tools::GameStopReason(); rc == kExitOk && !why.empty())
            rc = Fail(kExitBadLevel, why);
    }
    CurrentOptions() = nullptr;
    if (!o.headless) SDL_Quit();
    return rc;
}

}  // namespace app
