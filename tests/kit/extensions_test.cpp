/*
 * Drives the transform and component helpers of Extensions against a live world object and reads
 * the results back from the transform. The fixture builds one object per test after the base world
 * is up, and the test bodies chain several helper calls, so a later expectation builds on the
 * angles left by the earlier ones. The angle mapping is tested first without a world, since the
 * fixture's own comparisons rely on it.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "kit/MyEvent/EventTrigger.h"
#include "kit/Tools/Extensions.h"
#include "platform/tween/Tween.h"

using Scripts::TamskGameKit::Tools::Extensions;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

class ExtensionsTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        go = engine::GameObject::Create("T");
        t = go->transform();
    }
    // Signed angles, so 350 and -10 compare equal.
    static Vector3 Signed(Vector3 e) {
        return {Extensions::AngleBeyond360FixTo180(e.x), Extensions::AngleBeyond360FixTo180(e.y),
                Extensions::AngleBeyond360FixTo180(e.z)};
    }
    // The slack of 1e-3 absorbs float rounding in rotation arithmetic, where exact equality would
    // be brittle.
    static void ExpectNear(Vector3 a, Vector3 b) {
        EXPECT_NEAR(a.x, b.x, 1e-3);
        EXPECT_NEAR(a.y, b.y, 1e-3);
        EXPECT_NEAR(a.z, b.z, 1e-3);
    }
    engine::GameObject* go = nullptr;
    engine::Transform* t = nullptr;
};

TEST(AngleBeyond360FixTo180, MapsToTheSignedRange) {
    // The range is open at -180 and closed at 180: 180 stays, while 181 becomes 181 - 360 = -179.
    // Input that is already negative passes through, as -10 shows.
    const std::pair<float, float> cases[] = {{0, 0}, {90, 90}, {180, 180}, {181, -179}, {270, -90}, {360, 0}, {-10, -10}};
    for (auto [in, out] : cases) EXPECT_FLOAT_EQ(Extensions::AngleBeyond360FixTo180(in), out) << in;
}

TEST_F(ExtensionsTest, OneCoordinateAndReset) {
    t->set_localPosition(Vector3(1, 2, 3));
    Extensions::SetLocalPositionX(t, 9);
    Extensions::SetLocalPositionY(t, 8);
    Extensions::SetLocalPositionZ(t, 7);
    ExpectNear(t->localPosition(), Vector3(9, 8, 7));
    t->set_localRotation(Quaternion::Euler(Vector3(10, 20, 30)));
    t->set_localScale(Vector3(2, 2, 2));
    Extensions::ResetLocalParameter(t);
    ExpectNear(t->localPosition(), Vector3(0, 0, 0));
    ExpectNear(t->localScale(), Vector3(1, 1, 1));
    ExpectNear(t->localEulerAngles(), Vector3(0, 0, 0));
}

TEST_F(ExtensionsTest, EulerTurnsWithAndWithoutLimits) {
    t->set_eulerAngles(Vector3(10, 20, 30));
    // The rotate helpers add to the current angles: 10 + 5 and 20 + 5, with z left at 30 because a
    // Vector2 carries no third angle.
    Extensions::SetEulerRotateVector2(t, Vector2(5, 5));
    ExpectNear(Signed(t->eulerAngles()), Vector3(15, 25, 30));
    Extensions::SetEulerRotateVector3(t, Vector3(1, 2, 3));
    ExpectNear(Signed(t->eulerAngles()), Vector3(16, 27, 33));
    // The "With" helpers replace x and y instead of adding, so 16 and 27 become -5 and 40 while z
    // keeps 33.
    Extensions::SetEulerWithVector2(t, Vector2(-5, 40));
    ExpectNear(Signed(t->eulerAngles()), Vector3(-5, 40, 33));

    t->set_eulerAngles(Vector3(0, 0, 30));
    // 350 has to become -10 before the limits apply; clamped as it stands it would end at 20. The
    // z limits of 0 and 0 have no effect, since z stays 30.
    Extensions::SetEulerWithVector2Limit(t, Vector2(350, 10), Vector3(-20, -20, 0), Vector3(20, 20, 0));
    ExpectNear(Signed(t->eulerAngles()), Vector3(-10, 10, 30));
    // 60 is cut to 20, and 300 counts as -60 and is cut to -20.
    Extensions::SetEulerWithVector2Limit(t, Vector2(60, 300), Vector3(-20, -20, 0), Vector3(20, 20, 0));
    ExpectNear(Signed(t->eulerAngles()), Vector3(20, -20, 30));
    t->set_eulerAngles(Vector3(10, 10, 0));
    // The limits apply to the sum, not to the step: 10 + 15 = 25 gives 20, and 10 - 40 = -30 gives
    // -20.
    Extensions::SetEulerRotateVector2WithLimit(t, Vector2(15, -40), Vector3(-20, -20, 0), Vector3(20, 20, 0));
    ExpectNear(Signed(t->eulerAngles()), Vector3(20, -20, 0));
}

TEST_F(ExtensionsTest, GetOrAddComponentAddsOnlyWhenMissing) {
    using Scripts::TamskGameKit::MyEvent::EventTrigger;
    auto* a = Extensions::GetOrAddComponent<EventTrigger>(go);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Extensions::GetOrAddComponent<EventTrigger>(go), a);
    EXPECT_EQ(go->GetComponents<EventTrigger>().size(), 1u);
}

TEST_F(ExtensionsTest, AutoRotateSpinsOnceEveryFourSecondsAtNinety) {
    t->set_localEulerAngles(Vector3(0, 0, 0));
    engine::Sequence s = Extensions::SetAutoRotateY(t, 90);
    ASSERT_TRUE(s.IsActive());
    // One turn takes 360 / 90 = 4 seconds. The loop count of -1 below means it repeats without
    // end, so the duration is asked for a single loop.
    EXPECT_FLOAT_EQ(s.Duration(false), 4.0f);
    EXPECT_EQ(s.Loops(), -1);
    // Turning about +y takes forward from +z to +x, then to -z.
    StepSeconds(1.0);
    ExpectNear(t->forward(), Vector3(1, 0, 0));
    StepSeconds(1.0);
    ExpectNear(t->forward(), Vector3(0, 0, -1));
    StepSeconds(3.0);  // 5 s: the second turn is a quarter on
    ExpectNear(t->forward(), Vector3(1, 0, 0));
    EXPECT_TRUE(s.IsActive());
    ExpectNear(t->up(), Vector3(0, 1, 0));
}

}  // namespace
