/*
 * Attaches GAInit to an object in a test world and checks what the analytics and social SDKs
 * record, through their counters and through their files of one JSON object per line. Analytics is
 * ready as soon as the component is added, while the social SDK needs frames to finish
 * initialising. Each launch or resume then counts as one activation.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "TestWorld.h"
#include "platform/sdk/Sdk.h"
#include "services/GAInit.h"
#include "services/RegisterServicesTypes.h"

using engine::sdk::Analytics;
using engine::sdk::SocialNetwork;

namespace {

class GAInitTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        RegisterServicesTypes(engine::TypeRegistry::Get());
    }
    // Parsed lines of one of the SDK files in the save folder.
    static std::vector<nlohmann::json> Lines(const std::string& path) {
        std::vector<nlohmann::json> out;
        // A file that cannot be opened yields no lines, so its counts are 0. A malformed line
        // makes parse throw, which fails the test.
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.push_back(nlohmann::json::parse(line));
        return out;
    }
    size_t Count(const std::string& path, const std::string& type) {
        size_t n = 0;
        // The comparison adds 1 or 0, and an object without a "type" is read as having an empty
        // one.
        for (auto& j : Lines(path)) n += j.value("type", "") == type;
        return n;
    }
};

TEST_F(GAInitTest, LaunchSendsStartAndActivates) {
    engine::GameObject::Create("GA")->AddComponent<GAInit>();
    EXPECT_TRUE(Analytics::Instance().IsInitialized());
    StepFrames(2);
    auto events = Lines(Analytics::Instance().filePath());
    // Asserted rather than expected, because the checks below index the first element.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["type"], "design");
    EXPECT_EQ(events[0]["eventId"], "start");
    EXPECT_DOUBLE_EQ(events[0]["value"].get<double>(), 1.0);
    EXPECT_TRUE(SocialNetwork::Instance().IsInitialized());
    EXPECT_EQ(SocialNetwork::Instance().activations(), 1);
    EXPECT_EQ(Count(SocialNetwork::Instance().filePath(), "init"), 1u);
    EXPECT_FALSE(Logged("dropped"));
}

TEST_F(GAInitTest, EveryReturnFromTheBackgroundActivatesAgain) {
    engine::GameObject::Create("GA")->AddComponent<GAInit>();
    StepFrames(2);
    world->SetApplicationPause(true);
    // Going to the background adds nothing; only the return does. The launch plus two returns make
    // the final 3.
    EXPECT_EQ(SocialNetwork::Instance().activations(), 1);
    world->SetApplicationPause(false);
    EXPECT_EQ(SocialNetwork::Instance().activations(), 2);
    world->SetApplicationPause(true);
    world->SetApplicationPause(false);
    StepFrames(1);
    EXPECT_EQ(SocialNetwork::Instance().activations(), 3);
    EXPECT_EQ(Count(SocialNetwork::Instance().filePath(), "activateApp"), 3u);
    EXPECT_EQ(Count(SocialNetwork::Instance().filePath(), "init"), 1u);
    // The start event belongs to the launch and is not sent again on a resume.
    EXPECT_EQ(Analytics::Instance().sentEvents(), 1);
}

TEST_F(GAInitTest, AResumeBeforeInitialisationEndsActivatesOnceItHas) {
    engine::GameObject::Create("GA")->AddComponent<GAInit>();
    world->SetApplicationPause(false);  // the SDK is still initialising
    EXPECT_EQ(SocialNetwork::Instance().activations(), 0);
    StepFrames(2);
    // The early resume is kept rather than lost: one activation for the launch and one for the
    // resume, with a single initialisation serving both.
    EXPECT_EQ(SocialNetwork::Instance().activations(), 2);
    EXPECT_EQ(Count(SocialNetwork::Instance().filePath(), "init"), 1u);
}

}  // namespace
