/*
 * Turns a pointer press into a ray from the level's camera and hands the block it hits on the
 * Clickable layer to the block manager. Undo clicks go to the same manager, so the panel itself
 * keeps no puzzle state. Both the first set-up and each enable read the camera, and without one a
 * press does nothing.
 */
#include "puzzle/ClickCheckPanel.h"

#include "flow/GameManager.h"
#include "platform/physics/Physics.h"
#include "puzzle/BlockManager.h"

using namespace engine;
using Scripts::TamskGameKit::Manager::BlockManager;
using Scripts::TamskGameKit::TPhysics::BlockRoller;

namespace Scripts::TamskGameKit::UI::Panel {

void ClickCheckPanel::ReadSceneCamera() {
    // With no game manager, no scene manager or a scene root of another type, cur_camera keeps its
    // earlier value.
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->sceneMgr) return;
    if (auto* s = dynamic_cast<Scene::OriginScene*>(gm->sceneMgr->currentSceneRoot.get())) cur_camera = s->camera_scene;
}

void ClickCheckPanel::InitData() {
    BasePanel<ClickCheckPanel>::InitData();
    ReadSceneCamera();
    // The id is kept so that OnDestroy can take off this very listener; while it is 0, nothing is
    // removed.
    if (Button* b = withDrawBtn.get()) undoListener_ = b->onClick.AddListener<&ClickCheckPanel::OnWithDrawClicked>(this);
}

void ClickCheckPanel::OnEnable() {
    // Each puzzle level brings its own camera; the one read before went with its level.
    ReadSceneCamera();
    isCanHitRay = true;
    SetUndoButtonEnableValue(true);
    SetUndoButtonEnableValueFake(false);
}

void ClickCheckPanel::OnDestroy() {
    if (Button* b = withDrawBtn.get(); b && undoListener_) b->onClick.RemoveListener(undoListener_);
    BasePanel<ClickCheckPanel>::OnDestroy();
}

void ClickCheckPanel::OnWithDrawClicked() {
    if (BlockManager* mgr = BlockManager::Instance()) mgr->BackToLastRotate();
}

void ClickCheckPanel::SetUndoButtonEnableValue(bool value) {
    if (Button* b = withDrawBtn.get()) b->gameObject()->SetActive(value);
}

void ClickCheckPanel::SetUndoButtonEnableValueFake(bool value) {
    if (Button* b = withDrawBtnFake.get()) b->gameObject()->SetActive(value);
}

void ClickCheckPanel::OnPointerDown(PointerEventData& e) { RaycastHitCarsite(Vector3(e.position.x, e.position.y, 0)); }

void ClickCheckPanel::RaycastHitCarsite(const Vector3& mousePos) {
    Camera* cam = cur_camera.get();
    if (!cam) return;
    const int layer = LayerMask::NameToLayer("Clickable");
    // A negative index means the layer does not exist, and shifting by it below would be
    // undefined.
    if (layer < 0) return;
    RaycastHit hit;
    // The mask has one bit set, so layer 8 gives 256 and colliders on other layers do not stop the
    // ray.
    if (!Physics::Raycast(cam->ScreenPointToRay(mousePos), hit, kRayLength, 1 << layer)) return;
    auto* block = hit.collider ? hit.collider->GetComponent<BlockRoller>() : nullptr;
    // isCanHitRay blocks only rolls; the undo click does not look at it.
    if (!block || !isCanHitRay) return;
    if (BlockManager* mgr = BlockManager::Instance()) mgr->RotateBlock(block);
}

void ClickCheckPanel::Reflect(Type<ClickCheckPanel>& t) {
    t.base<BasePanel<ClickCheckPanel>>()
        .field("withDrawBtn", &ClickCheckPanel::withDrawBtn)
        .field("withDrawBtnFake", &ClickCheckPanel::withDrawBtnFake)
        .field("isCanHitRay", &ClickCheckPanel::isCanHitRay)
        .method("OnWithDrawClicked", &ClickCheckPanel::OnWithDrawClicked);
}

}  // namespace Scripts::TamskGameKit::UI::Panel
