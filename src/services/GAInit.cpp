/*
 * Initialises analytics, then the social network, when the component wakes, and reports an app
 * activation then and on each return from pause.
 */
#include "services/GAInit.h"

#include "platform/sdk/Sdk.h"

void GAInit::Awake() {
    engine::sdk::Analytics::Instance().Initialize();
    ActivateSocialNetwork();
}

void GAInit::Start() { engine::sdk::Analytics::Instance().SendDesignEvent("start", 1.0f); }

void GAInit::OnApplicationPause(bool pauseStatus) {
    if (!pauseStatus) ActivateSocialNetwork();
}

void GAInit::ActivateSocialNetwork() {
    auto& social = engine::sdk::SocialNetwork::Instance();
    if (social.IsInitialized()) {
        social.SendAppActivation();
        return;
    }
    // The activation is sent from the callback because the network is not initialised before that.
    social.Initialize([] { engine::sdk::SocialNetwork::Instance().SendAppActivation(); });
}

void GAInit::Reflect(engine::Type<GAInit>& t) { t.base<engine::Component>(); }
