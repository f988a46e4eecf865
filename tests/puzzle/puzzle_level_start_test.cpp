// The level-start component of a puzzle level: the blocks go to the manager after their first
// frame, and a level left mid-roll takes its rolling block (and that block's shadow) with it.
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "puzzle/PuzzleFixture.h"
#include "puzzle/PuzzleLevelStart.h"

using namespace engine;
using namespace Scripts::TamskGameKit;
using TPhysics::BlockRoller;

namespace {

class PuzzleLevelStartTest : public testing_support::PuzzleTest {
protected:
    GameObject* MakeLevel() {
        GameObject* level = Instantiate(Resources::Load<Template>("Levels/Puzzle1"));
        EXPECT_NE(level, nullptr) << Resources::lastError();
        return level;
    }
};

TEST_F(PuzzleLevelStartTest, BlocksGoToTheManagerAfterTheirFirstFrameWithTheirCountsReset) {
    BlockManager* mgr = MakeManager();
    GameObject* level = MakeLevel();
    ASSERT_NE(level, nullptr);
    auto blocks = level->GetComponentsInChildren<BlockRoller>();
    ASSERT_EQ(blocks.size(), 2u);
    for (BlockRoller* b : blocks) b->currentRotateCount = 4;  // a stale value from the level data
    StepFrames(1);
    EXPECT_TRUE(mgr->blockRollers.empty()) << "not in the blocks' first frame";
    StepFrames(1);
    ASSERT_EQ(mgr->blockRollers.size(), 2u);
    for (auto& b : mgr->blockRollers) EXPECT_EQ(b->currentRotateCount, 0);
    EXPECT_EQ(mgr->shadows.size(), 2u);
    auto* start = level->GetComponent<PuzzleLevelStart>();
    start->InitPuzzle();  // once only: a second call does not restart the puzzle
    mgr->RotateBlock(mgr->blockRollers[1].get());
    SettleBlock(mgr->blockRollers[1].get());
    start->InitPuzzle();
    EXPECT_EQ(mgr->rotatedBlockRollers.size(), 1u);
}

TEST_F(PuzzleLevelStartTest, WithoutABlockManagerTheLevelSaysSo) {
    GameObject* level = MakeLevel();
    ASSERT_NE(level, nullptr);
    StepFrames(2);
    EXPECT_TRUE(LoggedAt(LogType::Error, "has no block manager to start its puzzle with"));
    EXPECT_FALSE(level->GetComponent<PuzzleLevelStart>()->puzzleStarted());
}

TEST_F(PuzzleLevelStartTest, ALevelLeftMidRollTakesItsRollingBlockAlong) {
    BlockManager* mgr = MakeManager();
    GameObject* level = MakeLevel();
    StepFrames(2);
    BlockRoller* rolling = nullptr;
    for (auto& b : mgr->blockRollers)
        if (b->gameObject()->name() == "Blue") rolling = b.get();  // Blue's way is free
    ASSERT_NE(rolling, nullptr);
    mgr->RotateBlock(rolling);
    StepFrames(10);
    ASSERT_TRUE(rolling->IsRotating());
    ASSERT_FALSE(rolling->transform()->IsChildOf(level->transform())) << "it hangs under the pivot";
    Ref<GameObject> block(rolling->gameObject());
    Ref<Transform> shadow(rolling->NextStepShadow());
    Destroy(level);
    StepFrames(2);
    EXPECT_FALSE(block);
    EXPECT_FALSE(shadow);
    EXPECT_EQ(mgr->temporaryParent->transform()->childCount(), 0);
}

}  // namespace
