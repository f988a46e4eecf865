// Level data on the level camera: how hard the big moments hit. The wall's collapse and the boss's
// fall shake the camera, a soldier lost in a fight shakes it less, and the boss's fall also holds
// time back for a moment (a hit-stop). Nothing shakes while the army only walks.
#pragma once

#include "platform/core/Event.h"
#include "platform/core/GameObject.h"

namespace Scripts::TamskGameKit::Utils {

class ImpactFeel : public engine::Component {
public:
    float wallCollapse = 0.35f;   // shake strength, world units at its peak
    float bossFall = 0.5f;
    float soldierLost = 0.1f;
    float shakeSeconds = 0.3f;
    float hitStopSeconds = 0.25f; // real seconds
    float hitStopScale = 0.15f;   // game speed during the hit-stop

    // Asked at a soldier's loss whether a fight is framed now: a listener that frames fights sets
    // the flag (the level camera does). Without a yes nothing shakes.
    engine::Event<void(bool& inFight)> OnAskInFight;

    void Awake() override;

    // From the game's events; each does nothing in a level without an impact feel.
    static void WallCollapsed();
    static void BossFell();
    static void SoldierLost();

    void CheckData(engine::DataReport& r) const;
    static void Reflect(engine::Type<ImpactFeel>& t);

private:
    static ImpactFeel* Current();
    void Shake(float strength);
};

}  // namespace Scripts::TamskGameKit::Utils
