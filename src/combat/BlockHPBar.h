// The wall's block-segmented health bar on the game panel.
#pragma once

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace Scripts::TamskGameKit::Tools {

class HealthObject;

class BlockHPBar : public engine::Component {
public:
    std::vector<engine::Ref<engine::Image>> blockList;
    engine::Ref<engine::Text> text;
    engine::Ref<engine::CanvasGroup> canvasGrp;

    void Awake() override;

    // Shows the bar for `obj` and follows its hits until it dies.
    void BindInit(HealthObject* obj);
    // Redraws from `obj`'s hit points; `damage` is not used.
    void UpdateUI(HealthObject* obj, int damage);
    void ShowBlockHPBar();
    void HideBlockHPBar();

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<BlockHPBar>& t);
};

}  // namespace Scripts::TamskGameKit::Tools
