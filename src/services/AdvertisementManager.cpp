#include "services/AdvertisementManager.h"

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

void AdvertisementManager::SimulatedRewardedVideo(const std::string& key) {
    if (defaultAdvDelay <= 0) {
        SolveRewardedVideoCallBack(key);
        return;
    }
    TaskCounter(defaultAdvDelay, key);
}

engine::Task AdvertisementManager::TaskCounter(float time, std::string key) {
    // Whole milliseconds, rounded up, so 2.5 s counts 2.5, 1.5, 0.5. The product stays a float: widened
    // first, 0.3f is 0.30000001 and would count 301 ms.
    long long remaining = (long long)std::ceil(time * 1000.0f);
    // Each wait ends a whole step after the previous one was due, not after it resumed, so frame
    // granularity does not add up over the countdown.
    double due = engine::World::Current()->unscaledTime();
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
        co_await engine::Delay(due - engine::World::Current()->unscaledTime());
    }
    SolveRewardedVideoCallBack(key);
}

void AdvertisementManager::RewardedVideoCallBack(const std::string& key) { SolveRewardedVideoCallBack(key); }

void AdvertisementManager::SolveRewardedVideoCallBack(const std::string& key) {
    if (!argStack.empty()) argStack.pop();
    if (key == test_key) MyLogger::Log("Pass Advertisement Testing");
}

}  // namespace Scripts::TamskGameKit::Manager
