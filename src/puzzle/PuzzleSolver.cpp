#include "puzzle/PuzzleSolver.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>

#include "flow/Scene.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace Scripts::TamskGameKit::TPhysics {

namespace {
constexpr float kOverlap = 0.0001f;
}

Bounds PuzzleSolver::RollBox(const Bounds& box, RotateDir dir) {
    // The horizontal axis the block moves along and the side it tips over.
    const int along = (dir == RotateDir::Up || dir == RotateDir::Down) ? 2 : 0;
    const float towards = (dir == RotateDir::Down || dir == RotateDir::Left) ? 1.0f : -1.0f;
    Vector3 size = box.size();
    const float edge = box.center[along] + towards * box.extents[along];
    const float oldHeight = size.y;
    size.y = size[along];
    size[along] = oldHeight;
    Vector3 centre = box.center;
    centre[along] = edge + towards * size[along] * 0.5f;
    centre.y = box.min().y + size.y * 0.5f;
    return Bounds(centre, size);
}

bool PuzzleSolver::Blocks(const Bounds& landing, const Bounds& other) {
    // How a rolling block judges what it touches, and how the solver plans. The block's logged
    // measure alone misreads two cases: an axis whose overlap is exactly 0 is left out of its
    // product, so a block merely touching the landing place face to face weighs as much as the other
    // two axes' overlaps; and a product of exactly 1, a block filling the whole landing place, reads
    // as 0. A block takes the place when it overlaps it on every axis beyond rounding error.
    float volume = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float o = landing.extents[i] + other.extents[i] - std::fabs(landing.center[i] - other.center[i]);
        if (o <= kOverlap) return false;
        volume *= o;
    }
    return volume > kOverlap;
}

std::vector<PuzzleBlockState> PuzzleSolver::StateOf(const std::vector<BlockRoller*>& blocks) {
    std::vector<PuzzleBlockState> out;
    for (BlockRoller* b : blocks) {
        if (!b) continue;
        PuzzleBlockState s;
        s.name = b->gameObject()->name();
        if (auto* r = b->GetComponent<MeshRenderer>()) s.box = r->bounds();
        s.dir = b->dir;
        s.count = b->currentRotateCount;
        s.target = b->targetRotateCount;
        s.isRight = b->isRotateRightPosition;
        out.push_back(s);
    }
    // The standing pieces of the blocks' level (the board's rim) carry the block tag, so a rolling
    // block judges them as it judges a block; with no roller of their own they never move.
    GameObject* level = nullptr;
    for (BlockRoller* b : blocks)
        for (Transform* t = b ? b->transform() : nullptr; t && !level; t = t->parent())
            if (t->GetComponent<Scene::BaseScene>()) level = t->gameObject();
    if (!level)
        for (BlockRoller* b : blocks)
            if (b && !level) level = b->transform()->root()->gameObject();
    if (level)
        for (MeshRenderer* r : level->GetComponentsInChildren<MeshRenderer>()) {
            GameObject* go = r->gameObject();
            if (!go->CompareTag("RollerBlock") || go->GetComponent<BlockRoller>() || go->IsBeingDestroyed()) continue;
            PuzzleBlockState s;
            s.name = go->name();
            s.box = r->bounds();
            s.isRight = true;
            out.push_back(s);
        }
    return out;
}

std::optional<PuzzleSolution> PuzzleSolver::Solve(const std::vector<PuzzleBlockState>& blocks, size_t maxStates) {
    SearchResult r = Search(blocks, maxStates);
    if (r.outcome != Outcome::Solved) return std::nullopt;
    return r.solution;
}

PuzzleSolver::SearchResult PuzzleSolver::Search(const std::vector<PuzzleBlockState>& blocks, size_t maxStates) {
    SearchResult result;
    const size_t n = blocks.size();
    // Each block's rolls left bound the states: their product, before anything is allocated.
    double states = 1;
    for (const auto& b : blocks) states *= (double)std::max(0, b.target - b.count) + 1;
    if (states > (double)maxStates) {
        char text[160];
        std::snprintf(text, sizeof text, "its blocks' rolls allow %.0f states, more than %zu (cap PuzzleSolver::kMaxStates)", states, maxStates);
        result.outcome = Outcome::TooLarge;
        result.why = text;
        return result;
    }
    // Each block moves only its own way, so its place is a function of its own roll count: the
    // places after 0..(target - count) more rolls, worked out once.
    std::vector<std::vector<Bounds>> places(n);
    for (size_t i = 0; i < n; ++i) {
        places[i].push_back(blocks[i].box);
        for (int k = blocks[i].count; k < blocks[i].target; ++k) places[i].push_back(RollBox(places[i].back(), blocks[i].dir));
    }
    auto solved = [&](const std::vector<int>& rolls) {
        for (size_t i = 0; i < n; ++i) {
            const bool right = rolls[i] == 0 ? blocks[i].isRight : blocks[i].count + rolls[i] == blocks[i].target;
            if (!right) return false;
        }
        return true;
    };

    using State = std::vector<int>;
    std::map<State, std::pair<State, int>> from;  // state -> (previous state, block rolled)
    std::deque<State> open;
    const State start(n, 0);
    from[start] = {start, -1};
    open.push_back(start);
    PuzzleSolution& solution = result.solution;
    while (!open.empty()) {
        State s = open.front();
        open.pop_front();
        ++solution.statesSearched;
        if (solved(s)) {
            for (State at = s; at != start; at = from[at].first) solution.moves.insert(solution.moves.begin(), from[at].second);
            result.outcome = Outcome::Solved;
            return result;
        }
        if (solution.statesSearched >= maxStates) {
            result.outcome = Outcome::TooLarge;
            result.why = "the search passed " + std::to_string(maxStates) + " states (cap PuzzleSolver::kMaxStates)";
            return result;
        }
        for (size_t i = 0; i < n; ++i) {
            // Rolling past the target can only be taken back by an undo: never part of a solution.
            if (s[i] + 1 >= (int)places[i].size()) continue;
            const Bounds& landing = places[i][(size_t)s[i] + 1];
            bool free = true;
            for (size_t j = 0; j < n && free; ++j)
                if (j != i && Blocks(landing, places[j][(size_t)s[j]])) free = false;
            if (!free) continue;
            State next = s;
            ++next[i];
            if (from.count(next)) continue;
            from[next] = {s, (int)i};
            open.push_back(next);
        }
    }
    result.outcome = Outcome::Unsolvable;
    return result;
}

}  // namespace Scripts::TamskGameKit::TPhysics
