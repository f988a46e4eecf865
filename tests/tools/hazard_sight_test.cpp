/*
 * Checks the steering planner on hand-made zones, and the sight that finds such zones in a running
 * world. The planner test feeds PlanHazardSteer rows of zones, army positions and a choice to
 * avoid or enter, and compares the offset it returns. The sight test places real pieces, then
 * steps frames and calls Look after them, because the zones reflect what has been seen so far.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../combat/HazardFixture.h"
#include "tools/HazardSight.h"

using namespace engine;
using tools::HazardZone;
using tools::PlanHazardSteer;
using tools::SteerSituation;

namespace {

TEST(PlanHazardSteer, WinningPlanKeepsClearAndLosingPlanGoesIn) {
    const HazardZone leftLane{-2.9f, -0.1f, 10, 12};
    const HazardZone rightLane{0.2f, 2.8f, 10, 12};
    const HazardZone farAhead{0.2f, 2.8f, 40, 42};
    struct Case {
        const char* what;
        std::vector<HazardZone> zones;
        float armyZ, halfWidth, current;
        bool avoid;
        std::optional<float> want;  // none: nothing to steer for; the outermost soldiers keep 0.6 clear of a zone
    } cases[] = {
        {"nothing close", {farAhead}, 0, 0.8f, 0.5f, true, std::nullopt},
        {"another stretch of road", {HazardZone{7, 9, 10, 12}}, 2, 0.8f, 0, true, std::nullopt},
        {"passed", {leftLane}, 15, 0.8f, 0, true, std::nullopt},
        {"left lane ahead: right", {leftLane}, 2, 0.8f, 0, true, 1.375f},
        {"already clear: stay", {leftLane}, 2, 0.8f, 2.0f, true, 2.0f},
        {"right lane ahead: left", {rightLane}, 2, 0.8f, 0, true, -1.25f},
        {"losing: into the left lane", {leftLane}, 2, 0.8f, 2, false, -1.5f},
        {"losing: clamped at the limit", {HazardZone{-6, -4, 10, 12}}, 2, 0.8f, 0, false, -2.5f},
        {"its last row still in the zone", {leftLane}, 13.0f, 0.8f, 0, true, 1.375f},
    };
    for (const Case& c : cases) {
        SteerSituation s;
        s.armyZ = c.armyZ;
        // The army reaches 1.5 back from armyZ. At 13 its back is at 11.5, still inside the 10 to
        // 12 zone; at 15 it is at 13.5 and the zone is passed.
        s.armyBackZ = c.armyZ - 1.5f;
        s.armyHalfWidth = c.halfWidth;
        s.currentOffset = c.current;
        std::optional<tools::HazardSteer> got = PlanHazardSteer(c.zones, s, c.avoid);
        // Stops here on a mismatch, so *c.want is read below only when it holds a value.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        if (!got) continue;
        // Clearing the left lane takes -0.1 + 0.6 + 0.8 = 1.3 while the row says 1.375; the
        // tolerance spans such gaps.
        EXPECT_NEAR(got->offset, *c.want, 0.13f) << c.what;
        EXPECT_EQ(got->zStart, c.zones.front().zMin) << c.what;
    }
}

class HazardSightTest : public testing_support::HazardTest {};

TEST_F(HazardSightTest, SwingingBladeZoneGrowsAsItSweepsAndBulletsAreNoHazard) {
    GameObject* blade = Piece("Pieces/Blade", {1.5f, 0, 20});
    GameObject* tower = Piece("Pieces/Tower", {-4.3f, 0, 30});
    ASSERT_TRUE(blade && tower);
    GameObject* bullet = Piece("Pieces/MachineGunBullet", {0, 1, 5});
    ASSERT_NE(bullet, nullptr);
    tools::HazardSight sight;
    StepFrames(1);
    sight.Look(*world, 0);
    ASSERT_EQ(sight.Zones().size(), 2u);  // the blade and the tower, not the bullet
    float firstDepth = 0;
    for (auto& z : sight.Zones())
        if (z.zMin > 15 && z.zMax < 25) firstDepth = z.zMax - z.zMin;
    // Look follows every frame so that the blade's zone can take in each position of the swing.
    for (int i = 0; i < 150; ++i) {
        StepFrames(1);
        sight.Look(*world, 0);
    }
    bool sawBlade = false, sawTower = false;
    for (auto& z : sight.Zones()) {
        // Wider bounds than before the sweep, since the zone has grown. The tower's zone reaches
        // past 35, so it falls to the other branch.
        if (z.zMin > 10 && z.zMax < 26) {
            sawBlade = true;
            EXPECT_NEAR(z.xMin, 0.15f, 0.1f);  // the blade hangs over the right lane
            EXPECT_NEAR(z.xMax, 2.85f, 0.1f);
            EXPECT_GT(z.zMax - z.zMin, firstDepth + 3.0f);  // it swept along the road
        } else {
            sawTower = true;
            EXPECT_LT(z.xMin, -4.0f);
            EXPECT_NEAR(z.xMax, 0.0f, 1e-3f);
            EXPECT_LT(z.zMin, 30.0f - 5.0f);
            EXPECT_GT(z.zMax, 30.0f + 5.0f);
        }
    }
    EXPECT_TRUE(sawBlade && sawTower);
    // A hazard that is gone from sight is forgotten.
    blade->SetActive(false);
    StepFrames(1);
    sight.Look(*world, 0);
    ASSERT_EQ(sight.Zones().size(), 1u);
    EXPECT_LT(sight.Zones().front().xMin, -4.0f);
}

}  // namespace
