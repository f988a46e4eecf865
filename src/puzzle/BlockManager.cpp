#include "puzzle/BlockManager.h"
#include "platform/data/DataCheck.h"

#include "flow/GameManager.h"
#include "platform/core/Debug.h"
#include "puzzle/ClickCheckPanel.h"
#include "platform/audio/AudioSystem.h"

using namespace engine;
using Scripts::TamskGameKit::UI::Panel::ClickCheckPanel;

namespace Scripts::TamskGameKit::Manager {

BlockManager* BlockManager::Instance() { return InstanceSlot<BlockManager>::Get(); }

void BlockManager::Awake() {
    // One manager for the whole run: a later one (a second start scene, a level that carries its
    // own) leaves the first in place.
    if (InstanceSlot<BlockManager>::ClaimFirst(this)) DontDestroyOnLoad(gameObject());
}

void BlockManager::OnDestroy() { InstanceSlot<BlockManager>::Release(this); }

void BlockManager::Init(const std::vector<Ref<BlockRoller>>& blocks, const std::vector<Ref<GameObject>>& levelShadows) {
    blockRollers.clear();
    shadows.clear();
    rotatedBlockRollers.clear();
    doneList.clear();
    currentBlockRoller = nullptr;
    undoCount = 0;
    blockRollers = blocks;
    shadows = levelShadows;
    for (auto& ref : blockRollers)
        if (BlockRoller* b = ref.get()) {
            // A block handed over twice is checked once per roll.
            b->OnRotateFinshed.Remove<&BlockManager::CheckAllBlockIsRotateRight>(this);
            b->OnRotateFinshed.Add<&BlockManager::CheckAllBlockIsRotateRight>(this);
        }
}

void BlockManager::RotateBlock(BlockRoller* block) {
    if (!block) return;
    if (ClickCheckPanel* p = ClickCheckPanel::Instance()) p->isCanHitRay = false;
    currentBlockRoller = block;
    block->Rotate();
}

bool BlockManager::AnyBlockRotating() const {
    for (auto& ref : blockRollers)
        if (BlockRoller* b = ref.get(); b && b->IsRotating()) return true;
    for (auto& ref : rotatedBlockRollers)
        if (BlockRoller* b = ref.get(); b && b->IsRotating()) return true;
    return false;
}

void BlockManager::BackToLastRotate() {
    // Drop history entries whose block is gone.
    while (!rotatedBlockRollers.empty() && !rotatedBlockRollers.back()) rotatedBlockRollers.pop_back();
    if (rotatedBlockRollers.empty()) return;
    // While a block rolls the pivot is taken and the top entry may be that very block: popping it
    // would lose its history, so the undo waits until the roll has ended.
    if (AnyBlockRotating()) return;
    if (ClickCheckPanel* p = ClickCheckPanel::Instance()) {
        p->isCanHitRay = false;
        p->SetUndoButtonEnableValue(false);
        p->SetUndoButtonEnableValueFake(true);
    }
    Ref<BlockRoller> top = rotatedBlockRollers.back();
    rotatedBlockRollers.pop_back();
    ++undoCount;
    currentBlockRoller = top;
    Audio::Raise("undo");
    top->BackToLastRotate();
}

void BlockManager::ReleaseTemporaryRoot() {
    // A pending finish may start another roll's bookkeeping: run over a copy.
    std::vector<std::function<void()>> pending = doneList;
    for (auto& f : pending)
        if (f) f();
}

void BlockManager::CheckAllBlockIsRotateRight() {
    for (auto& ref : blockRollers)
        if (BlockRoller* b = ref.get(); b && !b->isRotateRightPosition) return;
    if (ClickCheckPanel* p = ClickCheckPanel::Instance()) {
        p->SetUndoButtonEnableValue(false);
        p->SetUndoButtonEnableValueFake(false);
        p->isCanHitRay = false;
        // Closed through the panel stack when it is the page on top, so the page it hid (the game
        // panel) is shown again for the levels that follow.
        GameManager* gm = GameManager::Instance();
        GameObject* panel = p->gameObject();
        if (gm && gm->panelMgr && gm->panelMgr->CurrentPanel() == panel) gm->panelMgr->PopoutPanel();
        panel->SetActive(false);
    }
    Debug::Log("All Block Is Rotate Right");
    for (auto& ref : blockRollers)
        if (BlockRoller* b = ref.get()) b->SetShadowActive(false);
    for (auto& ref : shadows)
        if (GameObject* s = ref.get()) s->SetActive(false);
    if (GameManager* gm = GameManager::Instance()) gm->LevelVictory();
}

void BlockManager::Reflect(Type<BlockManager>& t) {
    t.base<Component>()
        .field("temporaryParent", &BlockManager::temporaryParent)
        .field("shadowMat", &BlockManager::shadowMat)
        .method("BackToLastRotate", &BlockManager::BackToLastRotate)
        .method("ReleaseTemporaryRoot", &BlockManager::ReleaseTemporaryRoot)
        .method("CheckAllBlockIsRotateRight", &BlockManager::CheckAllBlockIsRotateRight)
        .check(&BlockManager::CheckData);
}
void BlockManager::CheckData(DataReport& r) const {
    if (!temporaryParent) return r.Field("temporaryParent", "not set: the pivot a rolling block hangs from");
    if (!shadowMat) return r.Field("shadowMat", "not set: the material of the blocks' next-step shadows");
}


}  // namespace Scripts::TamskGameKit::Manager
