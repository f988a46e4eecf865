// How much of a floating plate shows beside what the game panel shows on the screen.
#include <gtest/gtest.h>

#include "LaunchedGame.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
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

class PanelRectsTest : public testing_support::LaunchedGame {};

// The plates of one frame share one look at the panel: a graphic destroyed between two plates'
// asks (switched off first, so nothing else marks the panel changed) is left out, never read.
TEST_F(PanelRectsTest, AGraphicDestroyedBetweenTwoAsksOfOneFrameIsLeftOut) {
    Launch(0);
    TapToStart();
    StepFrames(2);
    auto* panel = Scripts::TamskGameKit::UI::Panel::GamePanel::Instance();
    ASSERT_NE(panel, nullptr);
    engine::Graphic* shown = nullptr;
    for (engine::Graphic* g : panel->GetComponentsInChildren<engine::Graphic>())
        if (g->color.a > 0 && engine::CanvasGroup::EffectOn(g->gameObject()).alpha > 0) shown = g;
    ASSERT_NE(shown, nullptr);
    shown->set_enabled(false);
    const size_t before = PanelClearance::PanelRects().size();
    ASSERT_GT(before, 0u);
    engine::DestroyImmediate(shown);
    EXPECT_EQ(PanelClearance::PanelRects().size(), before - 1);
    world->DestroyAll();
}

}  // namespace
