// Over the road of the level that teaches steering (its LevelHint says so): a hand sliding from
// side to side and "Drag to steer", from the tap until the player's first drag. The first drag on
// any runner level is stored under its own key, so a player who has steered once never sees it
// again; one who never has sees it again each time that level is played.
#pragma once

#include <string>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace Scripts::TamskGameKit::UI::Panel {

class SteerTutorial : public engine::Component {
public:
    static inline const std::string kSteeredKey = "HasSteered";

    engine::Ref<engine::CanvasGroup> group;
    engine::Ref<engine::RectTransform> hand;
    float swing = 130;       // pixels either side of the middle
    float period = 1.6f;     // seconds of real time for a swing there and back
    float dragPixels = 24;   // sideways travel of a held press that makes it a drag

    // The player has dragged the army at least once (stored).
    static bool HasSteered();
    bool shown() const { return shown_; }

    void OnEnable() override;
    void Update() override;

    void CheckData(engine::DataReport& report) const;
    static void Reflect(engine::Type<SteerTutorial>& t);

private:
    // A press on open ground while the army can be steered, followed to its first real drag.
    void WatchForDrag();
    bool Wanted() const;
    void Show(bool on);

    bool shown_ = false;
    bool watching_ = false;
    float pressX_ = 0;
    double shownAt_ = 0;
};

}  // namespace Scripts::TamskGameKit::UI::Panel
