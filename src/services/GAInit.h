// Start-scene component: starts analytics and the social network, reports "start" and app activations.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"

class GAInit : public engine::Component {
public:
    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool pauseStatus) override;

    static void Reflect(engine::Type<GAInit>& t);

private:
    static void ActivateSocialNetwork();
};
