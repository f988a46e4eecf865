// The root of an effect object: plays, pauses and stops all its particle systems together, and in
// "shake" mode drives its lights up and down while it plays, fading them out when that ends.
#pragma once

#include <vector>

#include "platform/core/World.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/tween/Tween.h"

namespace Scripts::TamskGameKit::Utils {

struct LightShackConfig {
    bool Enabled = false;
    bool isSmoothStart = false;
    float min = 0.0f;
    float max = 0.0f;
    float duration = 0.0f;
    int repeat = 0;

    static void Reflect(engine::Type<LightShackConfig>& t);
};

class CFXRoot : public engine::Component {
public:
    enum class LightType { None = 0, Shack = 1, Enhance = 2, Decrease = 3 };

    LightType lgtType = LightType::None;
    LightShackConfig lightShackConfig;
    std::vector<engine::Ref<engine::Light>> lightList;
    std::vector<engine::Ref<engine::ParticleSystem>> psList;
    engine::Sequence lightSeq;

    void Awake() override;

    void PlayParticleSystem();
    void PauseParticleSystem();
    void StopParticleSystem();
    // The shake sequence, made on first request; none unless the mode is Shack and there are lights.
    engine::Sequence LightSequence();

    static void Reflect(engine::Type<CFXRoot>& t);

private:
    void LightsOut();
};

}  // namespace Scripts::TamskGameKit::Utils
