// Drag steering: the object keeps its offset from the pointer along world x, within the road.
#include <gtest/gtest.h>

#include "PathFixture.h"
#include "platform/input/Input.h"

using namespace engine;
using namespace path_test;

namespace {

// The camera sits at z -10 looking along +z, so an object at z 3 is 13 units deep. The steered
// object gets a parent because the distance limit is measured from it.
class SteeringTest : public PathTest {
protected:
    void SetUp() override {
        PathTest::SetUp();
        auto* camGo = GameObject::Create("Camera");
        camGo->transform()->set_position({0, 0, -10});
        cam = camGo->AddComponent<Camera>();
        auto* parent = GameObject::Create("Runner");
        auto* go = GameObject::Create("Steering", parent->transform());
        steer = go->AddComponent<PlayerMoveControl>();
        steer->playerMoveCamera = cam;
        // One frame passes before any pointer input, so the tests start with components that have
        // already been stepped.
        StepFrames(1);
    }
    // Drops the depth, leaving a pixel position that can go straight to PointerDown and
    // PointerMove.
    Vector2 ScreenOf(Vector3 p) const {
        Vector3 s = cam->WorldToScreenPoint(p);
        return {s.x, s.y};
    }
    Transform* obj() const { return steer->transform(); }

    Camera* cam = nullptr;
    PlayerMoveControl* steer = nullptr;
};

TEST_F(SteeringTest, KeepsTheOffsetFromThePointerAtThePressDepth) {
    obj()->set_position({1, 0.5f, 3});
    // Pressing 40 pixels right of the object gives a non-zero offset, so snapping to the pointer
    // would fail the test.
    const Vector2 start = ScreenOf(obj()->position()) + Vector2(40, 0);
    PointerDown(start);
    EXPECT_EQ(obj()->position(), Vector3(1, 0.5f, 3)) << "a press alone does not move it";
    PointerMove(start + Vector2(100, 0));
    // World width of 100 pixels at depth 13, taken from the camera so that the test holds for
    // other lenses and screen sizes.
    const float worldPer100 = cam->ScreenToWorldPoint({100, 0, 13}).x - cam->ScreenToWorldPoint({0, 0, 13}).x;
    EXPECT_NEAR(obj()->position().x, 1 + worldPer100, 1e-3f);
    EXPECT_NEAR(ScreenOf(obj()->position()).x, start.x + 100 - 40, 0.05f);
    EXPECT_EQ(obj()->position().y, 0.5f);
    EXPECT_EQ(obj()->position().z, 3);
    // Only x follows the pointer.
    PointerMove(start + Vector2(100, 300));
    EXPECT_NEAR(obj()->position().x, 1 + worldPer100, 1e-3f);
    EXPECT_EQ(obj()->position().z, 3);
    PointerUp(start + Vector2(100, 300));
}

TEST_F(SteeringTest, DistanceLimitKeepsTheObjectNearItsParent) {
    struct Case {
        float limit;
        float parentX;
        float wantLow, wantHigh;
    };
    // The range is centred on the parent's world x: limit 2 with the parent at 5 gives 5 - 2 = 3
    // to 5 + 2 = 7. Limit 0 switches clamping off, and that row's wide bounds are not compared.
    const Case cases[] = {{2, 0, -2, 2}, {2, 5, 3, 7}, {0, 0, -1e9f, 1e9f}};
    for (const Case& c : cases) {
        obj()->parent()->set_position({c.parentX, 0, 0});
        obj()->set_localPosition({0, 0, 0});
        steer->distanceLimit = c.limit;
        const Vector2 at = ScreenOf(obj()->position());
        PointerDown(at);
        // 3000 pixels overshoots the limit, so the object must stop at the bound itself.
        PointerMove(at + Vector2(3000, 0));
        if (c.limit > 0) EXPECT_NEAR(obj()->position().x, c.wantHigh, 1e-4f) << c.limit << " " << c.parentX;
        else EXPECT_GT(obj()->position().x, 20) << "no limit: follows without bound";
        PointerMove(at - Vector2(3000, 0));
        if (c.limit > 0) EXPECT_NEAR(obj()->position().x, c.wantLow, 1e-4f) << c.limit << " " << c.parentX;
        else EXPECT_LT(obj()->position().x, -20);
        PointerUp(at);
    }
}

TEST_F(SteeringTest, DisabledItSeesNothingAndReenabledItJumpsToThePointer) {
    const Vector2 at = ScreenOf(obj()->position()) + Vector2(-50, 0);
    PointerDown(at);
    // Kept to show later that the press made while disabled did not replace it.
    const Vector3 offset = steer->offset;
    steer->set_enabled(false);
    PointerMove(at + Vector2(200, 0));
    EXPECT_EQ(obj()->position().x, 0);
    PointerUp(at + Vector2(200, 0));
    PointerDown(at + Vector2(300, 0));
    EXPECT_EQ(steer->offset, offset) << "a press while off is not seen";
    // Switched on while still held: the next frame puts it at the pointer plus the old offset.
    steer->set_enabled(true);
    StepFrames(1);
    // The pointer is projected back at the depth the control holds, the same plane in which the
    // offset applies.
    const Vector3 p = cam->ScreenToWorldPoint({at.x + 300, at.y, steer->depth.z});
    EXPECT_NEAR(obj()->position().x, p.x + offset.x, 1e-4f);
    EXPECT_FALSE(steer->isPress);
}

}  // namespace
