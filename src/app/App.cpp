#include "app/App.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "tools/Replay.h"
#include "tools/Simulate.h"
#include "tools/StartScene.h"
#include "tools/StartupCheck.h"
#include "ui/PausePanel.h"

namespace app {

using tools::BotDriver;
using tools::HeldLog;

namespace {

// Hands the code back, so a caller can report and return in one statement.
int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "troopline: %s\n", message.c_str());
    return code;
}

// Returns the pointer by reference, so RunApp can assign through the call while LaunchOptions only
// reads it.
const AppOptions*& CurrentOptions() {
    static const AppOptions* o = nullptr;
    return o;
}

// The run being recorded or played back (--record, --replay): at most one of the two.
struct ReplayRun {
    std::unique_ptr<tools::ReplayRecorder> recorder;
    std::unique_ptr<tools::ReplayPlayer> player;
    tools::ReplaySwitches switches;
};
ReplayRun& Replays() {
    static ReplayRun r;
    return r;
}

// After the quit callbacks: the replay's end written, or the playback's verdict printed.
int EndReplay(engine::World& world, const std::string& note, int rc) {
    ReplayRun& r = Replays();
    std::string error;
    if (r.recorder && !r.recorder->End(world, note, error) && rc == kExitOk) rc = Fail(kExitIo, error);
    if (r.player) {
        std::string report;
        if (r.player->Finish(world, report)) {
            std::printf("%s\n", report.c_str());
        } else {
            std::fprintf(stderr, "troopline: %s\n", report.c_str());
            if (rc == kExitOk) rc = kExitReplay;
        }
    }
    return rc;
}

// Settings, input and the start scene; shared by the headless and the windowed runs.
int StartWorld(engine::World& world, const AppOptions& o) {
    if (Replays().player) Replays().player->Begin(world);
    if (o.fresh) {
        world.GetSystem<engine::SettingsSystem>().store().DeleteAll();
        world.GetSystem<engine::SettingsSystem>().store().Save();
    }
    // A name or a 1-based row on the command line, a 0-based row of the level table in the store.
    // A row past the table is refused like a name it lacks, not played as the first level.
    int row = -1;
    if (o.level > 0) {
        std::string error;
        row = tools::LevelRowNumbered(world.options().dataRoot, o.level, error);
        if (row < 0) return Fail(kExitUsage, "--level " + std::to_string(o.level) + ": " + error);
    }
    if (!o.levelName.empty()) {
        std::string error;
        row = tools::LevelRowNamed(world.options().dataRoot, o.levelName, error);
        if (row < 0) return Fail(kExitUsage, "--level " + o.levelName + ": " + error);
    }
    if (row >= 0) world.GetSystem<engine::SettingsSystem>().store().SetInt("CurrentLevel", row);
    if (Replays().recorder) Replays().recorder->Begin(world, Replays().switches);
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
        for (const auto& line : held->lines)
            if (line.type != engine::LogType::Log || engine::Debug::ConsoleTrace()) console.Write(line.type, line.message);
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
    if (tools::ReplayPlayer* player = Replays().player.get()) {
        tools::PlayReplayHeadless(world, *player);
        world.ApplicationQuit();
        int rc = EndReplay(world, "", kExitOk);
        if (!audio.Finish(error)) return Fail(kExitIo, error);
        return rc;
    }
    std::unique_ptr<BotDriver> bot;
    if (o.autoplay) bot = std::make_unique<BotDriver>(world);
    std::unique_ptr<tools::LevelWatch> watch;
    if (o.watch) watch = std::make_unique<tools::LevelWatch>(world, dataRoot);
    tools::ReplayRecorder* recorder = Replays().recorder.get();
    engine::RunOptions ro;
    ro.frames = o.frames;
    ro.seconds = o.seconds;
    bool botEnded = false;
    ro.beforeFrame = [&](engine::World& w) {
        if (watch) watch->Tick(WallSeconds());
        if (bot && !bot->BeforeFrame(w)) return !(botEnded = true);
        if (recorder) recorder->BeforeStep(w, ro.dt);
        return true;
    };
    // Watching, the game runs in real time: a designer looks at it while saving files.
    const double start = WallSeconds();
    long long frames = 0;
    ro.afterFrame = [&](engine::World& w) {
        if (recorder) recorder->AfterStep(w);
        if (!watch) return;
        ++frames;
        const double wait = start + (double)frames * ro.dt - WallSeconds();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    };
    engine::RunResult result = engine::RunHeadless(world, ro);
    int rc = EndReplay(world,
                       botEnded                 ? "the bot ended the run"
                       : result.quitRequested   ? "the game quit"
                       : o.frames >= 0 && result.frames >= o.frames ? "--frames reached"
                                                : "--seconds reached",
                       kExitOk);
    if (!audio.Finish(error)) return Fail(kExitIo, error);
    return rc;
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
    tools::ReplayRecorder* recorder = Replays().recorder.get();
    tools::ReplayPlayer* player = Replays().player.get();
    fo.replaying = player != nullptr;
    // A recording keeps pointers and pauses, not the focus: a pause it could not play back is left out.
    if (!recorder && !player) fo.onFocusLost = [](engine::World&) { Scripts::TamskGameKit::UI::Panel::PauseOnFocusLost(); };
    if (recorder || player) {
        fo.beforeStep = [&](engine::World& w, float& dt) {
            if (player && !player->BeforeStep(w, dt)) return false;
            if (recorder) recorder->BeforeStep(w, dt);
            return true;
        };
        fo.afterStep = [&](engine::World& w) {
            if (recorder) recorder->AfterStep(w);
            return !player || player->AfterStep(w);
        };
        if (recorder) fo.onPause = [&](bool paused) { recorder->Pause(paused); };
    }
    FrameLoop loop(world, window, *renderer, dataRoot, std::move(fo));
#ifdef __EMSCRIPTEN__
    // From here the browser calls the frame; this never returns, and what lives here lives on.
    web::Play(loop);
#else
    while (loop.Frame()) {
    }
#endif
    const bool quit = world.quitRequested();
    loop.Finish();
    int rc = EndReplay(world, quit ? "the game quit" : "the window loop ended", loop.rc());
    renderer.reset();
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
    // The terminal shows warnings and errors; the trace (the game's own lines and the stand-ins', such
    // as "Analytics: ...") only with --debug. The log file (--log) gets it all.
    engine::Debug::SetConsoleTrace(o.debug);
    struct TraceGuard {
        ~TraceGuard() { engine::Debug::SetConsoleTrace(true); }
    } traceGuard;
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
    std::error_code ec;
    ReplayRun& replays = Replays();
    // A playback never touches the player's own progress: a scratch folder unless told otherwise.
    std::string scratch;
    struct ScratchGuard {
        std::string& dir;
        ~ScratchGuard() {
            std::error_code ec;
            if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        }
    } scratchGuard{scratch};
    if (!o.replay.empty()) {
        replays.player = std::make_unique<tools::ReplayPlayer>();
        if (!replays.player->Load(o.replay, dataRoot, error)) return Fail(kExitReplay, error);
        if (replays.player->replay().switches.debug) tools::ShowDeveloperButtons();
        if (o.saveDir.empty()) {
            std::string tmpl = (std::filesystem::temp_directory_path(ec) / "troopline-replay-XXXXXX").string();
            if (!mkdtemp(tmpl.data())) return Fail(kExitIo, "cannot make a scratch settings folder for the replay");
            scratch = tmpl;
        }
    }
    if (!o.record.empty()) {
        replays.recorder = std::make_unique<tools::ReplayRecorder>();
        if (!replays.recorder->Open(o.record, error)) return Fail(kExitIo, error);
        replays.switches.debug = o.debug;
        if (o.autoplay)
            replays.switches.autoplay = o.autoplayPlan + " " + std::to_string(o.autoplaySeed) + " " +
                                        std::to_string(o.autoplayLevels) + (o.autoplayVideo ? " video" : "");
    }
    struct ReplayGuard {
        ~ReplayGuard() { Replays() = ReplayRun{}; }
    } replayGuard;
    std::string saveFolder = !scratch.empty() ? scratch : o.saveDir.empty() ? DefaultSaveFolder() : o.saveDir;
    if (saveFolder.empty()) return Fail(kExitIo, "no folder for the settings; pass --save-dir DIR");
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
    if (o.autoplay) tools::UseGameBot({o.autoplayPlan, o.autoplayLevels, o.autoplaySeed, o.autoplayVideo});
    int rc;
    {
        engine::WorldOptions wo;
        wo.saveFolder = saveFolder;
        wo.dataRoot = dataRoot;
        if (replays.player) wo.randomSeed = replays.player->replay().switches.randomSeed;
        replays.switches.randomSeed = wo.randomSeed;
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
