// A pen button for the puzzle panel: it switches a draw area over the board on and off, so the
// player can sketch a plan on the board; while the pen is on, presses draw instead of rolling.
#pragma once

#include "platform/core/World.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Graphic.h"

namespace Scripts::TamskGameKit::UI::Utils {

class DrawPen : public engine::Component {
public:
    engine::Ref<engine::GameObject> area;
    engine::Ref<engine::LineRenderer> sketch;
    engine::Ref<engine::Text> label;

    // A new level starts with the pen off and a clean board.
    void OnEnable() override;
    void Toggle();
    bool isOn() const;

    static void Reflect(engine::Type<DrawPen>& t);
};

}  // namespace Scripts::TamskGameKit::UI::Utils
