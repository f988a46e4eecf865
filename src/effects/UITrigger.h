// Reports presses on a UI element.
#pragma once

#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/ui/EventSystem.h"

namespace Scripts::TamskGameKit::UI::Utils {

using PointerEventHandler = engine::Event<void(engine::PointerEventData&)>;

// Passes each pointer press that reaches the component on to the handlers of OnMousePress, with
// the event data by reference, so a change made by one handler is visible to the caller.
class UITrigger : public engine::Component, public engine::IPointerDownHandler {
public:
    PointerEventHandler OnMousePress;

    void OnPointerDown(engine::PointerEventData& e) override { OnMousePress.Invoke(e); }

    static void Reflect(engine::Type<UITrigger>& t) { t.base<engine::Component>(); }
};

}  // namespace Scripts::TamskGameKit::UI::Utils
