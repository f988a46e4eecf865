// How much of a floating plate shows beside what the game panel shows on the screen.
#include <gtest/gtest.h>

#include "ui/PanelClearance.h"

namespace {

using engine::Rect;
using Scripts::TamskGameKit::UI::Utils::PanelClearance;

TEST(PanelClearance, ThePlateFadesInAsItsGapToTheNearestTextGrows) {
    const Rect name{300, 1170, 120, 60}, hint{20, 1100, 680, 60};  // screen pixels, bottom-left origin
    struct Case {
        const char* what;
        Rect plate;
        std::vector<Rect> texts;
        float margin, alpha;
    };
    const Case cases[] = {
        {"nothing shown", {330, 1180, 60, 30}, {}, 40, 1.0f},
        {"under the name", {330, 1180, 60, 30}, {name}, 40, 0.0f},
        {"touching the name's right edge", {420, 1180, 60, 30}, {name}, 40, 0.0f},
        {"half the margin right of the name", {440, 1180, 60, 30}, {name}, 40, 0.5f},
        {"half the margin below the hint", {330, 1050, 60, 30}, {hint}, 40, 0.5f},
        {"a margin above the name", {330, 1270, 60, 30}, {name}, 40, 1.0f},
        {"far below both", {330, 500, 60, 30}, {name, hint}, 40, 1.0f},
        {"the nearest widget decides", {330, 1070, 60, 20}, {name, hint}, 40, 0.25f},
        {"diagonal: the larger of the two gaps", {430, 1130, 20, 20}, {name}, 40, 0.5f},
        {"no margin: shown whenever apart", {421, 1180, 60, 30}, {name}, 0, 1.0f},
        {"no margin: hidden when touching", {420, 1180, 60, 30}, {name}, 0, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PanelClearance::Clearance(c.plate, c.texts, c.margin), c.alpha, 1e-4f) << c.what;
}

}  // namespace
