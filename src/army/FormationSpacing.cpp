#include "army/FormationSpacing.h"

#include <algorithm>
#include <cmath>

namespace army_spacing {

namespace {

// Cells of a uniform grid as wide as the widest pair can reach, so a member's overlaps lie in the
// 3x3 cells around it. A key packs the cell (row by row, offset to stay positive) above the index,
// so the sorted keys run through each row of cells from left to right.
constexpr int64_t kCells = 1 << 16;
constexpr int kIndexBits = 24;

int64_t CellOf(float v, float size) { return std::clamp<int64_t>((int64_t)std::floor(v / size) + kCells / 2, 1, kCells - 2); }
uint64_t CellKey(int64_t cx, int64_t cz) { return (uint64_t)(cz * kCells + cx) << kIndexBits; }

}  // namespace

bool SpreadApart(std::vector<Member>& members, Scratch& scratch, float share) {
    const size_t n = members.size();
    if (n < 2 || n >= (size_t(1) << kIndexBits)) return false;
    float widest = 0;
    for (const Member& m : members) widest = std::max(widest, m.radius);
    if (!(widest > 0)) return false;
    const float cell = 2.0f * widest;
    auto& keys = scratch.keys;
    keys.resize(n);
    scratch.moves.assign(n, engine::Vector3(0, 0, 0));
    for (size_t i = 0; i < n; ++i)
        keys[i] = CellKey(CellOf(members[i].position.x, cell), CellOf(members[i].position.z, cell)) | (uint64_t)i;
    std::sort(keys.begin(), keys.end());
    bool moved = false;
    auto pair = [&](size_t i, size_t j) {
        const Member& a = members[i];
        const Member& b = members[j];
        const float reach = a.radius + b.radius;
        float x = a.position.x - b.position.x, z = a.position.z - b.position.z;
        const float d2 = x * x + z * z;
        if (d2 >= reach * reach) return;
        float d = std::sqrt(d2);
        if (d < 1e-5f) {  // one spot: the later member of the list steps along +x
            x = i > j ? 1.0f : -1.0f;
            z = 0;
            d = 0;
        } else {
            x /= d;
            z /= d;
        }
        const float push = (reach - d) * share;
        scratch.moves[i].x += x * push;
        scratch.moves[i].z += z * push;
        scratch.moves[j].x -= x * push;
        scratch.moves[j].z -= z * push;
        moved = true;
    };
    // Each pair once: a member meets the rest of its own row up to the next cell, and the three
    // cells of the row above (whose start only moves forward as the walk does).
    size_t above = 0;
    for (size_t p = 0; p < n; ++p) {
        const uint64_t cellKey = keys[p] >> kIndexBits << kIndexBits;
        const int64_t cz = (int64_t)(cellKey >> kIndexBits) / kCells, cx = (int64_t)(cellKey >> kIndexBits) % kCells;
        const size_t i = (size_t)(keys[p] & ((uint64_t(1) << kIndexBits) - 1));
        const uint64_t rowEnd = CellKey(cx + 2, cz);
        for (size_t q = p + 1; q < n && keys[q] < rowEnd; ++q) pair(i, (size_t)(keys[q] & ((uint64_t(1) << kIndexBits) - 1)));
        const uint64_t upFrom = CellKey(cx - 1, cz + 1), upTo = CellKey(cx + 2, cz + 1);
        while (above < n && keys[above] < upFrom) ++above;
        for (size_t q = above; q < n && keys[q] < upTo; ++q) pair(i, (size_t)(keys[q] & ((uint64_t(1) << kIndexBits) - 1)));
    }
    if (!moved) return false;
    for (size_t i = 0; i < n; ++i) {
        members[i].position.x += scratch.moves[i].x;
        members[i].position.z += scratch.moves[i].z;
    }
    return true;
}

}  // namespace army_spacing
