// Rewarded videos by reward key; in simulated mode a countdown stands in for the video.
#pragma once

#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Routine.h"

namespace Scripts::TamskGameKit::Manager {

using RewardedVideoEventHandler = engine::Event<void(const std::string&)>;

class AdvertisementManager {
public:
    static AdvertisementManager& Instance();

    static inline const std::string test_key = "Test";
    static inline const std::string skip_level_key = "Skip_Level";
    static inline const std::string mat_process_key = "Material_Progression";
    static inline const std::string upgrade_power_key = "Upgrade_Ultimate";
    static inline const std::string upgrade_gold_key = "Upgrade_Coin";
    static inline const std::string unlock_mat_key = "Unlock_Material";
    static inline const std::string offline_key = "Welcome_Back";
    static inline const std::string claim_mat_key = "Claim_Material";
    static inline const std::string reward_skill_key = "Reward_Ability";
    static inline const std::string bonus_level_key = "Bonus_Level";

    bool isDebugAdv = true;
    // Arguments of the requested videos, oldest first (none for a request without arguments).
    std::queue<std::optional<std::vector<std::string>>> argStack;

    void ShowRewardedVideo(const std::string& key);
    void ShowRewardedVideo(const std::string& key, std::optional<std::vector<std::string>> args);
    void SimulatedRewardedVideo(const std::string& key);
    // Logs the seconds left once a second on unscaled timer delays, then settles `key`. Returns at its
    // first wait; the rest runs on the main thread in the frame loop.
    engine::Task TaskCounter(float time, std::string key);
    void RewardedVideoCallBack(const std::string& key);
    void SolveRewardedVideoCallBack(const std::string& key);

    // Raised with the key of every settled reward, after the kit's own handling of it: game code
    // grants the rewards of its own keys here.
    RewardedVideoEventHandler OnRewardedVideoSettled;
    // Ends the running countdowns of `key` without settling them (a player leaving the video);
    // each gives back its queued arguments. False when none was running.
    bool CancelRewardedVideo(const std::string& key);
    // Seconds left of the latest running countdown of `key`, or -1 when none runs.
    double SecondsLeft(const std::string& key) const;

    float defaultAdvDelayValue() const { return defaultAdvDelay; }
    // For tools and tests that shorten the simulated video.
    void set_defaultAdvDelay(float seconds) { defaultAdvDelay = seconds; }

private:
    float defaultAdvDelay = 5.0f;
    // The countdowns under way, oldest first: a cancelled one is dropped here at once and ends
    // at its next wake without settling.
    struct Countdown {
        long long id;
        std::string key;
        double endsAt;  // unscaled time
    };
    std::vector<Countdown> countdowns_;
    long long nextCountdown_ = 0;
    bool Running(long long id) const;
};

}  // namespace Scripts::TamskGameKit::Manager
