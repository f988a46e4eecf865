// The roll-sequence solver: its landing boxes agree with the game's rolls, it finds the shortest
// solution, and it says so when forward rolls cannot win.
#include "puzzle/PuzzleFixture.h"
#include "puzzle/PuzzleSolver.h"

using namespace engine;
using namespace Scripts::TamskGameKit;
using TPhysics::BlockRoller;
using TPhysics::PuzzleBlockState;
using TPhysics::PuzzleSolver;
using TPhysics::RotateDir;

namespace {

class PuzzleSolverTest : public testing_support::PuzzleTest {};

TEST_F(PuzzleSolverTest, LandingBoxesAgreeWithTheGamesRolls) {
    BlockManager* mgr = MakeManager();
    // A unit cube each way, and a block two high, which lies down and stands up again.
    struct Case {
        RotateDir dir;
        Vector3 size;
    } cases[] = {{RotateDir::Up, {1, 1, 1}},    {RotateDir::Right, {1, 1, 1}}, {RotateDir::Down, {1, 1, 1}},
                 {RotateDir::Left, {1, 1, 1}},  {RotateDir::Left, {1, 2, 1}},  {RotateDir::Up, {1, 2, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (int)c.dir << " size y " << c.size.y);
        BlockRoller* b = MakeBlock("B", {0, c.size.y * 0.5f, 0}, c.dir, 3, c.size);
        StepFrames(1);
        Bounds model = b->GetComponent<MeshRenderer>()->bounds();
        for (int roll = 0; roll < 3; ++roll) {
            model = PuzzleSolver::RollBox(model, c.dir);
            ExpectNear(b->ShadowBounds().center, model.center);
            ExpectNear(b->ShadowBounds().size(), model.size());
            b->Rotate();
            SettleBlock(b);
            ExpectNear(b->GetComponent<MeshRenderer>()->bounds().center, model.center);
        }
        mgr->rotatedBlockRollers.clear();
        DestroyImmediate(b->gameObject());
    }
}

TEST_F(PuzzleSolverTest, FindsTheShortestOrderAroundBlockedRolls) {
    auto cell = [](float x, float z) { return Bounds({x, 0.5f, z}, {1, 1, 1}); };
    // Red must go up two; Blue stands in its way and must step aside first.
    std::vector<PuzzleBlockState> puzzle = {
        {"Red", cell(0, 0), RotateDir::Up, 0, 2, false},
        {"Blue", cell(0, -1), RotateDir::Right, 0, 1, false},
    };
    auto s = PuzzleSolver::Solve(puzzle);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->moves, (std::vector<int>{1, 0, 0}));

    // Yellow's target lies on Red's way: Red has to pass first.
    std::vector<PuzzleBlockState> trap = {
        {"Red", cell(0, 1), RotateDir::Up, 0, 3, false},
        {"Blue", cell(0, 0), RotateDir::Left, 0, 1, false},
        {"Yellow", cell(-1, -1), RotateDir::Left, 0, 1, false},
    };
    s = PuzzleSolver::Solve(trap);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->moves, (std::vector<int>{1, 0, 0, 0, 2}));
    // From the trap itself (Yellow already on Red's way) forward rolls cannot win.
    trap[2].box = cell(0, -1);
    trap[2].count = 1;
    trap[2].isRight = true;
    trap[1].box = cell(1, 0);
    trap[1].count = 1;
    trap[1].isRight = true;
    EXPECT_FALSE(PuzzleSolver::Solve(trap).has_value());
}

TEST_F(PuzzleSolverTest, AlreadySolvedNeedsNoRollAndPastTheTargetCannotWin) {
    auto cell = [](float x, float z) { return Bounds({x, 0.5f, z}, {1, 1, 1}); };
    std::vector<PuzzleBlockState> done = {{"A", cell(0, 0), RotateDir::Up, 1, 1, true}};
    auto s = PuzzleSolver::Solve(done);
    ASSERT_TRUE(s.has_value());
    EXPECT_TRUE(s->moves.empty());
    std::vector<PuzzleBlockState> past = {{"A", cell(0, 0), RotateDir::Up, 2, 1, false}};
    EXPECT_FALSE(PuzzleSolver::Solve(past).has_value());
    // A block at its target whose flag the level left false is only set right by rolling it.
    std::vector<PuzzleBlockState> unset = {{"A", cell(0, 0), RotateDir::Up, 0, 0, false}};
    EXPECT_FALSE(PuzzleSolver::Solve(unset).has_value());
}

TEST_F(PuzzleSolverTest, ItsCapBoundsEverySearchAndATooLargePuzzleSaysSo) {
    auto cell = [](float x, float z) { return Bounds({x, 0.5f, z}, {1, 1, 1}); };
    // Six blocks of 60 rolls each allow 61^6 states: refused before anything is searched.
    std::vector<PuzzleBlockState> huge;
    for (int i = 0; i < 6; ++i) huge.push_back({"B" + std::to_string(i), cell(4.0f * i, 0), RotateDir::Up, 0, 60, false});
    auto r = PuzzleSolver::Search(huge);
    EXPECT_EQ(r.outcome, PuzzleSolver::Outcome::TooLarge);
    EXPECT_EQ(r.solution.statesSearched, 0u);
    EXPECT_NE(r.why.find("more than 200000 (cap PuzzleSolver::kMaxStates)"), std::string::npos) << r.why;
    EXPECT_FALSE(PuzzleSolver::Solve(huge).has_value());
    // The cap is the caller's to lower: the same puzzle is too large under a cap below its 16 states.
    std::vector<PuzzleBlockState> apart = {{"A", cell(0, 0), RotateDir::Up, 0, 3, false},
                                           {"B", cell(5, 0), RotateDir::Up, 0, 3, false}};
    EXPECT_EQ(PuzzleSolver::Search(apart).outcome, PuzzleSolver::Outcome::Solved);
    auto capped = PuzzleSolver::Search(apart, 5);
    EXPECT_EQ(capped.outcome, PuzzleSolver::Outcome::TooLarge);
    EXPECT_EQ(capped.solution.statesSearched, 0u);
}

TEST_F(PuzzleSolverTest, StateOfReadsTheLiveBlocks) {
    MakeManager();
    BlockRoller* a = MakeBlock("A", {2, 0.5f, 1}, RotateDir::Down, 2);
    StepFrames(1);
    a->Rotate();
    SettleBlock(a);
    auto state = PuzzleSolver::StateOf({a, nullptr});
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0].name, "A");
    EXPECT_EQ(state[0].count, 1);
    EXPECT_EQ(state[0].target, 2);
    EXPECT_EQ(state[0].dir, RotateDir::Down);
    ExpectNear(state[0].box.center, {2, 0.5f, 2});
    auto s = PuzzleSolver::Solve(state);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->moves, (std::vector<int>{0}));
}

}  // namespace
