#include "tools/HazardSight.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "combat/RegularMovingBody.h"
#include "combat/ShotTower.h"
#include "combat/Trap.h"
#include "platform/core/World.h"
#include "platform/render/Renderer.h"

using namespace engine;
using Scripts::TamskGameKit::Tools::RegularMovingBody;
using Scripts::TamskGameKit::Tools::ShotTower;
using Scripts::TamskGameKit::Tools::Trap;

namespace tools {

namespace {
constexpr float kLookBehind = 0.5f;  // still steering while the army's last row passes a zone
constexpr float kStretchWidth = 4.0f;  // zones farther sideways lie on another stretch of road
constexpr float kLookAhead = 11.0f;  // about two seconds of running
constexpr float kMargin = 0.6f;      // a soldier's girth and a little room, beyond the outermost soldiers' centres

bool IsBulletInFlight(const GameObject* go) {
    auto* body = go->GetComponent<RegularMovingBody>();
    return body && body->type == RegularMovingBody::RegularMovingType::Bullet;
}

// The visible extent of an object and its children.
std::optional<Bounds> VisibleBounds(GameObject* go) {
    std::optional<Bounds> out;
    for (Renderer* r : go->GetComponentsInChildren<Renderer>()) {
        if (!r->enabled()) continue;
        if (out) out->Encapsulate(r->bounds());
        else out = r->bounds();
    }
    return out;
}

float Overlap(float a0, float a1, float b0, float b1) { return std::max(0.0f, std::min(a1, b1) - std::max(a0, b0)); }
}  // namespace

void HazardSight::Look(World& world, float roadCentreX) {
    std::map<int, Bounds> now;
    for (Trap* t : world.FindObjectsOfTypeAnyOrder<Trap>()) {
        GameObject* go = t->gameObject();
        if (IsBulletInFlight(go)) continue;
        std::optional<Bounds> b = VisibleBounds(go);
        if (!b) b = Bounds(go->transform()->position(), Vector3::one());
        auto it = seen_.find(go->GetInstanceID());
        if (it != seen_.end()) b->Encapsulate(it->second);
        now.emplace(go->GetInstanceID(), *b);
    }
    for (ShotTower* tower : world.FindObjectsOfTypeAnyOrder<ShotTower>()) {
        const Vector3 p = tower->transform()->position();
        Bounds b;
        b.SetMinMax(Vector3(std::min(p.x, roadCentreX), 0, p.z - kTowerReach),
                    Vector3(std::max(p.x, roadCentreX), 2, p.z + kTowerReach));
        now.emplace(tower->gameObject()->GetInstanceID(), b);
    }
    seen_ = std::move(now);  // a hazard that is gone from sight is forgotten
}

std::vector<HazardZone> HazardSight::Zones() const {
    std::vector<HazardZone> out;
    out.reserve(seen_.size());
    for (auto& [id, b] : seen_) out.push_back({b.min().x, b.max().x, b.min().z, b.max().z});
    return out;
}

std::optional<HazardSteer> PlanHazardSteer(const std::vector<HazardZone>& zones, const SteerSituation& s, bool avoid) {
    std::vector<const HazardZone*> ahead;
    for (const HazardZone& z : zones) {
        const bool alongside = z.zMax >= std::min(s.armyBackZ, s.armyZ) - kLookBehind && z.zMin <= s.armyZ + kLookAhead;
        const bool onStretch = z.xMax >= s.runnerX - kStretchWidth && z.xMin <= s.runnerX + kStretchWidth;
        if (alongside && onStretch) ahead.push_back(&z);
    }
    if (ahead.empty()) return std::nullopt;
    const HazardZone* nearest =
        *std::min_element(ahead.begin(), ahead.end(), [](auto* a, auto* b) { return a->zMin < b->zMin; });
    if (!avoid)
        return HazardSteer{std::clamp(0.5f * (nearest->xMin + nearest->xMax) - s.runnerX, -s.limit, s.limit), nearest->zMin};
    float best = s.currentOffset, bestCost = std::numeric_limits<float>::max();
    const int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        const float off = -s.limit + 2.0f * s.limit * float(i) / float(steps);
        const float half = s.armyHalfWidth + kMargin;
        const float x0 = s.runnerX + off - half, x1 = s.runnerX + off + half;
        float cost = 0;
        // The zone met first counts most: a wide army may have to brush a later one to clear it.
        for (const HazardZone* z : ahead)
            cost += Overlap(x0, x1, z->xMin, z->xMax) / (1.0f + 0.5f * std::max(0.0f, z->zMin - nearest->zMin));
        cost = cost * 100.0f + std::abs(off - s.currentOffset);  // clear of harm first, then the least steering
        if (cost < bestCost) bestCost = cost, best = off;
    }
    return HazardSteer{best, nearest->zMin};
}

}  // namespace tools
