// The road strip follows the way line through curves, turns and paths, and breaks for jumps.
#include <gtest/gtest.h>

#include "PathFixture.h"
#include "path/RoadStrip.h"
#include "platform/render/Renderer.h"
#include "platform/tween/TweenPath.h"

using namespace engine;
using namespace path_test;

namespace {

class RoadTest : public PathTest {
protected:
    RoadStrip* MakeRoad(WayLineControl* line) {
        auto* go = GameObject::Create("Road");
        auto* rails = GameObject::Create("Rails", go->transform());
        auto* surfaceFilter = go->AddComponent<MeshFilter>();
        auto* railFilter = rails->AddComponent<MeshFilter>();
        auto* road = go->AddComponent<RoadStrip>();
        // The line and both mesh filters have to be in place before Build, which fills their
        // meshes.
        road->wayLine = line;
        road->surface = surfaceFilter;
        road->rails = railFilter;
        road->Build();
        return road;
    }

    // Whether the point lies over the road surface (seen from above).
    static bool OnSurface(const Mesh& m, Vector3 p) {
        // Gives twice the signed area of a, b, c in the ground plane; the sign tells on which side
        // of the edge from a to b the point c lies. Height is ignored.
        auto cross = [](Vector3 a, Vector3 b, Vector3 c) { return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x); };
        const auto& v = m.vertices();
        const auto& t = m.triangles();
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            Vector3 a = v[(size_t)t[i]], b = v[(size_t)t[i + 1]], c = v[(size_t)t[i + 2]];
            float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
            // The point is inside when the three signs do not disagree, whichever way the triangle
            // is wound; a point on an edge has a zero and counts as inside. In (x, z), for (0,0),
            // (4,0), (0,4), the point (1,1) gives 4, 8, 4 and is inside, while (5,1) gives 4 and
            // -8 and is outside.
            bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
            if (!(neg && pos)) return true;
        }
        return false;
    }
};

TEST_F(RoadTest, TheRunnerStaysOverTheRoadExceptInTheAirOverAJumpGap) {
    WayLineControl* line = MakeLine({
        {{0, 0, 0}, 0, ArriveState::Motion, NextBehavior::StraightLineMove},
        {{0, 0, 10}, 0, ArriveState::Motion, NextBehavior::CurveMove},
        {{10, 0, 20}, 90, ArriveState::Motion, NextBehavior::CurveMove},
        {{20, 0, 30}, 0, ArriveState::Motion, NextBehavior::Jump},
        {{20, 0, 42}, 0, ArriveState::Motion, NextBehavior::StarightLineAndTurn},
        {{20, 0, 50}, 0, ArriveState::Motion, NextBehavior::PathMove},
        {{26, 0, 62}, 0, ArriveState::Stop},
    });
    auto* pathGo = GameObject::Create("Path");
    auto* path = pathGo->AddComponent<TweenPath>();
    // The path starts from point 5 at z 50, which is not listed, and ends exactly on point 6.
    path->wps = {{20, 0, 54}, {26, 0, 58}, {26, 0, 62}};
    Point(line, 5)->tweenPath = path;
    StepFrames(1);
    RoadStrip* road = MakeRoad(line);

    auto pieces = road->CentreLines();
    // The jump from point 3 to point 4 splits the road: one piece covers points 0 to 3, the other
    // 4 to 6.
    ASSERT_EQ(pieces.size(), 2u) << "one gap, for the jump";
    const Mesh& surface = *road->surface->mesh;
    EXPECT_EQ(surface.InvalidTriangleIndices(), 0);
    EXPECT_GT(road->rails->mesh->vertexCount(), surface.vertexCount());
    // The jump spans z 30 to 42, so 36 is halfway.
    EXPECT_FALSE(OnSurface(surface, {20, 0, 36})) << "the middle of the jump is open";
    // The curve from (0, 10) to (10, 20) leaves along +z and bulges towards (0, 20), which puts
    // (10, 10) on its inner side.
    EXPECT_FALSE(OnSurface(surface, {10, 0, 10})) << "inside the bend is grass";

    MakeRunner(line, 8);
    runner->startMove();
    int samples = 0;
    // The sample limit ends the loop if the runner stays on the ground without reaching the last
    // point.
    while (runner->currentWayPoint.get() != Point(line, 6) && samples < 2000) {
        StepFrames(1);
        Vector3 p = runner->transform()->position();
        if (p.y > 0.01f) continue;  // in the air
        ++samples;
        // A miss ends the test at once, because later samples would most likely repeat the same
        // failure.
        ASSERT_TRUE(OnSurface(surface, p)) << p.x << ", " << p.z;
        // Room for the soldiers on both sides of the runner.
        for (Vector3 side : {Vector3(2.5f, 0, 0), Vector3(-2.5f, 0, 0), Vector3(0, 0, 2.5f), Vector3(0, 0, -2.5f)})
            EXPECT_TRUE(OnSurface(surface, p + side)) << p.x << ", " << p.z << " + " << side.x << ", " << side.z;
    }
    // Guards against an empty pass: without ground samples the checks in the loop would prove
    // nothing.
    EXPECT_GT(samples, 100);
    EXPECT_EQ(runner->currentWayPoint.get(), Point(line, 6));
}

TEST_F(RoadTest, MeshIsInTheRoadObjectsOwnAxes) {
    WayLineControl* line = MakeLine({{{0, 0, 0}}, {{0, 0, 10}, 0, ArriveState::Stop}});
    auto* go = GameObject::Create("Holder");
    go->transform()->set_position({100, 0, 0});
    RoadStrip* road = MakeRoad(line);
    // False keeps the local position, so the road moves to x 100 with its holder while the way
    // line stays at x 0.
    road->transform()->SetParent(go->transform(), false);
    // Built again because the first mesh was made before the road object moved.
    road->Build();
    const Bounds& b = road->surface->mesh->bounds();
    // The line at world x 0 lies at 0 - 100 = -100 seen from the road object.
    EXPECT_NEAR(b.center.x, -100, 1e-3f);
    EXPECT_NEAR(b.size().x, road->width, 1e-3f);
    // The strip runs past both ends of the line: 10 units between the points, plus the lead before
    // and the tail after.
    EXPECT_NEAR(b.size().z, 10 + road->lead + road->tail, 1e-3f);
}

}  // namespace
