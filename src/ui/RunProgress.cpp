/*
 * Turns the runner's place on its level's way line into the fill of a progress bar. Every Refresh
 * asks the runner for its state; when the scene root differs from the one remembered, the line's
 * points are stored anew and the marks placed. The share covered is then worked out from those
 * stored points, by length and not by number of points. The bar shows once the level has a runner,
 * a line of two points or more, and the starting tap.
 */
#include "ui/RunProgress.h"

#include <algorithm>

#include "flow/GameManager.h"

using namespace engine;

namespace Scripts::TamskGameKit::UI::Panel {

// Sums the distances from point to point, then divides by the total. Stretches of 10 and 30 give
// 0, 0.25 and 1; a line of no length gives 0 throughout instead of dividing by zero.
std::vector<float> RunProgress::PointShares(const std::vector<Vector3>& points) {
    std::vector<float> shares(points.size(), 0.0f);
    float total = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        total += Vector3::Distance(points[i - 1], points[i]);
        shares[i] = total;
    }
    for (float& s : shares) s = total > 0 ? s / total : 0.0f;
    if (!shares.empty() && total > 0) shares.back() = 1.0f;
    return shares;
}

float RunProgress::Fraction(const std::vector<Vector3>& points, int reached, Vector3 at) {
    if (points.size() < 2 || reached < 0) return 0.0f;
    // Also makes sure that the point after `reached`, read below, exists.
    if (reached >= (int)points.size() - 1) return 1.0f;
    const std::vector<float> shares = PointShares(points);
    const Vector3 a = points[(size_t)reached], b = points[(size_t)reached + 1];
    const Vector3 ab = b - a;
    const float len2 = ab.sqrMagnitude();
    // Projects the runner onto the stretch: from (0,0,0) to (10,0,0), a runner at (5,3,0) gives 50
    // / 100 = 0.5. The clamp holds one standing short of or past the stretch at its ends.
    const float along = len2 > 0 ? std::clamp(Vector3::Dot(at - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    const float s0 = shares[(size_t)reached], s1 = shares[(size_t)reached + 1];
    // With shares 0, 0.25 and 1, a runner halfway along the second stretch has covered 0.25 + 0.75
    // * 0.5 = 0.625.
    return s0 + (s1 - s0) * along;
}

bool RunProgress::AskRunner(RunView& view) {
    GameManager* gm = GameManager::Instance();
    Component* root = gm && gm->sceneMgr ? gm->sceneMgr->currentSceneRoot.get() : nullptr;
    view.level = root ? root->transform() : nullptr;
    const bool found = root && RunQuestion::Ask(world(), view);
    // The answer at the first asking counts for the whole level: a root without a runner then
    // stays without a bar until the root changes or the panel is enabled again.
    if (root != level_.get()) {
        level_ = root;
        hasRunner_ = found;
        Layout(found ? &view : nullptr);
    }
    return found && hasRunner_;
}

void RunProgress::Layout(const RunView* view) {
    points_.clear();
    fraction_ = 0;
    if (Image* f = fill.get()) f->set_fillAmount(0.0f);
    if (view) points_ = view->points;
    const std::vector<float> shares = PointShares(points_);
    const float width = track ? track->sizeDelta().x : 0.0f;
    // An index below 0 hides the mark; any other must be one of the line's points. A share of 0.25
    // on a track 400 wide puts it at x = 100, its height unchanged.
    auto place = [&](RectTransform* mark, int index) {
        if (!mark) return;
        mark->gameObject()->SetActive(index >= 0);
        if (index >= 0) mark->set_anchoredPosition({shares[(size_t)index] * width, mark->anchoredPosition().y});
    };
    // The battle is the line's first point that stops for a fight with a squad.
    place(battleMark.get(), view ? view->battle : -1);
    place(bossMark.get(), points_.size() >= 2 ? (int)points_.size() - 1 : -1);
    SeparateLabels();
}

namespace {
RectTransform* Label(RectTransform* mark) {
    if (!mark || mark->transform()->childCount() == 0) return nullptr;
    return mark->transform()->GetChild(0)->GetComponent<RectTransform>();
}
}  // namespace

void RunProgress::SeparateLabels() {
    RectTransform* fight = Label(battleMark.get());
    RectTransform* boss = Label(bossMark.get());
    if (!fight) return;
    float shift = 0;
    if (boss && battleMark->gameObject()->activeSelf() && bossMark->gameObject()->activeSelf()) {
        // A battle near the end would put its label on the boss's: it slides left until they part.
        constexpr float kGap = 6;
        const float apart = bossMark->anchoredPosition().x - battleMark->anchoredPosition().x;
        const float needed = (fight->sizeDelta().x + boss->sizeDelta().x) / 2 + kGap;
        // Labels 80 and 60 wide need 70 + 6 = 76 between their marks: at 50 apart the shift is
        // -26, at 100 apart it is 0.
        shift = std::min(0.0f, apart - needed);
    }
    // Written even when the shift is 0, which clears one left from an earlier level.
    fight->set_anchoredPosition({shift, fight->anchoredPosition().y});
}

bool RunProgress::shown() const { return group && group->alpha() > 0 && gameObject()->activeInHierarchy(); }

void RunProgress::Show(bool on) {
    CanvasGroup* g = group.get();
    if (!g || (g->alpha() > 0) == on) return;
    g->set_alpha(on ? 1.0f : 0.0f);
}

void RunProgress::OnEnable() {
    // Forgetting the level makes the next question treat the current root as new, so the bar is
    // laid out again even for the same one.
    level_ = nullptr;
    hasRunner_ = false;
    Layout(nullptr);
    Refresh();
}

void RunProgress::LateUpdate() { Refresh(); }

void RunProgress::Refresh() {
    RunView view;
    // Asked before the tap is checked, so the bar is already laid out when the run starts.
    const bool runner = AskRunner(view);
    GameManager* gm = GameManager::Instance();
    const bool started = gm && !gm->isLevelFirstTap;
    if (!runner || points_.size() < 2 || !started) {
        Show(false);
        return;
    }
    fraction_ = Fraction(points_, view.reached, view.at);
    if (Image* f = fill.get()) f->set_fillAmount(fraction_);
    Show(true);
}

void RunProgress::Reflect(Type<RunProgress>& t) {
    t.base<Component>()
        .field("group", &RunProgress::group)
        .field("fill", &RunProgress::fill)
        .field("track", &RunProgress::track)
        .field("battleMark", &RunProgress::battleMark)
        .field("bossMark", &RunProgress::bossMark);
}

}  // namespace Scripts::TamskGameKit::UI::Panel
