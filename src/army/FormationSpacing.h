// Keeps an army's soldiers apart in code: their bodies share a crowd, so the physics gives them no
// contacts among themselves, and this spreads overlapping ones apart on the ground instead, a
// little each physics step, as the contacts used to push them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/Math.h"

namespace army_spacing {

struct Member {
    engine::Vector3 position;  // world; only x and z are read and moved
    float radius = 0;
};

// Moves every member that overlaps others away from them, each by `share` of every overlap along
// the line between their centres on the ground (members at one spot part along x, in list order).
// Reads the positions as they were before the pass, so the list's order changes nothing else.
// The default parts a pair by a fifth of its overlap a step, as the contacts did for an army at
// rest. Returns whether anything moved. `scratch` is kept by the caller so a step allocates nothing.
struct Scratch {
    std::vector<uint64_t> keys;  // (cell, index), sorted
    std::vector<engine::Vector3> moves;
};
bool SpreadApart(std::vector<Member>& members, Scratch& scratch, float share = 0.1f);

}  // namespace army_spacing
