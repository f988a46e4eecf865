/*
 * Gets a level's puzzle going in two steps: the blocks go to the block manager, then the input
 * panel is requested. Start schedules the first step for one frame later and hooks the second to
 * the start button. A tap may come before that frame, so both routes pass through InitPuzzle,
 * where inited_ lets the handover succeed only once. The blocks handed over are remembered,
 * because teardown has to find them even when they have left this object's hierarchy.
 */
#include "puzzle/PuzzleLevelStart.h"
#include "puzzle/BlockRoller.h"
#include "platform/data/DataCheck.h"

#include "flow/GameManager.h"
#include "platform/core/Debug.h"
#include "puzzle/BlockManager.h"
#include "ui/LevelPanels.h"
#include "ui/VictoryStars.h"

using namespace engine;
using Scripts::TamskGameKit::Data::PanelName;
using Scripts::TamskGameKit::Manager::BlockManager;
using Scripts::TamskGameKit::UI::Panel::MainMenuPanel;

void PuzzleLevelStart::TallyTheWin(Scripts::TamskGameKit::UI::WinTally& w) {
    // The question is a service of the whole world, so the tally may concern another level; that
    // one is left as it came.
    if (!transform()->IsChildOf(w.level)) return;
    auto* puzzle = Scripts::TamskGameKit::Manager::BlockManager::Instance();
    w.puzzle = true;
    w.army = false;
    w.undos = puzzle ? puzzle->undoCount : 0;
}

void PuzzleLevelStart::Start() {
    auto& question = world().Service<Scripts::TamskGameKit::UI::WinTallyQuestion>();
    question.OnTallyTheWin.Add<&PuzzleLevelStart::TallyTheWin>(this);
    StartCoroutine(InitAfterFirstFrame());
    // The panel opens after the start tap: opened now, its pointer area would take that tap. The
    // start button's own action has opened the game panel by the time this listener runs.
    MainMenuPanel* start = MainMenuPanel::Instance();
    // Without the menu panel or its button no listener is added; the blocks still reach the
    // manager through the coroutine.
    GameObject* buttonObject = start ? start->tapToStartButton.get() : nullptr;
    if (Button* b = buttonObject ? buttonObject->GetComponent<Button>() : nullptr) {
        startButton_ = b;
        startListener_ = b->onClick.AddListener<&PuzzleLevelStart::OpenPuzzle>(this);
    }
}

void PuzzleLevelStart::OnDestroy() {
    // The id is 0 once OpenPuzzle has removed the listener, so it is not removed a second time
    // here.
    if (Button* b = startButton_.get(); b && startListener_) b->onClick.RemoveListener(startListener_);
    // A block caught mid-roll hangs under the shared pivot, outside this level: it goes with the
    // level all the same.
    for (auto& ref : puzzleBlocks_)
        if (BlockRoller* b = ref.get(); b && !b->transform()->IsChildOf(transform())) Destroy(b->gameObject());
}

Routine PuzzleLevelStart::InitAfterFirstFrame() {
    // The blocks reset their counts on their first frame; the manager takes them after that.
    co_await Wait::Frame();
    // Returns at once when an early start tap has already handed the blocks over.
    InitPuzzle();
}

std::vector<Ref<PuzzleLevelStart::BlockRoller>> PuzzleLevelStart::Blocks() const {
    std::vector<Ref<BlockRoller>> out;
    for (auto& b : blockRollers)
        if (b) out.push_back(b);
    // The test is on the list itself, not on what was collected: a list holding nothing but empty
    // entries yields no blocks and does not fall back to the children.
    if (blockRollers.empty())
        for (BlockRoller* b : GetComponentsInChildren<BlockRoller>()) out.emplace_back(b);
    return out;
}

void PuzzleLevelStart::InitPuzzle() {
    if (inited_) return;
    BlockManager* mgr = BlockManager::Instance();
    if (!mgr) {
        Debug::LogError("PuzzleLevelStart: " + gameObject()->name() + " has no block manager to start its puzzle with");
        return;
    }
    // Set only after a manager was found, so a call that failed above can be repeated later.
    inited_ = true;
    puzzleBlocks_ = Blocks();
    mgr->Init(puzzleBlocks_, shadows);
}

void PuzzleLevelStart::OpenPuzzle() {
    InitPuzzle();
    // Without a manager the listener stays on the button, so another tap tries again.
    if (!inited_) return;
    if (startButton_ && startListener_) {
        startButton_->onClick.RemoveListener(startListener_);
        startListener_ = 0;
    }
    if (GameManager* gm = GameManager::Instance()) gm->GameManagerLoadPanel(PanelName::ClickedCheck);
}

void PuzzleLevelStart::Reflect(Type<PuzzleLevelStart>& t) {
    t.base<Component>()
        .field("blockRollers", &PuzzleLevelStart::blockRollers)
        .field("shadows", &PuzzleLevelStart::shadows)
        .method("InitPuzzle", &PuzzleLevelStart::InitPuzzle)
        .method("OpenPuzzle", &PuzzleLevelStart::OpenPuzzle)
        .check(&PuzzleLevelStart::CheckData);
}
void PuzzleLevelStart::CheckData(DataReport& r) const {
    // Stops at the first empty entry, so one check reports at most one of them.
    for (size_t i = 0; i < blockRollers.size(); ++i)
        if (!blockRollers[i]) return r.Field("blockRollers[" + std::to_string(i) + "]", "an empty entry: each entry is a block of the puzzle");
    if (blockRollers.empty() && !GetComponentInChildren<BlockRoller>(true))
        return r.Field("blockRollers", "the puzzle has no block");
}

