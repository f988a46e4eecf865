// Level data on the boss: how it looks at each strength, so a stronger boss reads as one at a glance.
#pragma once

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/data/DataCheck.h"
#include "platform/math/Math.h"
#include "platform/render/Renderer.h"

namespace Scripts::TamskGameKit::Tools {

// From `minHp` hit points up: the body's size (times its authored scale), its colour and the
// crown's size (times its authored scale).
struct BossTier {
    int minHp = 0;
    float size = 1.0f;
    engine::Color color = engine::Color::white();
    float crown = 1.0f;
    static void Reflect(engine::Type<BossTier>& t);
};

class BossLook : public engine::Component {
public:
    // In rising `minHp`; the last one the boss's hit points reach is used.
    std::vector<BossTier> tiers;
    engine::Ref<engine::Transform> body;
    engine::Ref<engine::Transform> crown;
    // Tinted with the tier's colour (their own material copies: other bosses keep theirs).
    std::vector<engine::Ref<engine::Renderer>> tinted;

    void Start() override;
    // The tier for `hp` hit points, or null when none is reached.
    const BossTier* TierFor(int hp) const;
    void CheckData(engine::DataReport& r) const;

    static void Reflect(engine::Type<BossLook>& t);

private:
    bool applied_ = false;
};

}  // namespace Scripts::TamskGameKit::Tools
