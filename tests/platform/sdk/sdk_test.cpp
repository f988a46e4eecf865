/*
 * Drives the Analytics and SocialNetwork singletons and the JSON lines file through a simulated
 * world, then reads back what they wrote to disk and logged. Events go in through the singletons,
 * frames are advanced by the fixture where order in time matters, and the resulting file is parsed
 * line by line. Both singletons expect Initialize before anything is sent; the tests also cover
 * what happens when that order is broken, when it is called twice and when the target cannot be
 * written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "TestWorld.h"
#include "platform/sdk/Sdk.h"

using namespace engine;
using engine::sdk::Analytics;
using engine::sdk::SocialNetwork;

namespace {

// A missing file gives an empty list, while a line that is not valid JSON makes parse throw and
// fails the test.
std::vector<nlohmann::json> ReadLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
}

class SdkTest : public testing_support::TestWorld {};

TEST_F(SdkTest, AnalyticsFileHoldsOneLinePerDesignEvent) {
    Analytics& a = Analytics::Instance();
    // The path is known before Initialize.
    EXPECT_EQ(a.filePath(), saveDir + "/analytics.jsonl");
    a.Initialize();
    EXPECT_TRUE(a.IsInitialized());
    // "start" appears twice because repeats must stay separate lines; the negative value must
    // survive too.
    const std::pair<const char*, float> events[] = {{"start", 1.0f}, {"level:2", 0.5f}, {"start", 1.0f}, {"gold", -3.0f}};
    for (auto& [name, value] : events) {
        a.SendDesignEvent(name, value);
        // One frame between events gives them different frame numbers, which the strict comparison
        // below needs.
        StepFrames(1);
    }
    auto lines = ReadLines(a.filePath());
    ASSERT_EQ(lines.size(), std::size(events));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]["type"], "design");
        EXPECT_EQ(lines[i]["eventId"], events[i].first);
        EXPECT_FLOAT_EQ(lines[i]["value"].get<float>(), events[i].second);
        if (i) {
            EXPECT_GT(lines[i]["frame"].get<int>(), lines[i - 1]["frame"].get<int>());
        }
    }
    EXPECT_EQ(LoggedCount("Analytics: design event"), std::size(events));
}

TEST_F(SdkTest, AnalyticsDropsWhatCannotBeSent) {
    Analytics& a = Analytics::Instance();
    a.SendDesignEvent("early", 1.0f);
    EXPECT_TRUE(LoggedAt(LogType::Warning, "\"early\" sent before Initialize"));
    a.Initialize();
    // An empty id and a value that is not a number are both refused, even after Initialize.
    a.SendDesignEvent("", 1.0f);
    a.SendDesignEvent("nan", std::nanf(""));
    EXPECT_EQ(a.sentEvents(), 0);
    // The file appears only once there is something to write, so the early event was not kept for
    // later either.
    EXPECT_FALSE(std::filesystem::exists(a.filePath()));
    a.Initialize();
    EXPECT_TRUE(LoggedAt(LogType::Warning, "Initialize called again"));
}

TEST_F(SdkTest, AnalyticsReportsAnUnwritableFileOnce) {
    std::string blocker = saveDir + "/file";
    // The temporary stream closes at the end of this statement, so the file exists before the
    // world is pointed at it.
    std::ofstream(blocker) << "x";
    world->set_saveFolder(blocker);  // a file, not a folder
    Analytics& a = Analytics::Instance();
    a.Initialize();
    a.SendDesignEvent("start", 1.0f);
    a.SendDesignEvent("start", 1.0f);
    // Two events fail to be written, but the message comes once.
    EXPECT_EQ(LoggedCount("cannot be written"), 1u);
    EXPECT_EQ(a.sentEvents(), 2);  // still logged
}

TEST_F(SdkTest, JsonLinesFileKeepsItsNewestWholeLinesPastItsLimit) {
    // The limit is in bytes. With its newline a line takes 8 bytes up to n = 9 and 9 after that:
    // twelve lines make 98, and the thirteenth would make 107, so old lines must go from there on.
    engine::sdk::JsonLinesFile file(*world, "events.jsonl", 100);
    std::vector<std::string> written;
    for (int i = 0; i < 40; ++i) {
        written.push_back("{\"n\":" + std::to_string(i) + "}");
        ASSERT_TRUE(file.Append(written.back()));
        // Checked after each append, so the file may not exceed the limit even for a moment
        // between two calls.
        ASSERT_LE(std::filesystem::file_size(file.path()), 100u) << "after line " << i;
    }
    std::ifstream in(file.path());
    std::vector<std::string> kept;
    for (std::string line; std::getline(in, line);) kept.push_back(line);
    // The newest lines, in order, none cut: the tail of what was written.
    ASSERT_GE(kept.size(), 3u);
    // Compares with the last kept.size() lines written, so a gap, a cut line or a wrong order
    // fails.
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), written.end() - (long)kept.size()));
    EXPECT_FALSE(std::filesystem::exists(file.path() + ".tmp"));
}

TEST_F(SdkTest, SocialNetworkInitialisesInTheFrameLoopThenActivates) {
    SocialNetwork& s = SocialNetwork::Instance();
    EXPECT_FALSE(s.IsInitialized());
    int calls = 0;
    // Sending from inside the callback works only if the network already counts as initialised
    // when callbacks run.
    s.Initialize([&] {
        ++calls;
        s.SendAppActivation();
    });
    s.Initialize([&] { ++calls; });  // while under way: only the callback is added
    EXPECT_FALSE(s.IsInitialized());
    EXPECT_EQ(calls, 0);
    StepFrames(2);
    EXPECT_TRUE(s.IsInitialized());
    EXPECT_EQ(calls, 2);
    s.SendAppActivation();
    auto lines = ReadLines(s.filePath());
    // One init line despite two Initialize calls, then the activation from the callback and the
    // one sent directly.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["type"], "init");
    EXPECT_EQ(lines[1]["type"], "activateApp");
    EXPECT_EQ(lines[2]["type"], "activateApp");
    EXPECT_EQ(s.activations(), 2);
}

TEST_F(SdkTest, SocialNetworkActivationBeforeInitIsDropped) {
    SocialNetwork& s = SocialNetwork::Instance();
    s.SendAppActivation();
    EXPECT_EQ(s.activations(), 0);
    EXPECT_TRUE(LoggedAt(LogType::Warning, "SendAppActivation before initialisation"));
}

}  // namespace
