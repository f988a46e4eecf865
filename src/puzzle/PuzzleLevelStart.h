// Starts the block-roll puzzle of a level: hands the blocks to the block manager after their first
// frame and opens the puzzle's input panel once the player has tapped start.
#pragma once

#include <vector>

#include "platform/core/Routine.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "puzzle/BlockRoller.h"

namespace Scripts::TamskGameKit::UI {
struct WinTally;
}

class PuzzleLevelStart : public engine::Component {
public:
    using BlockRoller = Scripts::TamskGameKit::TPhysics::BlockRoller;

    // The puzzle's blocks; empty: every block under this object.
    std::vector<engine::Ref<BlockRoller>> blockRollers;
    // Level objects hidden when the puzzle is solved (the target marks).
    std::vector<engine::Ref<engine::GameObject>> shadows;

    void Start() override;
    void OnDestroy() override;
    // At a victory of its level: the puzzle's undos.
    void TallyTheWin(Scripts::TamskGameKit::UI::WinTally& w);

    // Hands the blocks to the manager (once).
    void InitPuzzle();
    // Opens the input panel, starting the puzzle first when that has not happened yet.
    void OpenPuzzle();
    bool puzzleStarted() const { return inited_; }

    // The blocks it starts: blockRollers, or the active blocks under it when that list is empty.
    std::vector<engine::Ref<BlockRoller>> Blocks() const;

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<PuzzleLevelStart>& t);

private:
    engine::Routine InitAfterFirstFrame();
    bool inited_ = false;
    std::vector<engine::Ref<BlockRoller>> puzzleBlocks_;  // as handed to the manager
    engine::Ref<engine::Button> startButton_;
    uint64_t startListener_ = 0;
};
