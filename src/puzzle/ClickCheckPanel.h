// The puzzle's input panel: a press over the board taps the block under it; carries the undo button.
#pragma once

#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "ui/BasePanel.h"
#include "flow/GameData.h"

namespace Scripts::TamskGameKit::UI::Panel {

class ClickCheckPanel : public BasePanel<ClickCheckPanel>, public engine::IPointerDownHandler {
public:
    static constexpr Data::PanelName panelName = Data::PanelName::ClickedCheck;
    static constexpr float kRayLength = 100.0f;

    engine::Ref<engine::Button> withDrawBtn;
    engine::Ref<engine::Button> withDrawBtnFake;
    bool isCanHitRay = true;
    engine::Ref<engine::Camera> cur_camera;

    void InitData() override;
    void OnEnable() override;
    void OnDestroy() override;
    void OnPointerDown(engine::PointerEventData& e) override;

    void SetSceneParameter(engine::Camera* camera) { cur_camera = camera; }
    void SetUndoButtonEnableValue(bool value);
    void SetUndoButtonEnableValueFake(bool value);
    void RaycastHitCarsite(const engine::Vector3& mousePos);
    // The undo button's action: the block manager of the moment.
    void OnWithDrawClicked();

    static void Reflect(engine::Type<ClickCheckPanel>& t);

private:
    // The camera of the level scene root that is current now.
    void ReadSceneCamera();
    uint64_t undoListener_ = 0;
};

}  // namespace Scripts::TamskGameKit::UI::Panel
