/*
 * Runs rewarded-video requests through AdvertisementManager in a stepped test world and reads the
 * outcome from the log, argStack and the settled event. A request queues its arguments on argStack
 * and, with simulation on, logs the seconds left; stepping frames advances the countdown until it
 * settles and its entry leaves the queue. The manager is a single shared instance, so a test sets
 * the delay before the request that is to use it. The tests also cover a stopped time scale,
 * overlapping and cancelled countdowns, and a world replaced midway.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestWorld.h"
#include "services/AdvertisementManager.h"

using Scripts::TamskGameKit::Manager::AdvertisementManager;

namespace {

class AdvertisementManagerTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        engine::Debug::isDebugBuild = true;  // the countdown lines are diagnostics
    }
    static AdvertisementManager& ads() { return AdvertisementManager::Instance(); }
    // Countdown lines logged so far, in order.
    std::vector<std::string> Countdown() const {
        std::vector<std::string> out;
        // The trailing space is part of the tag, so cutting it off leaves the bare number:
        // "TestAdvertisement Simulator 2.5" becomes "2.5".
        const std::string tag = "TestAdvertisement Simulator ";
        for (auto& l : log->lines)
            if (l.message.rfind(tag, 0) == 0) out.push_back(l.message.substr(tag.size()));
        return out;
    }
    // Unscaled seconds at which `text` was first logged, stepping 60 Hz frames for at most `limit` s.
    double SecondsUntil(const std::string& text, double limit) {
        // If the text is already logged the loop never runs and the result is 0, so a test that
        // calls this repeatedly clears the log first. On a timeout the result is about `limit`,
        // not an error value.
        const double start = world->unscaledTime();
        while (!Logged(text) && world->unscaledTime() - start < limit) world->Step(1.0f / 60.0f);
        return world->unscaledTime() - start;
    }
};

struct CountdownCase {
    float delay;
    std::vector<std::string> lines;
};

TEST_F(AdvertisementManagerTest, CountdownLogsSecondsLeftAndSettlesAtTheEnd) {
    // The lines count down from the delay in whole seconds while something is left: 2.3 gives 2.3,
    // 1.3 and 0.3, and 5 stops at 1 with no line for 0.
    const CountdownCase cases[] = {
        {5.0f, {"5", "4", "3", "2", "1"}},
        {2.5f, {"2.5", "1.5", "0.5"}},
        {0.25f, {"0.25"}},
        {0.3f, {"0.3"}},
        {2.3f, {"2.3", "1.3", "0.3"}},
        {1.0f, {"1"}},
    };
    for (const auto& c : cases) {
        log->Clear();
        ads().set_defaultAdvDelay(c.delay);
        ads().ShowRewardedVideo(AdvertisementManager::test_key);
        // The first line is written inside the request; the rest come from the frame loop.
        EXPECT_EQ(Countdown(), std::vector<std::string>{c.lines.front()}) << c.delay;
        // The limit is one second past the delay, so a countdown that never settles fails the next
        // check instead of looping forever.
        double settled = SecondsUntil("Pass Advertisement Testing", c.delay + 1.0);
        // Settling can only be seen at a frame boundary, so it may come up to one 60 Hz frame
        // late: for 2.5 s, up to about 2.517 s.
        EXPECT_NEAR(settled, c.delay, 1.0 / 60.0 + 1e-6) << c.delay;
        EXPECT_EQ(Countdown(), c.lines) << c.delay;
    }
    EXPECT_TRUE(ads().argStack.empty());
}

TEST_F(AdvertisementManagerTest, LinesComeOneSecondApart) {
    // No delay is set here, so the manager's own default applies; the steps below bracket it
    // between 4.97 and 5.01 s.
    ads().ShowRewardedVideo(AdvertisementManager::test_key);
    StepSeconds(0.99);
    EXPECT_EQ(Countdown().size(), 1u);
    StepSeconds(0.02);
    EXPECT_EQ(Countdown().size(), 2u);
    StepSeconds(2.98);  // 3.99 s
    EXPECT_EQ(Countdown().size(), 4u);
    StepSeconds(0.98);  // 4.97 s
    EXPECT_EQ(Countdown().size(), 5u);
    EXPECT_FALSE(Logged("Pass Advertisement Testing"));
    StepSeconds(0.04);
    EXPECT_TRUE(Logged("Pass Advertisement Testing"));
}

TEST_F(AdvertisementManagerTest, ShortVideoSettlesOnItsOwnDelay) {
    ads().set_defaultAdvDelay(0.3f);
    ads().ShowRewardedVideo(AdvertisementManager::test_key);
    // The half-millisecond frame puts the two checks at 0.2995 and 0.3005 s, either side of 0.3,
    // so rounding in the summed frame times cannot decide the result.
    StepFrames(299, 0.001f);
    StepFrames(1, 0.0005f);  // 0.2995 s
    EXPECT_FALSE(Logged("Pass Advertisement Testing"));
    StepFrames(1, 0.001f);  // 0.3005 s: a 301 ms count would still be waiting
    EXPECT_TRUE(Logged("Pass Advertisement Testing"));
}

TEST_F(AdvertisementManagerTest, CountdownIgnoresTheTimeScale) {
    // With a scale of 0 the scaled time stands still, so a countdown that used it would never get
    // through its 2 s.
    world->timeScale = 0.0f;
    ads().set_defaultAdvDelay(2.0f);
    ads().ShowRewardedVideo(AdvertisementManager::test_key);
    StepSeconds(2.05);
    EXPECT_TRUE(Logged("Pass Advertisement Testing"));
}

TEST_F(AdvertisementManagerTest, OtherKeysOnlyCountDown) {
    ads().set_defaultAdvDelay(2.0f);
    ads().ShowRewardedVideo(AdvertisementManager::skip_level_key, std::vector<std::string>{"1"});
    // One second more than the delay: the countdown has ended and given back its entry, yet this
    // key logs no pass line.
    StepSeconds(3.0);
    EXPECT_EQ(Countdown(), (std::vector<std::string>{"2", "1"}));
    EXPECT_FALSE(Logged("Pass Advertisement Testing"));
    EXPECT_TRUE(ads().argStack.empty());
}

TEST_F(AdvertisementManagerTest, NoDelaySettlesWithinTheRequest) {
    ads().set_defaultAdvDelay(0.0f);
    // No frame is stepped in this test, so everything checked below must have happened inside the
    // call itself.
    ads().ShowRewardedVideo(AdvertisementManager::test_key);
    EXPECT_TRUE(Logged("Pass Advertisement Testing"));
    EXPECT_TRUE(Countdown().empty());
    EXPECT_TRUE(ads().argStack.empty());
}

TEST_F(AdvertisementManagerTest, SeveralCountdownsRunAtOnce) {
    ads().set_defaultAdvDelay(2.0f);
    ads().ShowRewardedVideo(AdvertisementManager::test_key, std::vector<std::string>{"first"});
    StepSeconds(0.5);
    ads().ShowRewardedVideo(AdvertisementManager::test_key, std::vector<std::string>{"second"});
    // Both requests are still waiting at 0.5 s, with the older one in front. Equal delays settle
    // in request order, so taking the front entry hands each countdown its own arguments.
    ASSERT_EQ(ads().argStack.size(), 2u);
    EXPECT_EQ(ads().argStack.front(), (std::vector<std::string>{"first"}));
    StepSeconds(1.55);  // 2.05 s: the first has settled and taken the oldest entry
    EXPECT_EQ(LoggedCount("Pass Advertisement Testing"), 1u);
    ASSERT_EQ(ads().argStack.size(), 1u);
    EXPECT_EQ(ads().argStack.front(), (std::vector<std::string>{"second"}));
    StepSeconds(0.5);
    EXPECT_EQ(LoggedCount("Pass Advertisement Testing"), 2u);
    EXPECT_TRUE(ads().argStack.empty());
    // The two countdowns interleave: "2" at 0 s and at 0.5 s, then "1" at 1 s and at 1.5 s.
    EXPECT_EQ(Countdown(), (std::vector<std::string>{"2", "2", "1", "1"}));
}

TEST_F(AdvertisementManagerTest, OutsideSimulationTheServiceReportsBack) {
    ads().isDebugAdv = false;
    ads().ShowRewardedVideo(AdvertisementManager::test_key);
    // Longer than the default countdown, so a simulated request would have settled by now; this
    // one just waits in the queue for the callback.
    StepSeconds(6.0);
    EXPECT_FALSE(Logged("Pass Advertisement Testing"));
    EXPECT_EQ(ads().argStack.size(), 1u);
    ads().RewardedVideoCallBack(AdvertisementManager::test_key);
    EXPECT_TRUE(Logged("Pass Advertisement Testing"));
    EXPECT_TRUE(ads().argStack.empty());
    // The key is "Test" with a capital, so "test" matches nothing and the pass count stays at 1.
    ads().SolveRewardedVideoCallBack("test");  // exact comparison; an empty queue is fine
    EXPECT_EQ(LoggedCount("Pass Advertisement Testing"), 1u);
}

TEST_F(AdvertisementManagerTest, SettledRewardsAreToldByKeyAndACancelledCountdownNeverSettles) {
    std::vector<std::string> settled;
    ads().OnRewardedVideoSettled.Add([&settled](const std::string& key) { settled.push_back(key); });
    ads().set_defaultAdvDelay(3.0f);
    // -1 is the answer for a key with no countdown running, both before a request and after a
    // cancel.
    EXPECT_EQ(ads().SecondsLeft("Bonus"), -1.0);
    ads().ShowRewardedVideo("Bonus", std::vector<std::string>{"a"});
    ads().ShowRewardedVideo(AdvertisementManager::test_key);
    EXPECT_NEAR(ads().SecondsLeft("Bonus"), 3.0, 1e-6);
    StepSeconds(1.2);
    EXPECT_NEAR(ads().SecondsLeft("Bonus"), 1.8, 1.0 / 60.0 + 1e-6);

    EXPECT_TRUE(ads().CancelRewardedVideo("Bonus"));
    EXPECT_FALSE(ads().CancelRewardedVideo("Bonus")) << "nothing left to cancel";
    EXPECT_EQ(ads().SecondsLeft("Bonus"), -1.0);
    EXPECT_EQ(ads().argStack.size(), 1u) << "the cancelled request gave back its entry";
    EXPECT_TRUE(Logged("TestAdvertisement cancelled Bonus"));
    // This reaches 3.7 s, past the 3 s delay, so the cancelled countdown would have settled too if
    // it were still running.
    StepSeconds(2.5);
    EXPECT_EQ(settled, std::vector<std::string>{"Test"}) << "only the countdown left running settled";
    // Both log "3" at once and "2" after 1 s; the cancel comes at 1.2 s, so only the other one
    // logs "1" at 2 s.
    EXPECT_EQ(Countdown(), (std::vector<std::string>{"3", "3", "2", "2", "1"}))
        << "the cancelled one logs nothing after the cancel";
    EXPECT_TRUE(ads().argStack.empty());

    // A new request of the same key counts down afresh and settles.
    ads().ShowRewardedVideo("Bonus");
    StepSeconds(3.05);
    EXPECT_EQ(settled, (std::vector<std::string>{"Test", "Bonus"}));
}

TEST_F(AdvertisementManagerTest, TheWorldMayEndMidCountdown) {
    ads().ShowRewardedVideo(AdvertisementManager::test_key);
    StepSeconds(1.5);
    // The old world must be gone before the next is built. Assigning alone would construct the
    // second world while the first, with its pending countdown, still existed.
    world.reset();
    world = std::make_unique<engine::World>();
    EXPECT_FALSE(Logged("Pass Advertisement Testing"));
}

// Several texts cannot be derived from the constant's name, such as "Welcome_Back" for
// offline_key, so each is pinned here. No world is needed to read them.
TEST(AdvertisementKeys, FixedTexts) {
    EXPECT_EQ(AdvertisementManager::test_key, "Test");
    EXPECT_EQ(AdvertisementManager::skip_level_key, "Skip_Level");
    EXPECT_EQ(AdvertisementManager::mat_process_key, "Material_Progression");
    EXPECT_EQ(AdvertisementManager::upgrade_power_key, "Upgrade_Ultimate");
    EXPECT_EQ(AdvertisementManager::upgrade_gold_key, "Upgrade_Coin");
    EXPECT_EQ(AdvertisementManager::unlock_mat_key, "Unlock_Material");
    EXPECT_EQ(AdvertisementManager::offline_key, "Welcome_Back");
    EXPECT_EQ(AdvertisementManager::claim_mat_key, "Claim_Material");
    EXPECT_EQ(AdvertisementManager::reward_skill_key, "Reward_Ability");
    EXPECT_EQ(AdvertisementManager::bonus_level_key, "Bonus_Level");
}

}  // namespace
