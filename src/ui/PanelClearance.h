// A plate floating in the world (the boss's "BOSS", the total over an enemy squad) that gives way
// to what the game panel shows (the level's name and hint, the bars): the far end of the road lies
// under them on the screen, so a plate seen there would run under them.
#pragma once

#include <vector>

#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace Scripts::TamskGameKit::UI::Utils {

class PanelClearance : public engine::Component {
public:
    // The plate's face, faded here; a group of its own, so the plate's fade-out at a death stays
    // as it is.
    engine::Ref<engine::CanvasGroup> face;
    // The rectangle that must stay clear of the panel (default: this object's).
    engine::Ref<engine::RectTransform> plate;
    // Screen pixels between plate and panel over which the face fades back in.
    float fadeMargin = 40.0f;

    void LateUpdate() override;

    // The face's alpha for the plate's screen rectangle: 0 while it touches any of `shown`, rising
    // to 1 as the gap to the nearest one grows to `margin`.
    static float Clearance(const engine::Rect& plate, const std::vector<engine::Rect>& shown, float margin);
    // Where the game panel's seen texts and images stand on the screen (none while it is hidden).
    static std::vector<engine::Rect> PanelRects();

    static void Reflect(engine::Type<PanelClearance>& t);
};

}  // namespace Scripts::TamskGameKit::UI::Utils
