// Replays: a recorded run plays back to the same state and store; a changed input, other data or a
// damaged file is named; windowed recordings with their own frame times replay headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "TestWorld.h"
#include "app/RunExe.h"
#include "support/Platform.h"
#include "tools/Replay.h"

namespace fs = std::filesystem;
using testing_support::ProcessResult;
using testing_support::ReadAll;
using tools::Replay;
using tools::ReplayEvent;

namespace {

// Each test records and replays through the real program in a temporary folder of its own. Decode
// and Encode turn a recording into a tools::Replay and back, so a test can inspect or alter it
// between two runs.
class ReplayRun : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::MakeTempDir("troopline-replay"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Runs have no display unless a test passes its own environment, as the windowed one does.
    ProcessResult Run(std::vector<std::string> args, testing_support::EnvChanges env = testing_support::NoDisplay()) {
        return testing_support::RunTroopline(args, env, dir);
    }
    // A random-plan bot over `levels` levels, recorded.
    void Record(const std::string& file, const std::string& levels = "3") {
        // A fixed seed and a fresh start in a save folder of its own keep earlier progress out of
        // the recording.
        auto r = Run({"--headless", "--autoplay", "--autoplay-plan", "r", "--autoplay-seed", "3", "--autoplay-levels",
                      levels, "--fresh", "--save-dir", dir + "/save", "--record", file});
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    }
    // Inside the fixture this method hides the type of the same name, which is why the type is
    // written tools::Replay here. An empty saveDir leaves the --save-dir switch out altogether.
    ProcessResult Replay(const std::string& file, const std::string& saveDir = "") {
        std::vector<std::string> args{"--headless", "--replay", file};
        if (!saveDir.empty()) args.insert(args.end(), {"--save-dir", saveDir});
        return Run(args);
    }
    tools::Replay Decode(const std::string& file) {
        std::string text, error;
        tools::Replay r;
        // EXPECT, because ASSERT cannot be used in a function that returns a value. After a
        // failure the caller still gets r, as far as it was filled.
        EXPECT_TRUE(tools::ReadReplayFile(file, text, error)) << error;
        EXPECT_TRUE(tools::ParseReplay(text, file, r, error)) << error;
        return r;
    }
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before another process opens it.
    void Encode(const tools::Replay& r, const std::string& file) { std::ofstream(file) << tools::ReplayText(r); }
    std::string dir;
};

// The values of a settings file as the store holds them.
std::string StoredValues(const std::string& settingsFile) {
    // The last argument turns parse exceptions off, and bad text gives a value that is no object.
    // The fallback holds the path, so two unreadable files in different folders do not compare as
    // equal.
    engine::Json j = engine::Json::parse(ReadAll(settingsFile), nullptr, false);
    return j.is_object() && j.contains("values") ? j["values"].dump() : "unreadable " + settingsFile;
}

TEST_F(ReplayRun, ARandomPlanOverThreeLevelsReplaysToTheSameFinalStore) {
    const std::string file = dir + "/run.trp";
    Record(file);
    tools::Replay rec = Decode(file);
    EXPECT_TRUE(rec.ended);
    EXPECT_EQ(rec.switches.autoplay, "r 3 3");
    EXPECT_FALSE(rec.files.empty());
    // A store without CurrentLevel gives -1 and fails here as well.
    EXPECT_GE(rec.finalStore.value("CurrentLevel", -1), 2) << rec.finalStore.dump();
    auto r = Replay(file, dir + "/replayed");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // The number of frames is part of the expected text, so a playback that stops early does not
    // count as a match.
    EXPECT_NE(r.out.find("replay matched: " + std::to_string(rec.frames.size()) + " frames"), std::string::npos) << r.out;
    EXPECT_EQ(StoredValues(dir + "/replayed/settings.json"), StoredValues(dir + "/save/settings.json"));
    // Played back without a save folder, it leaves the player's own progress alone.
    auto scratch = Replay(file);
    EXPECT_EQ(scratch.exitCode, 0) << scratch.err;
}

TEST_F(ReplayRun, AMovedPointerIsNamedAtItsFrameOrLaterAndADamagedHeaderIsRefused) {
    const std::string file = dir + "/run.trp";
    Record(file, "1");
    tools::Replay rec = Decode(file);
    // A move of the drag that steers the army, the last for a second or more: the army stays
    // where that move put it until the next, so moving it across the road changes the run.
    size_t moved = 0;
    // Points into the events of rec, so that the change below lands in the recording itself. It
    // stays valid because the loop adds and removes no events.
    ReplayEvent* last = nullptr;
    size_t lastFrame = 0;
    for (size_t i = 120; i < rec.frames.size() && !moved; ++i) {
        if (rec.frames[i].events.empty()) continue;
        // Tested at the next frame that has events, before that frame replaces the candidate. With
        // a move at index 200 and the next events at index 265, the gap is 65, so the move is
        // shifted and moved becomes 201.
        if (last && i - lastFrame >= 60) {
            // Shifts towards the other side of 360: 500 becomes 300 and 100 becomes 300. Positions
            // from 0 to 720 stay within that range.
            last->x = last->x > 360 ? last->x - 200 : last->x + 200;
            moved = lastFrame + 1;  // frames count from 1
        }
        // A frame with events but no move, such as a release, leaves no candidate, so a long pause
        // after it is not taken for steady steering.
        last = nullptr;
        for (auto& e : rec.frames[i].events)
            if (e.kind == ReplayEvent::Move) last = &e, lastFrame = i;
    }
    ASSERT_GT(moved, 0u) << "no steering in the recording";
    // Only the one position changes; the recorded hashes are written back as they were, and the
    // replay must disagree with them.
    Encode(rec, dir + "/moved.trp");
    auto r = Replay(dir + "/moved.trp");
    EXPECT_EQ(r.exitCode, 7) << r.out << r.err;
    const std::string at = "the game state differs at frame ";
    size_t p = r.err.find(at);
    ASSERT_NE(p, std::string::npos) << r.err;
    // The difference shows at a frame that has a recorded hash, which can come after the moved
    // one, so the exact frame is not expected.
    EXPECT_GE(std::stoull(r.err.substr(p + at.size())), moved) << r.err;

    // Unchanged, the decoded text replays as the file does.
    Encode(Decode(file), dir + "/same.trp");
    // Shows that decoding and encoding alone do no harm, so the failure above comes from the moved
    // pointer.
    EXPECT_EQ(Replay(dir + "/same.trp").exitCode, 0);

    std::string text = tools::ReplayText(Decode(file));
    // Each case spoils one line of a good recording. The first three keep the line breaks before
    // and after it, so the line number in the message can be foretold; the last two cut the text
    // at the first "s" or "h" line and end with a bad one.
    struct Case {
        std::string text, line;
    } cases[] = {
        {"troopline replay 2" + text.substr(text.find('\n')), "line 1: a replay of format 2; this build plays format 1"},
        {"a replay" + text.substr(text.find('\n')), "line 1: not a replay"},
        {text.substr(0, text.find("seed")) + "seed many" + text.substr(text.find('\n', text.find("seed"))),
         "line 3: seed: expected a whole number"},
        {text.substr(0, text.find("\ns ")) + "\ns -4\n", "s: expected a number of frames"},
        {text.substr(0, text.find("\nh ")) + "\nh 7 0123456789abcdef\n", "h: a hash of frame 7 after"},
    };
    for (auto& c : cases) {
        std::ofstream(dir + "/bad.trp", std::ios::trunc) << c.text;
        auto bad = Replay(dir + "/bad.trp");
        EXPECT_EQ(bad.exitCode, 7) << c.line;
        EXPECT_NE(bad.err.find("troopline: " + dir + "/bad.trp: line "), std::string::npos) << bad.err;
        EXPECT_NE(bad.err.find(c.line), std::string::npos) << bad.err;
    }
}

TEST_F(ReplayRun, AReplayOfOtherDataIsRefusedNamingTheFile) {
    const std::string file = dir + "/run.trp";
    Record(file, "1");
    fs::copy(TROOPLINE_SOURCE_DIR "/data", dir + "/data", fs::copy_options::recursive);
    // One space after the JSON changes none of its values, so the refusal shows that the file's
    // bytes are compared, not its parsed content.
    std::ofstream(dir + "/data/Resources/Levels/Level1.json", std::ios::app) << " ";
    auto r = Run({"--headless", "--replay", file, "--data-dir", dir + "/data"});
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_NE(r.err.find(file + ": recorded with other game data: Resources/Levels/Level1.json differs"),
              std::string::npos)
        << r.err;
    // A file the run did not read may change freely.
    fs::copy_file(TROOPLINE_SOURCE_DIR "/data/Resources/Levels/Level1.json", dir + "/data/Resources/Levels/Level1.json",
                  fs::copy_options::overwrite_existing);
    // Level1 was put back first, so this file is the only difference left.
    std::ofstream(dir + "/data/Fonts/LICENSE", std::ios::app) << " ";
    auto ok = Run({"--headless", "--replay", file, "--data-dir", dir + "/data"});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
}

TEST_F(ReplayRun, AWindowedRunWithItsOwnFrameTimesReplaysHeadless) {
    TROOPLINE_SKIP_ON_WEB(kWebHasNoWindow);
    // Under a display when there is one, otherwise SDL's offscreen driver; frame times are the
    // machine's own.
    testing_support::EnvChanges env;
    if (!std::getenv("DISPLAY")) env = {{"SDL_VIDEODRIVER", "offscreen"}};
    // The dummy driver lets the run start on a machine with no sound device.
    env.push_back({"SDL_AUDIODRIVER", "dummy"});
    const std::string file = dir + "/window.trp";
    auto rec = Run({"--autoplay", "--fresh", "--save-dir", dir + "/save", "--seconds", "4", "--mute", "--record", file},
                   env);
    ASSERT_EQ(rec.exitCode, 0) << rec.out << rec.err;
    tools::Replay r = Decode(file);
    std::set<float> steps;
    for (auto& f : r.frames) steps.insert(f.dt);
    // If all the steps were equal, the replay below would say nothing about keeping each frame's
    // own time.
    EXPECT_GT(steps.size(), 1u) << "a window's frames all took the same time";
    auto back = Replay(file);
    EXPECT_EQ(back.exitCode, 0) << back.out << back.err;
    EXPECT_NE(back.out.find("replay matched"), std::string::npos) << back.out;
}

TEST_F(ReplayRun, ReplayCannotBeMixedWithSwitchesThatStartTheRunAnotherWay) {
    for (const char* clash : {"--autoplay", "--fresh", "--debug", "--record"}) {
        std::vector<std::string> args{"--headless", "--replay", dir + "/x.trp", clash};
        // --record takes a path, so it gets one; otherwise the missing value could be reported
        // instead of the clash.
        if (std::string(clash) == "--record") args.push_back(dir + "/y.trp");
        auto r = Run(args);
        // The replay file does not exist either, yet the exit code is 1 and not the 7 of an
        // unreadable file: the switches are judged first.
        EXPECT_EQ(r.exitCode, 1) << clash;
        EXPECT_NE(r.err.find(std::string("cannot be used with ") + clash), std::string::npos) << r.err;
    }
    auto missing = Replay(dir + "/none.trp");
    EXPECT_EQ(missing.exitCode, 7);
    EXPECT_NE(missing.err.find(dir + "/none.trp: cannot be read"), std::string::npos) << missing.err;
}

}  // namespace

namespace {

TEST(ReplayFile, AFolderIsNamedAsAFolderNotAsADamagedReplay) {
    const std::string dir = testing_support::MakeTempDir("troopline-replay-file");
    std::string text, error;
    // The whole message is compared below, so the path must lead it exactly as it was passed in.
    EXPECT_FALSE(tools::ReadReplayFile(dir, text, error));
    EXPECT_EQ(error, dir + ": a folder, not a replay file");
    std::filesystem::remove_all(dir);
}

TEST(ReplayText, EveryKindOfLineReadsBackAsItWasWritten) {
    // Touch and mouse, a pause, a resize, a time step that changes, and a tail after the last frame.
    const std::string text =
        "troopline replay 1\nbuild test\nseed 7\ndebug 1\nautoplay r 3 -1\n"
        "settings {\"CurrentGold\":100,\"CurrentLevel\":2,\"Name\":\"a b\",\"Volume\":0.5}\n"
        "file Resources/Levels/Level1.json 0123456789abcdef\n"
        "W 720 1280 160\nd 0.016666668\nD0 360 250.5\ns 1\nM0 361.25 250.5\nM1t 0.1 1279.9\ns 29\n"
        "h 30 8e2555c721fefbf3\nP 1\nP 0\nW 1080 1920 240.5\nd 0.0171\nU0 361.25 250.5\ns 2\nP 1\n"
        "end 32 the window closed\nfinal 00000000000000ff\nstore {\"CurrentGold\":200}\n";
    tools::Replay r;
    std::string error;
    ASSERT_TRUE(tools::ParseReplay(text, "t.trp", r, error)) << error;
    // The "s" lines add up to the frames: 1 + 29 + 2 = 32, the number the "end" line gives.
    ASSERT_EQ(r.frames.size(), 32u);
    EXPECT_EQ(r.switches.randomSeed, 7u);
    EXPECT_TRUE(r.switches.debug);
    // Events belong to the first frame of the "s" line after them. Both moves stand between "s 1"
    // and "s 29", so they fall on index 1.
    ASSERT_EQ(r.frames[1].events.size(), 2u);
    // The "t" after the pointer number marks a touch; "M0" without it is the mouse.
    EXPECT_TRUE(r.frames[1].events[1].touch);
    EXPECT_EQ(r.frames[1].events[1].pointer, 1);
    // A time step holds until the next "d" line. The second one comes after 30 frames, so index 30
    // is the first to use it.
    EXPECT_FLOAT_EQ(r.frames[30].dt, 0.0171f);
    EXPECT_EQ(r.frames[30].events.size(), 4u);  // two pauses, a resize and a release (a time step is no event)
    // The last "P 1" has no "s" line after it and so no frame to belong to; it is kept apart in
    // the tail.
    EXPECT_EQ(r.tail.size(), 1u);
    EXPECT_EQ(r.hashes.at(30), "8e2555c721fefbf3");
    EXPECT_EQ(r.endNote, "the window closed");
    // Writing must give back the same text to the last character, including the order of events
    // within a frame and the digits of each number.
    EXPECT_EQ(tools::ReplayText(r), text);
}

}  // namespace
