// The executable as a whole: start-up failures, headless runs, settings reset, offscreen screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "TestWorld.h"
#include "app/RunExe.h"
#include "platform/data/SettingsStore.h"
#include "stb_image.h"
#include "support/Platform.h"

using testing_support::EnvChanges;
using testing_support::MakeTempDir;
using testing_support::NoDisplay;
using testing_support::RunTroopline;
using testing_support::SourceDir;

namespace {

std::string Fixture(const std::string& name) { return SourceDir() + "/tests/app/fixtures/" + name; }

// GoogleTest builds a new fixture object for each test, so settings and logs never carry over from
// one test to another. Within a test, runs given the same saveDir see each other's stored
// settings, and several tests rely on that.
class AppProcess : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTempDir("troopline-app");
        saveDir = dir + "/save";
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failure instead of throwing, so a folder that
        // cannot be removed does not fail a test that passed.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir, saveDir;
};

TEST_F(AppProcess, HeadlessRunOverASmallSceneEndsCleanlyWithoutAnyDisplay) {
    // The frame limit is what ends the run: there is no window to close and no other limit is
    // given.
    auto r = RunTroopline({"--headless", "--frames", "120", "--save-dir", saveDir, "--data-dir", Fixture("render"),
                           "--log", dir + "/run.log"},
                          NoDisplay(), dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::filesystem::exists(dir + "/run.log"));
}

TEST_F(AppProcess, WithoutADisplayTheGameSaysSoInsteadOfRunningUnseen) {
    TROOPLINE_SKIP_ON_WEB(kWebHasNoWindow);
    // No display and no driver asked for: SDL alone would fall back to drawing nowhere.
    auto r = RunTroopline({"--frames", "30", "--save-dir", saveDir, "--data-dir", Fixture("render")},
                          {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}}, dir);
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << r.err;
    // Asked for by name, the offscreen driver still runs the game.
    auto asked = RunTroopline({"--frames", "30", "--save-dir", saveDir, "--data-dir", Fixture("render")},
                              {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "offscreen"}}, dir);
    // Exit code 3 also covers a driver that starts but gives no GL context. That depends on the
    // machine, so it skips, but only after the checks on the first run have been made.
    if (asked.exitCode == 3) GTEST_SKIP() << "no GL context through the offscreen driver here: " << asked.err;
    EXPECT_EQ(asked.exitCode, 0) << asked.err;
}

TEST_F(AppProcess, TheTerminalShowsTheTraceOnlyWithDebugWhileTheLogFileHasItAll) {
    TROOPLINE_SKIP_ON_WEB("the node build is a release build: the kit's trace is written only in debug builds or with --debug");
    const std::string log = dir + "/run.log";
    auto quiet = RunTroopline({"--headless", "--frames", "60", "--save-dir", saveDir, "--log", log}, NoDisplay(), dir);
    // An assertion rather than an expectation, because the output checks below mean nothing if the
    // run itself failed.
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "") << "no trace on the terminal";
    EXPECT_EQ(quiet.err, "");
    EXPECT_NE(testing_support::ReadAll(log).find("Analytics: "), std::string::npos) << "the log file still has the trace";
    EXPECT_NE(testing_support::ReadAll(log).find("Load Scene Success"), std::string::npos);
    // The same run with --debug in place of --log: both trace lines looked for in the file above
    // must now arrive on standard output.
    auto chatty = RunTroopline({"--headless", "--frames", "60", "--save-dir", saveDir, "--debug"}, NoDisplay(), dir);
    ASSERT_EQ(chatty.exitCode, 0) << chatty.err;
    EXPECT_NE(chatty.out.find("Analytics: "), std::string::npos) << chatty.out;
    EXPECT_NE(chatty.out.find("Load Scene Success"), std::string::npos) << chatty.out;
    // Warnings still show without --debug: a stored level the table does not have.
    {
        // The block closes the store before the next run starts, and Save has put the value under
        // the same saveDir which that run reads.
        engine::SettingsStore store(saveDir);
        store.SetInt("CurrentLevel", 999);
        store.Save();
    }
    auto warned = RunTroopline({"--headless", "--frames", "5", "--save-dir", saveDir}, NoDisplay(), dir);
    ASSERT_EQ(warned.exitCode, 0) << warned.err;
    // The warning belongs on standard error while standard output stays empty, so the two streams
    // are checked apart.
    EXPECT_NE(warned.err.find("is not a row of the level table"), std::string::npos) << warned.out << warned.err;
    EXPECT_EQ(warned.out, "");
}

TEST_F(AppProcess, HelpListsTheOptionsAndSucceeds) {
    auto r = RunTroopline({"--help"}, NoDisplay(), dir);
    EXPECT_EQ(r.exitCode, 0);
    // The strings include the placeholder after the flag, so help that lists "--frames" without
    // its "N" fails.
    for (const char* flag : {"--headless", "--autoplay", "--frames N", "--seconds S", "--level L", "--fresh",
                             "--save-dir DIR", "--data-dir DIR", "--screenshot FILE", "--at S", "--log FILE", "--debug"})
        EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
}

// One bad start: args go to the executable, and every string in mentions must appear in its error
// output. The label only tells the cases apart in failure messages.
struct FailureCase {
    const char* label;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> mentions;
};

TEST_F(AppProcess, StartUpFailuresPrintOneLineAndExitNonZero) {
    // A folder that exists but is empty, so that this case gets past the "does not exist" check
    // and reaches the one for Resources.
    const std::string noResources = dir + "/empty";
    std::filesystem::create_directories(noResources);
    // The exit code tells the kind of failure: 1 for the command line, 2 for the data folder, 4
    // for the start scene, 5 for the log file. Code 3, no display or GL context, is covered by the
    // window tests.
    const std::vector<FailureCase> cases = {
        {"unknown flag", {"--wat"}, 1, {"unknown option --wat"}},
        {"bad frame count", {"--headless", "--frames", "ten"}, 1, {"--frames", "'ten'"}},
        {"negative seconds", {"--headless", "--seconds", "-1"}, 1, {"--seconds", "'-1'"}},
        {"missing value", {"--save-dir"}, 1, {"--save-dir needs"}},
        {"level zero", {"--level", "0"}, 1, {"--level"}},
        {"stray argument", {"play"}, 1, {"'play'"}},
        {"at without screenshot", {"--at", "2"}, 1, {"--at needs --screenshot"}},
        {"screenshot headless", {"--headless", "--screenshot", "a.png"}, 1, {"--headless"}},
        {"no data folder", {"--headless", "--data-dir", dir + "/nope"}, 2, {dir + "/nope", "does not exist"}},
        {"data folder without resources", {"--headless", "--data-dir", noResources}, 2, {"no Resources folder"}},
        {"bad start scene", {"--headless", "--frames", "1", "--data-dir", Fixture("badscene")}, 4,
         {"Scenes/Start", "NoSuchComponent"}},
        {"log file in a missing folder", {"--headless", "--log", dir + "/no/such/dir/x.log"}, 5, {"log file"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // Appended last, which matters for "missing value": its line becomes "--save-dir
        // --save-dir <dir>", and the first flag must be refused rather than take the second as its
        // folder name.
        args.insert(args.end(), {"--save-dir", saveDir});
        auto r = RunTroopline(args, NoDisplay(), dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.label << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.label << ": " << r.err;
        // rfind with position 0 can match only at the very start, so this is a starts-with test.
        EXPECT_EQ(r.err.rfind("troopline: ", 0), 0u) << c.label << ": " << r.err;
        for (const auto& m : c.mentions) EXPECT_NE(r.err.find(m), std::string::npos) << c.label << ": " << r.err;
    }
}

TEST_F(AppProcess, FreshForgetsStoredSettingsAndAPlainRunKeepsThem) {
    {
        engine::SettingsStore s(saveDir);
        s.SetInt("Level", 3);
        s.Save();
    }
    // Runs the game once and tells whether the key is still stored. A new SettingsStore is opened
    // after the run has ended, so the answer comes from what is on disk.
    auto run = [&](bool fresh) {
        std::vector<std::string> args = {"--headless", "--frames", "2", "--save-dir", saveDir, "--data-dir",
                                         Fixture("render")};
        if (fresh) args.push_back("--fresh");
        auto r = RunTroopline(args, NoDisplay(), dir);
        // ASSERT_EQ would not compile here: it returns without a value, and this lambda returns a
        // bool.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return engine::SettingsStore(saveDir).HasKey("Level");
    };
    // The plain run has to come first: after --fresh the key is gone and there would be nothing
    // left to keep.
    EXPECT_TRUE(run(false));
    EXPECT_FALSE(run(true));
}

// A colour near the expected one (llvmpipe is exact here, another rasteriser may differ slightly).
bool Near(const unsigned char* p, int r, int g, int b) {
    // Each channel may be off by 12, so an expected 255 accepts 243 to 255 and an expected 0
    // accepts 0 to 12.
    return std::abs(p[0] - r) <= 12 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - b) <= 12;
}

TEST_F(AppProcess, ScreenshotOfASmallSceneShowsTheSceneAndTheUi) {
    TROOPLINE_SKIP_ON_WEB("needs a window and a GL context, which node has not");
    // Under a display when there is one, otherwise SDL's offscreen EGL driver.
    EnvChanges env;
    if (!std::getenv("DISPLAY")) env = {{"SDL_VIDEODRIVER", "offscreen"}};
    const std::string shot = dir + "/shot.png";
    // No frame or time limit is given: the run has to end by itself once the picture is taken.
    auto r = RunTroopline({"--screenshot", shot, "--at", "0.25", "--save-dir", saveDir, "--data-dir", Fixture("render")},
                          env, dir);
    if (r.exitCode == 3) GTEST_SKIP() << "no window or GL context on this machine: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;

    int w = 0, h = 0, n = 0;
    // The final 3 asks for RGB whatever the file holds, and the pixel arithmetic below relies on
    // three bytes a pixel; n receives the file's own channel count.
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << "not a PNG: " << shot;
    // The fixed offsets below, up to 150 pixels from an edge, must fall inside the picture, so a
    // smaller one stops the test before any pixel is read.
    ASSERT_GT(w, 300);
    ASSERT_GT(h, 300);
    // Rows are packed without padding: in a picture 400 wide, at(50, 2) is byte (2 * 400 + 50) * 3
    // = 2550.
    auto at = [&](int x, int y) { return px + ((size_t)y * (size_t)w + (size_t)x) * 3; };  // y from the top

    std::set<int> colours;
    // Samples every fourth pixel both ways and packs each colour into one int, so pure red counts
    // as 0xFF0000.
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4) colours.insert(at(x, y)[0] << 16 | at(x, y)[1] << 8 | at(x, y)[2]);
    EXPECT_GE(colours.size(), 4u) << "the picture is nearly blank";

    EXPECT_TRUE(Near(at(w / 2, h / 2), 255, 0, 0)) << "the cube is not in the middle";
    EXPECT_TRUE(Near(at(50, h - 50), 0, 255, 0)) << "the UI image is not at the bottom-left";
    EXPECT_TRUE(Near(at(50, 50), 0, 0, 255)) << "the camera background is not at the top-left";
    // The half-filled bar at the top-right shows its left half only.
    EXPECT_TRUE(Near(at(w - 150, 50), 255, 255, 255)) << "the filled half of the bar is missing";
    // Blue is the camera background showing through where the bar is not filled.
    EXPECT_TRUE(Near(at(w - 50, 50), 0, 0, 255)) << "the empty half of the bar is drawn";
    stbi_image_free(px);
}

}  // namespace
