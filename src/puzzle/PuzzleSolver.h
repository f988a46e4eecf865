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
    // The board's cell: blocks stand on whole cells and roll from cell to cell.
    static constexpr float kCell = 1.0f;
    // The most puzzle states a search visits: it bounds the time and memory of every solve (check,
    // game start, bot, simulator); a puzzle that needs more is too large.
    static constexpr size_t kMaxStates = 200000;

    enum class Outcome { Solved, Unsolvable, TooLarge };
    struct SearchResult {
        Outcome outcome = Outcome::Unsolvable;
        PuzzleSolution solution;  // when solved
        std::string why;          // when too large: what passed the cap
    };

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
    static std::optional<PuzzleSolution> Solve(const std::vector<PuzzleBlockState>& blocks, size_t maxStates = kMaxStates);
    // The same search, saying whether the puzzle has no solution or is too large to search within
    // `maxStates` (known before searching when the blocks' roll counts allow more states than that).
    static SearchResult Search(const std::vector<PuzzleBlockState>& blocks, size_t maxStates = kMaxStates);
};

}  // namespace Scripts::TamskGameKit::TPhysics
