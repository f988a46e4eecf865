// The shipped game, headless: it starts from the shipped data, runs its time and quits cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestWorld.h"
#include "app/RunExe.h"

namespace {

// Starts the game as a separate process twice over one save folder, first plain and then with the
// bot. Each run writes its own log, so an error in one cannot be mistaken for the other's.
TEST(AppHeadlessE2E, ShippedDataRunsTenSecondsWithoutErrors) {
    const std::string dir = testing_support::MakeTempDir("troopline-e2e");
    for (bool autoplay : {false, true}) {
        const std::string log = dir + (autoplay ? "/auto.log" : "/plain.log");
        std::vector<std::string> args = {"--headless", "--seconds", "10", "--fresh", "--save-dir", dir + "/save", "--log", log};
        if (autoplay) args.push_back("--autoplay");
        auto r = testing_support::RunTroopline(args, testing_support::NoDisplay(), dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        // A clean exit does not rule out errors logged along the way, so the log is searched too.
        EXPECT_EQ(text.str().find("[error]"), std::string::npos) << text.str();
    }
    std::filesystem::remove_all(dir);
}

TEST(AppHeadlessE2E, AudioDumpOfABotRunIsTheSameEveryTimeAndNeverClips) {
    const std::string dir = testing_support::MakeTempDir("troopline-dump");
    std::string first;
    for (int run = 0; run < 2; ++run) {
        const std::string wav = dir + "/mix" + std::to_string(run) + ".wav";
        auto r = testing_support::RunTroopline({"--headless", "--autoplay", "--seconds", "9", "--fresh", "--save-dir",
                                                dir + "/save" + std::to_string(run), "--audio-dump", wav},
                                               testing_support::NoDisplay(), dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string bytes = testing_support::ReadAll(wav);
        // 9 s of 16-bit stereo at 22.05 kHz after the 44-byte header.
        ASSERT_EQ(bytes.size(), 44u + 9u * 22050u * 4u);
        if (run == 0) {
            first = bytes;
            int peak = 0;
            for (size_t i = 44; i + 1 < bytes.size(); i += 2)
                peak = std::max(peak, std::abs((int)(int16_t)((uint8_t)bytes[i] | (uint8_t)bytes[i + 1] << 8)));
            EXPECT_GT(peak, 3000);   // the start, recruits and merges of the first seconds are heard
            EXPECT_LT(peak, 32767);  // and never reach full scale
        } else {
            EXPECT_TRUE(bytes == first) << "the second run's dump differs";
        }
    }
    // A dump that cannot be written fails the run with the file's name.
    auto r = testing_support::RunTroopline({"--headless", "--frames", "5", "--fresh", "--save-dir", dir + "/save",
                                            "--audio-dump", dir + "/no/such/dir/x.wav"},
                                           testing_support::NoDisplay(), dir);
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_NE(r.err.find("x.wav"), std::string::npos) << r.err;
    std::filesystem::remove_all(dir);
}

}  // namespace
