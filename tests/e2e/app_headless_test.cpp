// The shipped game, headless: it starts from the shipped data, runs its time and quits cleanly.
#include <gtest/gtest.h>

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

}  // namespace
