// A pressable UI element: a press and a release on it while it is interactable is a click.
#pragma once

#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/ui/EventSystem.h"

namespace engine {

class Graphic;

class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler {
public:
    BindableEvent onClick;
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // the graphic the renderer tints while pressed or disabled

    // Its own flag, its canvas groups and its active state together.
    bool IsInteractable() const;
    // Held down by a pointer that has not left it.
    bool isPressed() const { return pressed_ && hovered_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnDisable() override;

    static void Reflect(Type<Button>& t);

private:
    bool pressed_ = false;
    bool hovered_ = false;
};

}  // namespace engine
