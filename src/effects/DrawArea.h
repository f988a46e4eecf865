// A map area in the UI on which the player draws a line: from a press on the area until the
// pointer leaves it, each frame adds the scene point under the pointer to a line renderer.
#pragma once

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/ui/EventSystem.h"

class DrawArea : public engine::Component,
                 public engine::IPointerDownHandler,
                 public engine::IPointerExitHandler,
                 public engine::IPointerUpHandler {
public:
    engine::Ref<engine::Camera> cam;
    engine::Ref<engine::Transform> _map;
    engine::Ref<engine::LineRenderer> liner;
    float _mapWidth = 1.0f;
    float _mapHight = 1.0f;
    bool _isDragging = false;

    void Start() override;
    void Update() override;

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    // A lifted finger leaves the screen, so it ends the stroke; a mouse button released inside the
    // area does not.
    void OnPointerUp(engine::PointerEventData& e) override;

    engine::Vector3 GetUIToWordPos(engine::Transform* uiObj) const;
    engine::Vector3 GetWorldToUIPos(engine::Transform* worldObj, engine::Transform* uiObj) const;

    static void Reflect(engine::Type<DrawArea>& t);

private:
    int pointerId_ = 0;
};
