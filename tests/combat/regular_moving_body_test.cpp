#include <gtest/gtest.h>

#include "HazardFixture.h"
#include "combat/RegularMovingBody.h"
#include "platform/tween/Tween.h"

using namespace engine;
using namespace Scripts::TamskGameKit::Tools;
using MovingType = RegularMovingBody::RegularMovingType;

namespace {

class RegularMovingBodyTest : public testing_support::HazardTest {
protected:
    RegularMovingBody* Body(MovingType type, bool autoStart = true) {
        auto* b = GameObject::Create("Body")->AddComponent<RegularMovingBody>();
        b->type = type;
        b->isAutoStart = autoStart;
        return b;
    }
    // Signed local angle about z in degrees (-180, 180].
    static float AngleZ(RegularMovingBody* b) { return Mathf::DeltaAngle(0, b->transform()->localEulerAngles().z); }
};

TEST_F(RegularMovingBodyTest, BulletFlightEndsExactlyAtItsRangeOnce) {
    struct Case {
        float speed, range, dt;
        int frames;  // the frame in which the flight ends
    } cases[] = {
        {8, 6, 0.125f, 6},         // whole steps that land on the range
        {6, 6, 0.1f, 10},          // steps that only add up to the range with float error
        {6, 6, 1.0f / 60.0f, 60},  // the game's frame rate
        {5, 6, 1.0f / 3.0f, 4},    // the last step is cut short
        {100, 6, 0.1f, 1},         // the first step already overshoots
    };
    for (const Case& c : cases) {
        RegularMovingBody* b = Body(MovingType::Bullet);
        b->transform()->set_position({1, 2, 3});
        b->dir = Vector3(0, 0.6f, 0.8f);
        b->bulletSpeed = c.speed;
        b->maxDistance = c.range;
        int raised = 0, endedAt = 0;
        b->OnAttachMaxDistance.Add([&] { ++raised; });
        for (int f = 1; f <= 200 && b->gameObject()->activeSelf(); ++f) {
            world->Step(c.dt);
            if (!b->gameObject()->activeSelf()) endedAt = f;
        }
        StepFrames(5, c.dt);
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " dt " << c.dt);
        EXPECT_EQ(endedAt, c.frames);
        EXPECT_EQ(raised, 1);
        EXPECT_LT(Vector3::Distance(b->transform()->position(), Vector3(1, 2, 3) + b->dir * c.range), 1e-4f);
        EXPECT_TRUE(b->isMoving);  // until the pool resets it
        Destroy(b->gameObject());
        StepFrames(1);
    }
}

TEST_F(RegularMovingBodyTest, FlightGoesOnThroughSequenceCallsAndRestartsOnlyAfterAReset) {
    RegularMovingBody* b = Body(MovingType::Bullet);
    b->dir = Vector3::forward();
    b->bulletSpeed = 6;
    b->maxDistance = 6;
    StepFrames(5, 0.1f);
    EXPECT_NEAR(b->movingDistance, 3.0f, 1e-4f);
    // None of the sequence operations touches a running flight; starting again keeps the distance.
    b->PauseMoving();
    b->StopMoving();
    b->CompleteMoving();
    b->StartMoving();
    StepFrames(2, 0.1f);
    EXPECT_NEAR(b->movingDistance, 4.2f, 1e-4f);
    EXPECT_NEAR(b->transform()->position().z, 4.2f, 1e-4f);

    b->ResetMovingParameter();
    EXPECT_FALSE(b->isMoving);
    EXPECT_EQ(b->movingDistance, 0.0f);
    StepFrames(2, 0.1f);
    EXPECT_NEAR(b->transform()->position().z, 4.2f, 1e-4f);  // no flight until started again
}

TEST_F(RegularMovingBodyTest, PendulumLeadsInToMinThenSwingsAndPausesAtEachEnd) {
    RegularMovingBody* b = Body(MovingType::Pendulum);
    b->transform()->set_localEulerAngles({0, 0, 20});
    b->eulerMin = {0, 0, -40};
    b->eulerMax = {0, 0, 40};
    b->eulerDuration = 1;
    b->stayTime = 0.5f;
    // Lead-in 0.5 s to -40; swing to 40 by 1.5; stay to 2.0; back to -40 by 3.0; stay to 3.5; again.
    struct Sample {
        double at;
        float angle;
    } samples[] = {{0.25, -10}, {0.5, -40}, {1.0, 0}, {1.5, 40}, {1.9, 40},
                   {2.5, 0},    {3.0, -40}, {3.4, -40}, {4.0, 0}, {4.5, 40}};
    const float tol = 2.5f;  // one 60 Hz frame of swing is 1.3 degrees
    double now = 0;
    for (const Sample& s : samples) {
        StepSeconds(s.at - now);
        now = s.at;
        EXPECT_NEAR(AngleZ(b), s.angle, tol) << "at " << s.at;
    }
}

TEST_F(RegularMovingBodyTest, StoppingDuringTheLeadInStillEndsOnMinButNeverSwings) {
    RegularMovingBody* b = Body(MovingType::Pendulum);
    b->eulerMin = {0, 0, -30};
    b->eulerMax = {0, 0, 30};
    StepSeconds(0.2);
    b->StopMoving();
    StepSeconds(0.4);
    EXPECT_NEAR(AngleZ(b), -30, 0.01f);
    StepSeconds(3);
    EXPECT_NEAR(AngleZ(b), -30, 0.01f);
}

TEST_F(RegularMovingBodyTest, SpinTurnsAtAFullTurnPerDurationAboutTheNormalisedAxis) {
    struct Case {
        Vector3 dir;
        float duration;
        double seconds;
        Vector3 expectedEuler;
    } cases[] = {
        {{1, 0, 0}, 30, 2.0, {24, 0, 0}},    // the defaults: 12 degrees per second about x
        {{0, 2, 0}, 4, 1.0, {0, 90, 0}},     // the axis is normalised
        {{0, 2, 0}, 4, 2.5, {0, 225, 0}},    // beyond half a turn
        {{0, 1, 0}, 4, 5.0, {0, 450, 0}},    // the loop restarts after a full turn
    };
    for (const Case& c : cases) {
        RegularMovingBody* b = Body(MovingType::Rotate);
        b->rotateDir = c.dir;
        b->rotateDuration = c.duration;
        StepSeconds(c.seconds);
        float off = Quaternion::Angle(b->transform()->localRotation(), Quaternion::Euler(c.expectedEuler));
        EXPECT_LT(off, 1.5f) << "after " << c.seconds << " s";
        Destroy(b->gameObject());
        StepFrames(1);
    }
}

TEST_F(RegularMovingBodyTest, StillPatternsMoveNothingAndTheirOperationsAreHarmless) {
    for (MovingType type : {MovingType::Pingpong, MovingType::Other}) {
        RegularMovingBody* b = Body(type);
        b->transform()->set_position({1, 0, 0});
        b->transform()->set_localEulerAngles({0, 10, 0});
        StepFrames(3);
        b->PauseMoving();
        b->UnPauseMoving();
        b->CompleteMoving();
        b->StopMoving();
        StepFrames(30);
        EXPECT_EQ(b->transform()->position(), Vector3(1, 0, 0));
        EXPECT_NEAR(b->transform()->localEulerAngles().y, 10, 1e-3f);
        EXPECT_FALSE(b->isMoving);
    }
}

TEST_F(RegularMovingBodyTest, EndlessSwingAndSpinEndWithTheirBody) {
    RegularMovingBody* swing = Body(MovingType::Pendulum);
    RegularMovingBody* spin = Body(MovingType::Rotate);
    StepSeconds(1);
    EXPECT_GT(Tweens::TotalActiveTweens(), 0);
    Destroy(swing->gameObject());
    Destroy(spin->gameObject());
    StepFrames(2);
    EXPECT_EQ(Tweens::TotalActiveTweens(), 0);
}

TEST_F(RegularMovingBodyTest, ShippedSwingingAndSpinningPiecesMove) {
    GameObject* blade = Piece("Pieces/Blade");
    GameObject* saw = Piece("Pieces/Saw");
    ASSERT_TRUE(blade && saw);
    Transform* pivot = blade->transform()->Find("Pivot");
    Transform* disc = saw->transform()->Find("Saw1");
    ASSERT_TRUE(pivot && disc);
    Quaternion p0 = pivot->localRotation(), d0 = disc->localRotation();
    StepSeconds(0.6);  // well into the first swing and past a full turn of the saw
    EXPECT_GT(Quaternion::Angle(pivot->localRotation(), p0), 20.0f);
    EXPECT_GT(Quaternion::Angle(disc->localRotation(), d0), 20.0f);
}

}  // namespace
