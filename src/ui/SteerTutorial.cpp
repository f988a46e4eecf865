/*
 * Shows a swinging hand while a level that asks for it is running and its army can be steered,
 * until a sideways drag has been stored. Each Update follows the pointer first and decides
 * visibility second, so the frame that completes the drag also hides the hand. Drags are watched
 * on any level with a steerable runner, while the hand also needs the level's LevelHint. Hiding
 * only sets the canvas group's alpha to zero.
 */
#include "ui/SteerTutorial.h"

#include <cmath>

#include "flow/GameManager.h"
#include "platform/data/DataCheck.h"
#include "platform/data/Settings.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "ui/LevelPanels.h"
#include "ui/PausePanel.h"
#include "ui/RunView.h"

using namespace engine;

namespace Scripts::TamskGameKit::UI::Panel {

namespace {
// The level entered last (the one it replaces may stand until the frame ends).
Component* CurrentLevel() {
    GameManager* gm = GameManager::Instance();
    return gm && gm->sceneMgr ? gm->sceneMgr->currentSceneRoot.get() : nullptr;
}

// Whether the level's army can be steered now: running, not stopped for a fight.
bool SteeringNow() {
    Component* level = CurrentLevel();
    if (!level) return false;
    RunView view;
    view.level = level->transform();
    view.withInactive = false;
    // Ask has to run first: the runner that answers fills in `steerable`, which is read after it.
    // With no answer the result is false.
    return RunQuestion::Ask(level->world(), view) && view.steerable;
}
}  // namespace

bool SteerTutorial::HasSteered() { return Settings::GetInt(kSteeredKey, 0) != 0; }

void SteerTutorial::OnEnable() {
    watching_ = false;
    shown_ = true;  // so that Show(false) below really hides
    Show(false);
}

bool SteerTutorial::Wanted() const {
    if (HasSteered() || !PausePanel::RunUnderWay() || world().timeScale <= 0.0f) return false;
    Component* level = CurrentLevel();
    auto* hint = level ? level->GetComponent<LevelHint>() : nullptr;
    return hint && hint->steerTutorial && SteeringNow();
}

void SteerTutorial::WatchForDrag() {
    // Dropping the watch here means a press begun before a pause or a fight cannot count as a drag
    // afterwards; it takes a new press.
    if (HasSteered() || world().timeScale <= 0.0f || !SteeringNow()) {
        watching_ = false;
        return;
    }
    const float x = Input::mousePosition().x;
    // A press on a button (pause, say) is no steering.
    if (Input::GetMouseButtonDown(0)) {
        watching_ = !world().GetSystem<EventSystem>().IsPointerOverUI();
        pressX_ = x;
    }
    if (!watching_) return;
    if (!Input::GetMouseButton(0)) {
        watching_ = false;
        return;
    }
    // Measured from where the press began, not along the path: with 24 pixels, a press at x 300
    // counts on reaching 276 or 324, while swaying between 290 and 310 never does.
    if (std::fabs(x - pressX_) < dragPixels) return;
    watching_ = false;
    Settings::SetInt(kSteeredKey, 1);
}

void SteerTutorial::Update() {
    WatchForDrag();
    const bool want = Wanted();
    if (want != shown_) Show(want);
    if (!shown_) return;
    if (RectTransform* h = hand.get()) {
        // Real time: a hit-stop does not stutter the hand.
        const double t = world().unscaledTime() - shownAt_;
        // With a period of 1.6, 2.0 seconds after showing gives 1.25 turns, so phase 0.25 and the
        // hand at +swing. A period of zero or less keeps it in the middle instead of dividing by
        // it.
        const float phase = period > 0 ? (float)std::fmod(t / period, 1.0) : 0.0f;
        h->set_anchoredPosition({swing * std::sin(phase * 6.2831853f), h->anchoredPosition().y});
    }
}

void SteerTutorial::Show(bool on) {
    if (on == shown_) return;
    shown_ = on;
    // Restarting the clock makes each showing begin its swing from the middle.
    if (on) shownAt_ = world().unscaledTime();
    if (CanvasGroup* g = group.get()) g->set_alpha(on ? 1.0f : 0.0f);
}

void SteerTutorial::CheckData(DataReport& r) const {
    if (!group) r.Field("group", "not set: the canvas group that shows and hides the tutorial");
    // Written as a negated comparison so that NaN is reported too.
    if (!(period > 0)) r.Field("period", "must be above 0 seconds");
    if (!(dragPixels > 0)) r.Field("dragPixels", "must be above 0");
}

void SteerTutorial::Reflect(Type<SteerTutorial>& t) {
    t.base<Component>()
        .field("group", &SteerTutorial::group)
        .field("hand", &SteerTutorial::hand)
        .field("swing", &SteerTutorial::swing)
        .field("period", &SteerTutorial::period)
        .field("dragPixels", &SteerTutorial::dragPixels)
        .check(&SteerTutorial::CheckData);
}

}  // namespace Scripts::TamskGameKit::UI::Panel
