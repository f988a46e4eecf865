// A text showing the player's gold through a pattern; registers with the game manager.
#pragma once

#include <string>

#include "platform/core/World.h"
#include "platform/ui/Graphic.h"

namespace Scripts::TamskGameKit::UI::Utils {

class GoldPanel : public engine::Component {
public:
    engine::Ref<engine::Text> bindText;
    std::string parttern = "#GOLD";
    static inline const std::string replaceStr = "#GOLD";

    void Awake() override;
    void UpdateGoldText(int count);

    static void Reflect(engine::Type<GoldPanel>& t);
};

}  // namespace Scripts::TamskGameKit::UI::Utils
