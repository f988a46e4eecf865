// A number floating above a group of units: follows its target, rises with the army, counts, fades.
#pragma once

#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

class LevelHUD : public engine::Component {
public:
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Transform> moveTaget;
    engine::Ref<engine::Transform> playerImage;
    engine::Ref<engine::CanvasGroup> cg;
    float orginY = 0.0f;
    bool isNeedMoveByChildCount = false;
    bool isStaticObj = false;
    static inline float fadeoutDuration = 0.5f;

    void Start() override;
    void Update() override;

    void UpdateLevelText(float start, float end);
    void Fadeout();
    // Shown again after a fade-out (a total that rises above zero again is seen).
    void ShowAgain();

    static void Reflect(engine::Type<LevelHUD>& t);
};
