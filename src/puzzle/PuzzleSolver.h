// A solver for block-roll puzzles: a breadth-first search over roll sequences, for tests and tools
// (the autoplay bot plans its taps with it).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "puzzle/BlockRoller.h"

namespace Scripts::TamskGameKit::TPhysics {

struct PuzzleBlockState {
    std::string name;
    engine::Bounds box;  // the place the block fills now
    RotateDir dir = RotateDir::Up;
    int count = 0;       // net forward rolls so far
    int target = 0;
    bool isRight = false;  // the block's isRotateRightPosition now
};

struct PuzzleSolution {
    std::vector<int> moves;  // block indices, one forward roll each, first roll first
    size_t statesSearched = 0;
};

class PuzzleSolver {
public:
    // The box a block standing in `box` fills after one roll towards `dir` (about the bottom edge
    // on that side, landing on the ground).
    static engine::Bounds RollBox(const engine::Bounds& box, RotateDir dir);
    // Whether a block landing in `landing` is stopped by a block standing in `other`.
    static bool Blocks(const engine::Bounds& landing, const engine::Bounds& other);

    // The puzzle as its live blocks stand now (in their order), followed by the standing pieces of
    // their level that stop a roll as a block does: the board's rim.
    static std::vector<PuzzleBlockState> StateOf(const std::vector<BlockRoller*>& blocks);

    // The shortest sequence of forward rolls from `blocks` to every block standing right; none when
    // forward rolls alone cannot get there (a block past its target needs undos first).
    static std::optional<PuzzleSolution> Solve(const std::vector<PuzzleBlockState>& blocks, size_t maxStates = 2000000);
};

}  // namespace Scripts::TamskGameKit::TPhysics
