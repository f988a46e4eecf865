// On the game panel: how far the army has come along its level's way line, with a mark where the
// battle waits and the boss at the end. Hidden before the tap and on a level without a runner (a
// puzzle); it reads the level entered last, so nothing of the level before stays on it.
#pragma once

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "ui/RunView.h"

namespace Scripts::TamskGameKit::UI::Panel {

class RunProgress : public engine::Component {
public:
    engine::Ref<engine::CanvasGroup> group;
    // Filled from the left to the share of the line covered.
    engine::Ref<engine::Image> fill;
    // The bar's length: the marks stand along it (anchored at its left end).
    engine::Ref<engine::RectTransform> track;
    engine::Ref<engine::RectTransform> battleMark;
    engine::Ref<engine::RectTransform> bossMark;

    // Opened again (the game panel comes back after a retry): laid out for the level entered last.
    void OnEnable() override;
    void LateUpdate() override;

    // The share of the line covered (0 to 1) by the level under way; 0 when there is none.
    float fraction() const { return fraction_; }
    // On screen: active and not faded out (its panel may still be hidden by the stack).
    bool shown() const;

    // The share of a line through `points` covered by a runner that last reached point `reached`
    // and stands at `at`: the stretches behind it, and its way along the one under way (its
    // position put onto that stretch, so a sideways step or a jump's height adds nothing).
    static float Fraction(const std::vector<engine::Vector3>& points, int reached, engine::Vector3 at);
    // The share of the line at each of its points (0 at the first, 1 at the last).
    static std::vector<float> PointShares(const std::vector<engine::Vector3>& points);

    static void Reflect(engine::Type<RunProgress>& t);

private:
    // Asks the runner of the level entered last (none on a puzzle, or with no level); a new level
    // lays the bar out again from its runner's line.
    bool AskRunner(RunView& view);
    void Layout(const RunView* view);
    void SeparateLabels();
    void Refresh();
    void Show(bool on);

    engine::Ref<engine::Component> level_;  // the scene root the bar was laid out for
    bool hasRunner_ = false;                // a runner answered for it
    std::vector<engine::Vector3> points_;
    float fraction_ = 0;
};

}  // namespace Scripts::TamskGameKit::UI::Panel
