// Every puzzle level in the level table: a readable board, solvable, and the solver's shortest
// solution plays to a win in the engine itself.
#include <cstdio>
#include <set>

#include "flow/GameData.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "puzzle/PuzzleFixture.h"
#include "puzzle/PuzzleLevelStart.h"
#include "puzzle/PuzzleSolver.h"

using namespace engine;
using namespace Scripts::TamskGameKit;
using TPhysics::BlockRoller;
using TPhysics::PuzzleSolver;
using TPhysics::RotateDir;

namespace {

// Both tests here walk the same list of puzzle prefabs and play on real instances, so a change to
// the level data, to the engine's rolling or to the solver shows up as a disagreement between
// them.
class ShippedPuzzles : public testing_support::PuzzleTest {
protected:
    // Rows of the shipped level table whose level hosts a puzzle, in table order.
    std::vector<Prefab> PuzzleLevels() {
        // A level counts as a puzzle when its instance carries a PuzzleLevelStart, so a row is
        // instantiated just long enough to look and then destroyed. What comes back is prefabs,
        // and the tests make their own copies. A row that fails to instantiate is reported and
        // skipped; a table that fails to load gives an empty list.
        std::vector<Prefab> out;
        auto table = Resources::Load<Data::LevelSceneData>("Data/LevelSceneData");
        EXPECT_NE(table, nullptr) << Resources::lastError();
        if (!table) return out;
        for (auto& row : table->Table) {
            GameObject* level = Instantiate(row.prefeb);
            EXPECT_NE(level, nullptr) << row.sceneKey << ": " << Resources::lastError();
            if (level && level->GetComponent<PuzzleLevelStart>()) out.push_back(row.prefeb);
            if (level) DestroyImmediate(level);
        }
        return out;
    }
    // World direction of a roll. Up is -z and Right is -x, so both axes run opposite to what the
    // names may suggest. The zero vector at the end serves a value outside the four directions.
    static Vector3 Movement(RotateDir d) {
        switch (d) {
            case RotateDir::Up: return {0, 0, -1};
            case RotateDir::Right: return {-1, 0, 0};
            case RotateDir::Down: return {0, 0, 1};
            case RotateDir::Left: return {1, 0, 0};
        }
        return {};
    }
};

TEST_F(ShippedPuzzles, EachIsAReadableBoardThatItsShortestSolutionWins) {
    auto levels = PuzzleLevels();
    ASSERT_GE(levels.size(), 3u);
    // Starting from zero makes the first puzzle need at least one roll, because the length check
    // further down is strict.
    size_t previousLength = 0, previousBlocks = 0;
    for (auto& prefab : levels) {
        // The manager has to exist before the frames are stepped, since the level's start hands
        // its blocks over to it during them.
        BlockManager* mgr = MakeManager();
        GameObject* level = Instantiate(prefab);
        ASSERT_NE(level, nullptr);
        SCOPED_TRACE(level->name());
        StepFrames(2);
        auto* start = level->GetComponent<PuzzleLevelStart>();
        ASSERT_TRUE(start->puzzleStarted()) << "the blocks go to the manager after their first frame";
        std::vector<BlockRoller*> blocks;
        // This order is the index used throughout the test: the pads in mgr->shadows, the solver's
        // states and the numbers in solution->moves all refer to positions in this list.
        for (auto& b : mgr->blockRollers) blocks.push_back(b.get());
        ASSERT_GE(blocks.size(), 2u);
        ASSERT_EQ(mgr->shadows.size(), blocks.size()) << "one target pad per block";

        std::set<const Material*> colours;
        for (size_t i = 0; i < blocks.size(); ++i) {
            BlockRoller* b = blocks[i];
            EXPECT_TRUE(b->CompareTag("RollerBlock"));
            EXPECT_EQ(b->gameObject()->layer(), LayerMask::NameToLayer("Clickable"));
            // A block counts as rightly placed from the start exactly when it needs no rolls.
            EXPECT_EQ(b->isRotateRightPosition, b->targetRotateCount == 0) << b->gameObject()->name();
            colours.insert(b->GetComponent<MeshRenderer>()->sharedMaterial().get());
            // The pad stands where the target count of rolls puts the block.
            Bounds end = b->GetComponent<MeshRenderer>()->bounds();
            // Rolls the starting box forward targetRotateCount times; with a target of 0 the pad
            // must lie under the block where it stands. Height is left out of the comparison, as
            // the pad and the block's centre need not share one.
            for (int k = 0; k < b->targetRotateCount; ++k) end = PuzzleSolver::RollBox(end, b->dir);
            Vector3 pad = mgr->shadows[i]->transform()->position();
            EXPECT_NEAR(pad.x, end.center.x, 1e-4f) << b->gameObject()->name();
            EXPECT_NEAR(pad.z, end.center.z, 1e-4f) << b->gameObject()->name();
            // The arrow on top points the way the block rolls.
            Transform* marks = b->transform()->Find("Marks");
            ASSERT_NE(marks, nullptr);
            // The arrow is drawn along the local -z axis of Marks, so turning that axis by the
            // world rotation gives the direction the player sees.
            ExpectNear(marks->rotation() * Vector3(0, 0, -1), Movement(b->dir));
        }
        // The set holds material pointers, so two blocks that share one material collapse into one
        // entry and the sizes differ.
        EXPECT_EQ(colours.size(), blocks.size()) << "each block in a colour of its own";

        auto solution = PuzzleSolver::Solve(PuzzleSolver::StateOf(blocks));
        ASSERT_TRUE(solution.has_value());
        std::printf("%s: %zu blocks, shortest solution %zu rolls, %zu states searched\n", level->name().c_str(),
                    blocks.size(), solution->moves.size(), solution->statesSearched);
        // Table order is difficulty order: lengths of 3, 5, 5 would fail at the third level, while
        // the block count may stay level but not drop. A new level has to go into the table at a
        // place that fits both rules.
        EXPECT_GT(solution->moves.size(), previousLength) << "each puzzle is longer than the one before";
        EXPECT_GE(blocks.size(), previousBlocks);
        previousLength = solution->moves.size();
        previousBlocks = blocks.size();

        // The rolls the solver calls blocked are blocked in the game too.
        auto first = PuzzleSolver::StateOf(blocks);
        // The snapshot in first stays valid through this loop because a blocked roll leaves the
        // board as it was. Blocks already at their target count are passed over. The inner loop
        // stops at blocks.size(), so it looks for hits between blocks and not for the rim sides
        // that StateOf appends after them.
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (first[i].count >= first[i].target) continue;
            Bounds landing = PuzzleSolver::RollBox(first[i].box, first[i].dir);
            bool blocked = false;
            for (size_t j = 0; j < blocks.size(); ++j) blocked |= j != i && PuzzleSolver::Blocks(landing, first[j].box);
            if (!blocked) continue;
            mgr->RotateBlock(blocks[i]);
            SettleBlock(blocks[i]);
            EXPECT_EQ(blocks[i]->currentRotateCount, 0) << blocks[i]->gameObject()->name();
        }
        // The stopped rolls must leave no record behind, or the solution below would not start
        // from a fresh board.
        EXPECT_TRUE(mgr->rotatedBlockRollers.empty());

        // Moves are indices into blocks. Settling after each one lets the roll finish before the
        // next begins, and a stopped roll ends the test at once because the later moves count on
        // it.
        for (int move : solution->moves) {
            BlockRoller* b = blocks[(size_t)move];
            const int before = b->currentRotateCount;
            mgr->RotateBlock(b);
            SettleBlock(b);
            ASSERT_EQ(b->currentRotateCount, before + 1) << b->gameObject()->name() << " was stopped";
        }
        // The win is announced once, at the end of the whole sequence, and the pads are hidden
        // with it.
        EXPECT_EQ(LoggedCount("All Block Is Rotate Right"), 1u);
        for (auto& pad : mgr->shadows) EXPECT_FALSE(pad->activeSelf());
        // The next level needs a board of its own and an empty log; otherwise its win message
        // would be counted together with this one.
        DestroyImmediate(level);
        DestroyImmediate(mgr->gameObject());
        log->lines.clear();
    }
}

// A block rolled on and on stops at the board's rim and winds back, in the game as in the solver.
TEST_F(ShippedPuzzles, ABlockRolledOnAndOnWindsBackAtTheRim) {
    for (auto& prefab : PuzzleLevels()) {
        GameObject* probe = Instantiate(prefab);
        // The probe serves just to count the blocks. Each of them then gets a new manager and a
        // new level, so no roll carries over to the next.
        const size_t blockCount = probe->GetComponentsInChildren<BlockRoller>().size();
        DestroyImmediate(probe);
        for (size_t which = 0; which < blockCount; ++which) {
            BlockManager* mgr = MakeManager();
            GameObject* level = Instantiate(prefab);
            ASSERT_NE(level, nullptr);
            // This block alone on the board, so nothing but the rim stands in its way.
            std::vector<BlockRoller*> all = level->GetComponentsInChildren<BlockRoller>();
            // The other blocks go before the first frame is stepped, so they are never handed to
            // the manager, which ends up with one block.
            for (size_t i = 0; i < all.size(); ++i)
                if (i != which) DestroyImmediate(all[i]->gameObject());
            BlockRoller* b = all[which];
            SCOPED_TRACE(level->name() + " " + b->gameObject()->name());
            StepFrames(2);
            ASSERT_EQ(mgr->blockRollers.size(), 1u);
            Bounds board;
            bool first = true;
            for (Transform* t : level->transform()->Find("Board")->children())
                if (t->name().rfind("Tile", 0) == 0) {
                    Bounds tile = t->GetComponent<MeshRenderer>()->bounds();
                    // The first tile replaces the default box; growing that box instead would
                    // count its own position as part of the board.
                    if (first) board = tile;
                    board.Encapsulate(tile);
                    first = false;
                }

            // Entry 0 is the block and entries 1 to 4 are the rim, which is why the search at the
            // end of the loop starts at 1.
            auto state = PuzzleSolver::StateOf({b});
            EXPECT_EQ(state.size(), 5u) << "the block and the four sides of the rim";
            int rolls = 0;
            // An unchanged count means the roll was stopped. If the fourth attempt is stopped,
            // rolls ends at 3; reaching 12 means nothing stopped the block. Clearing the log
            // before each attempt leaves the messages of the last one for the checks below.
            for (; rolls < 12; ++rolls) {
                const int before = b->currentRotateCount;
                log->lines.clear();
                mgr->RotateBlock(b);
                SettleBlock(b);
                if (b->currentRotateCount == before) break;
                const Vector3 at = b->transform()->position();
                EXPECT_TRUE(at.x > board.min().x && at.x < board.max().x && at.z > board.min().z && at.z < board.max().z)
                    << "rolled off the board to " << at.x << ", " << at.z;
            }
            EXPECT_GE(rolls, 1);
            EXPECT_LT(rolls, 12) << "never stopped";
            size_t rimStops = 0;
            // Counts messages that begin with "------Rim" and also contain " Blocked"; exactly one
            // side may claim the stop.
            for (auto& l : log->lines) rimStops += l.message.rfind("------Rim", 0) == 0 && l.message.find(" Blocked") != std::string::npos;
            EXPECT_EQ(rimStops, 1u) << "stopped by the rim";
            EXPECT_TRUE(Logged("OnRewind!")) << "and wound back";
            // The solver sees the same: the roll from here lands in the rim.
            auto now = PuzzleSolver::StateOf({b});
            // The stopped roll did not change the count, so the state taken now describes the
            // block wound back, and one more RollBox gives the very landing the game refused.
            const Bounds landing = PuzzleSolver::RollBox(now[0].box, now[0].dir);
            bool blocked = false;
            for (size_t j = 1; j < now.size(); ++j) blocked |= PuzzleSolver::Blocks(landing, now[j].box);
            EXPECT_TRUE(blocked);
            DestroyImmediate(level);
            DestroyImmediate(mgr->gameObject());
        }
    }
}

}  // namespace
