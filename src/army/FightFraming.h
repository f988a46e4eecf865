// The level camera's own framing group for fights: while the army fights, it holds the soldiers
// and the enemies they fight, so the camera keeps both in view; between fights it is empty.
#pragma once

#include "platform/core/World.h"
#include "platform/framing/FramingGroup.h"

class FightFraming : public engine::Component {
public:
    engine::Ref<engine::FramingGroup> group;  // on this object when not set
    float enemyWeight = 1.0f;
    float enemyRadius = 1.5f;
    // Enemies count once they stand this close to the army (level data lists a fight's enemies
    // from the start; framing them from afar would shrink the army to a dot for the whole run).
    float fightDistance = 16.0f;

    void Awake() override;
    void Update() override;
    // Whether the army has a live enemy within `fightDistance` now.
    bool FightOn() const;

    static void Reflect(engine::Type<FightFraming>& t);
};
