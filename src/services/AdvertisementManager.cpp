/*
 * Runs rewarded video requests from the call to the settled reward. Each request queues its
 * arguments; in simulated mode a countdown coroutine then waits and settles the key, while
 * otherwise RewardedVideoCallBack does the settling. The countdown list is shared state: removing
 * an entry is how a cancel reaches the sleeping coroutine.
 */
#include "services/AdvertisementManager.h"

#include <algorithm>
#include <cmath>

#include "kit/LoggerSTD/MyLogger.h"
#include "kit/Tools/KitText.h"
#include "platform/core/World.h"

namespace Scripts::TamskGameKit::Manager {

using LoggerSTD::MyLogger;

AdvertisementManager& AdvertisementManager::Instance() {
    return engine::World::Current()->Service<AdvertisementManager>();
}

void AdvertisementManager::ShowRewardedVideo(const std::string& key) { ShowRewardedVideo(key, std::nullopt); }

void AdvertisementManager::ShowRewardedVideo(const std::string& key, std::optional<std::vector<std::string>> args) {
    argStack.push(std::move(args));
    if (isDebugAdv) SimulatedRewardedVideo(key);
}

// With a delay of zero or less the reward settles inside this call, so handlers run before
// ShowRewardedVideo returns.
void AdvertisementManager::SimulatedRewardedVideo(const std::string& key) {
    if (defaultAdvDelay <= 0) {
        SolveRewardedVideoCallBack(key);
        return;
    }
    TaskCounter(defaultAdvDelay, key);
}

// `key` is taken by value because the coroutine outlives the caller's string.
engine::Task AdvertisementManager::TaskCounter(float time, std::string key) {
    // Whole milliseconds, rounded up, so 2.5 s counts 2.5, 1.5, 0.5. The product stays a float: widened
    // first, 0.3f is 0.30000001 and would count 301 ms.
    long long remaining = (long long)std::ceil(time * 1000.0f);
    // Each wait ends a whole step after the previous one was due, not after it resumed, so frame
    // granularity does not add up over the countdown.
    double due = engine::World::Current()->unscaledTime();
    const long long id = nextCountdown_++;
    // Listed before the first wait, so that CancelRewardedVideo and SecondsLeft can find it at
    // once.
    countdowns_.push_back({id, key, due + (double)remaining / 1000.0});
    while (remaining > 0) {
        MyLogger::Log("TestAdvertisement Simulator " + Tools::FloatToText((float)remaining / 1000.0f));
        long long step;
        if (remaining < 1000) {
            step = remaining;
            remaining = 0;
        } else {
            remaining -= 1000;
            step = 1000;
        }
        due += (double)step / 1000.0;
        // Started at 10.0 the first step is due at 11.0; if it resumes at 11.02, the next wait is
        // 0.98 s, still ending at 12.0.
        co_await engine::Delay(due - engine::World::Current()->unscaledTime());
        // A cancel has already removed the entry and popped an argument, so settling here would
        // pop a second one.
        if (!Running(id)) co_return;
    }
    // Removed before settling, so handlers no longer see this countdown as running and may request
    // the same key again.
    std::erase_if(countdowns_, [id](const Countdown& c) { return c.id == id; });
    SolveRewardedVideoCallBack(key);
}

// Matches by id, since several countdowns may share one key.
bool AdvertisementManager::Running(long long id) const {
    for (const Countdown& c : countdowns_)
        if (c.id == id) return true;
    return false;
}

bool AdvertisementManager::CancelRewardedVideo(const std::string& key) {
    const size_t before = countdowns_.size();
    std::erase_if(countdowns_, [&key](const Countdown& c) { return c.key == key; });
    const size_t cancelled = before - countdowns_.size();
    // The arguments are handed out in request order, one per request that ends.
    for (size_t i = 0; i < cancelled && !argStack.empty(); ++i) argStack.pop();
    if (cancelled) MyLogger::Log("TestAdvertisement cancelled " + key);
    return cancelled > 0;
}

// Searches from the newest entry back. The clamp covers a countdown that is due but has not
// resumed yet.
double AdvertisementManager::SecondsLeft(const std::string& key) const {
    for (auto c = countdowns_.rbegin(); c != countdowns_.rend(); ++c)
        if (c->key == key) return std::max(0.0, c->endsAt - engine::World::Current()->unscaledTime());
    return -1.0;
}

void AdvertisementManager::RewardedVideoCallBack(const std::string& key) { SolveRewardedVideoCallBack(key); }

// The argument is popped before the event is raised, so handlers find the next request's arguments
// at the front.
void AdvertisementManager::SolveRewardedVideoCallBack(const std::string& key) {
    if (!argStack.empty()) argStack.pop();
    if (key == test_key) MyLogger::Log("Pass Advertisement Testing");
    OnRewardedVideoSettled.Invoke(key);
}

}  // namespace Scripts::TamskGameKit::Manager
