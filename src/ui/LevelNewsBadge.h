// A "new" badge on an element while the level it leads to has never been started, made by the kit's
// badge service (UISignSystem).
#pragma once

#include "platform/core/World.h"
#include "platform/ui/Button.h"

namespace Scripts::TamskGameKit::UI::Utils {

// A "new" badge on a button while the current level is one the player has not started yet; the
// press that starts it takes the badge away. The highest level started is kept in the settings.
class LevelNewsBadge : public engine::Component {
public:
    static constexpr const char* kSeenKey = "LevelSeen";
    engine::Ref<engine::Button> button;
    engine::Ref<engine::GameObject> badge;

    void Start() override;
    void OnEnable() override;
    // The start panel is hidden and shown again through its canvas group, so a level change is
    // noticed here rather than on enable.
    void Update() override;
    void OnPressed();
    // Whether the current level has never been started.
    static bool CurrentLevelIsNew();

    static void Reflect(engine::Type<LevelNewsBadge>& t);

private:
    void Refresh();
    bool listening_ = false;
    int shownFor_ = -2;  // the level the badge was last decided for
};

}  // namespace Scripts::TamskGameKit::UI::Utils
