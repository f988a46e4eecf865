// A UI slot that shows a 3-D model through the kit's model cameras (UIModelFactory).
#pragma once

#include "platform/core/World.h"
#include "platform/data/Template.h"

namespace Scripts::TamskGameKit::UI::Utils {

// Fills its rect with a model image of `model`, made the first time the slot is shown.
class ModelImageSlot : public engine::Component {
public:
    engine::Prefab model;
    engine::Ref<engine::GameObject> image;

    void OnEnable() override;

    static void Reflect(engine::Type<ModelImageSlot>& t);
};

}  // namespace Scripts::TamskGameKit::UI::Utils
