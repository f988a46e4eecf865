// What the autoplay bot sees of the road's hazards, and where it steers the army past them.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/math/Math.h"

namespace engine {
class World;
}

namespace tools {

// Ground area (world x and z) where a hazard can hurt.
struct HazardZone {
    float xMin = 0, xMax = 0, zMin = 0, zMax = 0;
};

// Watches the hazards on screen. A swinging or spinning part widens its zone as it moves, the way
// a player learns how far a blade sweeps; a tower covers the half of the road on its side.
class HazardSight {
public:
    // How far a tower's guns reach along the road, behind and ahead of it.
    static constexpr float kTowerReach = 6.5f;

    // Looks once; `roadCentreX` is where the middle of the road is at the army.
    void Look(engine::World& world, float roadCentreX);
    std::vector<HazardZone> Zones() const;
    void Forget() { seen_.clear(); }

private:
    std::map<int, engine::Bounds> seen_;  // by hazard object id
};

struct SteerSituation {
    float runnerX = 0;      // the road centre the army is kept around
    float armyZ = 0;        // the army's front
    float armyBackZ = 0;    // its last row
    float armyHalfWidth = 0.5f;
    float limit = 2.5f;     // how far from the centre steering can take it
    float currentOffset = 0;
};

struct HazardSteer {
    float offset = 0;  // sideways from the road centre
    float zStart = 0;  // where the nearest of the zones it steers for begins
};

// Where to steer for the zones the army is about to meet on its stretch of road, or none when no
// hazard is close. `avoid` keeps the army's width clear of them (the least overlap, then the least
// steering); otherwise the army's centre goes into the nearest one.
std::optional<HazardSteer> PlanHazardSteer(const std::vector<HazardZone>& zones, const SteerSituation& s, bool avoid);

}  // namespace tools
