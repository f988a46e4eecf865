/*
 * Pins down the conventions of the math library: a left-handed space, Euler angles in degrees
 * applied Z, then X, then Y, and defined results for degenerate input. Tables of inputs with
 * hand-worked answers are run in loops and compared through a few local helpers. Rotations are
 * compared by what they do to vectors, since a quaternion and its negation mean the same turn.
 * Failure messages print the offending input, which identifies the table row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "platform/math/Math.h"

using engine::Bounds;
using engine::Color;
using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace engine {
// Readable failure messages.
inline std::ostream& operator<<(std::ostream& os, const Vector3& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
// Both operators sit in namespace engine so that argument-dependent lookup finds them from inside
// gtest's own templates. In the anonymous namespace below they would not be found there.
inline std::ostream& operator<<(std::ostream& os, const Quaternion& q) {
    return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
}  // namespace engine

namespace {

// An absolute tolerance, suited to the values of small size used here. Angle checks in degrees
// pass their own, looser limits.
constexpr float kTol = 1e-4f;

::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tol = kTol) {
    // Measures the length of the difference, not each component by itself. A NaN makes the
    // comparison false and so fails the check.
    if ((a - b).magnitude() <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b;
}

// Same rotation, independent of the sign of the quaternion.
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b) {
    // A rotation is fully determined by where it sends the three axes, so agreement on these
    // probes means the same rotation.
    const Vector3 probes[] = {Vector3::forward(), Vector3::up(), Vector3::right()};
    for (const Vector3& p : probes)
        if ((a * p - b * p).magnitude() > kTol)
            return ::testing::AssertionFailure() << a << " and " << b << " differ on " << p;
    return ::testing::AssertionSuccess();
}

// Difference of two angles in degrees, folded to [0, 180].
float AngleGap(float a, float b) {
    // For -45 against 315 the difference of 360 folds to 0. For 359 against 1 it is 358, which
    // becomes 2.
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

// ---------- Euler angles ----------

struct EulerCase {
    // A type of its own, so that PrintTo below can be attached to it.
    Vector3 angles;
};
// gtest finds this by argument-dependent lookup and uses it to show the parameter, so it must stay
// in the same namespace as EulerCase.
void PrintTo(const EulerCase& c, std::ostream* os) { *os << c.angles; }

class EulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerRoundTrip, AnglesAndRotationSurviveTheRoundTrip) {
    const Vector3 in = GetParam().angles;
    const Quaternion q = Quaternion::Euler(in);
    const Vector3 out = q.eulerAngles();
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(out[i], 0.0f) << "axis " << i;
        EXPECT_LT(out[i], 360.0f) << "axis " << i;
        // The output lies in [0, 360) while inputs may be negative, so the axes are compared as
        // angles on a circle: -45 comes back as 315 and still matches.
        EXPECT_LT(AngleGap(out[i], in[i]), 0.01f) << "axis " << i << " in " << in << " out " << out;
    }
    EXPECT_TRUE(SameRotation(Quaternion::Euler(out), q));
}

// Pitch stays strictly between -90 and 90 in these cases. Beyond that a rotation has a second set
// of angles, for example (100, 0, 0) equals (80, 180, 180), and the comparison by axis would fail
// on a correct result.
INSTANTIATE_TEST_SUITE_P(Math, EulerRoundTrip,
                         ::testing::Values(EulerCase{{0, 0, 0}}, EulerCase{{10, 20, 30}}, EulerCase{{-45, 120, -60}},
                                           EulerCase{{80, -170, 5}}, EulerCase{{-85, 270, 190}},
                                           EulerCase{{30, 0, 359}}, EulerCase{{0, 90, 0}},
                                           EulerCase{{-10, 0, 0}}, EulerCase{{45, 45, 45}}));

TEST(MathEuler, ComposesZThenXThenY) {
    const Vector3 cases[] = {{30, 0, 0}, {0, 40, 0}, {0, 0, 50}, {20, -70, 110}, {-60, 200, 15}};
    for (const Vector3& e : cases) {
        // In a quaternion product the rightmost factor acts first, so Z is applied, then X, then
        // Y. The first three cases test one axis alone; the last two would expose a wrong order.
        Quaternion expected = Quaternion::AngleAxis(e.y, Vector3::up()) * Quaternion::AngleAxis(e.x, Vector3::right()) *
                              Quaternion::AngleAxis(e.z, Vector3::forward());
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), expected)) << e;
    }
}

struct RotateCase {
    Vector3 euler;
    Vector3 input;
    Vector3 expected;
};

TEST(MathEuler, RotatesAxesLeftHanded) {
    // Take (0, 90, 90) on up: the roll sends up to left, then the yaw sends left to forward. In
    // the other order the yaw would leave up alone and the roll would end at left, so this row
    // fixes the order.
    const RotateCase cases[] = {
        {{0, 90, 0}, Vector3::forward(), Vector3::right()},  // yaw right turns forward to +X
        {{0, 90, 0}, Vector3::right(), Vector3::back()},
        {{90, 0, 0}, Vector3::forward(), Vector3::down()},  // positive pitch looks down
        {{0, 0, 90}, Vector3::right(), Vector3::up()},
        {{90, 90, 0}, Vector3::forward(), Vector3::down()},
        {{0, 90, 90}, Vector3::up(), Vector3::forward()},  // Z applies before Y
        {{90, 0, 90}, Vector3::right(), Vector3::forward()},  // Z applies before X
        {{0, 180, 0}, Vector3(1, 2, 3), Vector3(-1, 2, -3)},
    };
    for (const RotateCase& c : cases)
        EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.input, c.expected)) << "euler " << c.euler << " on " << c.input;
}

TEST(MathEuler, GimbalLockStillGivesTheSameRotation) {
    // At a pitch of 90 or -90 (270 is the same as -90) yaw and roll turn about one line, and only
    // their combination can be recovered. The angles may therefore come back different, and just
    // the rotation is compared.
    const Vector3 cases[] = {{90, 30, 0}, {90, 0, 40}, {-90, 10, 20}, {270, 60, -30}};
    for (const Vector3& e : cases) {
        Quaternion q = Quaternion::Euler(e);
        Vector3 back = q.eulerAngles();
        EXPECT_TRUE(SameRotation(Quaternion::Euler(back), q)) << e << " -> " << back;
    }
}

// ---------- LookRotation, AngleAxis, FromToRotation ----------

TEST(MathLookRotation, SixAxisDirections) {
    const Vector3 dirs[] = {Vector3::forward(), Vector3::back(), Vector3::right(),
                            Vector3::left(),    Vector3::up(),   Vector3::down()};
    for (const Vector3& d : dirs) {
        Quaternion q = Quaternion::LookRotation(d);
        EXPECT_NEAR(std::sqrt(Quaternion::Dot(q, q)), 1.0f, kTol) << d;
        EXPECT_TRUE(Near(q * Vector3::forward(), d)) << "forward for " << d;
        // Looking straight up or down leaves the default up parallel to the view, so no particular
        // up is expected there, only one of unit length perpendicular to d.
        Vector3 up = q * Vector3::up();
        EXPECT_NEAR(up.magnitude(), 1.0f, kTol) << d;
        EXPECT_NEAR(Vector3::Dot(up, d), 0.0f, kTol) << "up not perpendicular for " << d;
        // Selects the four horizontal directions, whose y is 0; up and down have a y of 1 and -1.
        if (std::fabs(d.y) < 0.5f) {
            EXPECT_TRUE(Near(up, Vector3::up())) << "horizontal look keeps world up: " << d;
        }
        // Right-hand side stays right of forward seen from above (left-handed).
        EXPECT_TRUE(Near(q * Vector3::right(), Vector3::Cross(up, d))) << d;
    }
}

TEST(MathLookRotation, HonoursUpAndDegenerateInput) {
    Quaternion q = Quaternion::LookRotation(Vector3::forward(), Vector3::right());
    EXPECT_TRUE(Near(q * Vector3::forward(), Vector3::forward()));
    EXPECT_TRUE(Near(q * Vector3::up(), Vector3::right()));
    // An up that is not perpendicular is projected onto the plane of forward.
    q = Quaternion::LookRotation(Vector3(3, 0, 0), Vector3(1, 1, 0));
    // The direction has length 3, so it must be normalised. Removing the x part of (1, 1, 0)
    // leaves (0, 1, 0), which is the up checked next.
    EXPECT_TRUE(Near(q * Vector3::forward(), Vector3::right()));
    EXPECT_TRUE(Near(q * Vector3::up(), Vector3::up()));
    // A zero direction gives nothing to look along, and the result is identity rather than NaN.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity()));
}

TEST(MathAngleAxis, RotatesAboutTheAxis) {
    struct Case {
        float degrees;
        Vector3 axis, input, expected;
    };
    // A turn of 120 degrees about (1, 1, 1) cycles the axes: right to up, up to forward, forward
    // to right. That row also needs the axis normalised, as its length is sqrt(3).
    const Case cases[] = {
        {90, Vector3::up(), Vector3::forward(), Vector3::right()},
        {180, Vector3::right(), Vector3::up(), Vector3::down()},
        {-90, Vector3::forward(), Vector3::right(), Vector3::down()},
        {90, Vector3(0, 5, 0), Vector3::forward(), Vector3::right()},  // axis length does not matter
        {120, Vector3(1, 1, 1), Vector3::right(), Vector3::up()},
        {45, Vector3::zero(), Vector3(1, 2, 3), Vector3(1, 2, 3)},  // no axis: identity
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(Quaternion::AngleAxis(c.degrees, c.axis) * c.input, c.expected))
            << c.degrees << " about " << c.axis;
}

TEST(MathFromToRotation, TakesFromOntoTo) {
    // For opposite vectors the cross product is zero and does not yield an axis. There is one such
    // pair along each coordinate axis, so a fixed fallback axis would be parallel to one of them.
    // The last pair is parallel with different lengths and needs no turn.
    const std::pair<Vector3, Vector3> cases[] = {
        {Vector3::forward(), Vector3::right()}, {Vector3(1, 2, 3), Vector3(-2, 0.5f, 1)},
        {Vector3::up(), Vector3::down()},       {Vector3::right(), Vector3::left()},
        {Vector3::forward(), Vector3::back()},  {Vector3(0, 0, 2), Vector3(0, 0, 7)},
    };
    // A rotation keeps length, so both sides are normalised before they are compared.
    for (auto& [from, to] : cases)
        EXPECT_TRUE(Near(Quaternion::FromToRotation(from, to) * from.normalized(), to.normalized())) << from << " -> " << to;
}

// ---------- Angles ----------

TEST(MathAngle, BetweenVectors) {
    struct Case {
        Vector3 a, b;
        float degrees;
    };
    // For (1, 0, 1) and (-1, 0, 0) the cosine is -1 / sqrt(2), which gives 135. A zero vector has
    // no direction, and the angle is defined as 0.
    const Case cases[] = {
        {Vector3::right(), Vector3::up(), 90},   {Vector3::forward(), Vector3::forward(), 0},
        {Vector3::forward(), Vector3::back(), 180}, {Vector3(1, 1, 0), Vector3::right(), 45},
        {Vector3(2, 0, 0), Vector3(0, 0, 5), 90}, {Vector3(1, 0, 1), Vector3(-1, 0, 0), 135},
        {Vector3::zero(), Vector3::up(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Vector3::Angle(c.a, c.b), c.degrees, 1e-3f) << c.a << " " << c.b;
        EXPECT_NEAR(Vector3::Angle(c.b, c.a), c.degrees, 1e-3f) << "symmetric " << c.a << " " << c.b;
    }
    // The sign follows positive yaw: seen about up, turning from forward to right is +90 and to
    // left is -90.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f, 1e-3f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90.0f, 1e-3f);
}

TEST(MathAngle, BetweenRotations) {
    Quaternion yaw90 = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), yaw90), 90.0f, 1e-2f);
    // Negating all four components leaves the rotation unchanged, so the angle has to ignore the
    // sign of the dot product.
    EXPECT_NEAR(Quaternion::Angle(yaw90, Quaternion(-yaw90.x, -yaw90.y, -yaw90.z, -yaw90.w)), 0.0f, 1e-3f);
    // Yaws of -170 and 170 are 340 apart one way and 20 the other; the shorter is reported.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, -170, 0), Quaternion::Euler(0, 170, 0)), 20.0f, 1e-2f);
}

TEST(MathAngle, DeltaAngleIsShortest) {
    struct Case {
        float from, to, delta;
    };
    // From 350 to 10 the raw difference of -340 wraps to 20. A half turn comes out as +180, not
    // -180, and whole turns drop out: -720 to 90 is 810, which reduces to 90.
    const Case cases[] = {{10, 30, 20}, {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {-720, 90, 90}};
    for (const Case& c : cases) EXPECT_NEAR(Mathf::DeltaAngle(c.from, c.to), c.delta, 1e-3f) << c.from << "->" << c.to;
}

// ---------- Interpolation ----------

TEST(MathInterpolation, QuaternionMidpoints) {
    Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
    Quaternion mid = Quaternion::Euler(0, 45, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), mid));
    // Lerp and Slerp agree at the halfway point by symmetry. At other fractions they generally
    // differ, so do not reuse this comparison with another t.
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 0.5f), mid));
    // The negated end is the same rotation: the short way is still taken.
    Quaternion nb(-b.x, -b.y, -b.z, -b.w);
    // The dot product of a and nb is about -0.707. Without flipping one end, the path would go the
    // long way round and miss 45 degrees.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, nb, 0.5f), mid));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, nb, 0.5f), mid));
    // Clamped ends.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2.0f), b));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, -1.0f), a));
    // Without clamping, t = 2 carries on past the end to twice the 90 degree turn.
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0)));
    // Slerp keeps constant angular speed.
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, Quaternion::Euler(0, 160, 0), 0.25f)), 40.0f, 1e-2f);
}

TEST(MathInterpolation, RotateTowardsStepsByAtMostTheLimit) {
    Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
    // The limit is in degrees. A step of 30 covers a third of the way, while 200 exceeds the 90
    // available and stops at b.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 30.0f), Quaternion::Euler(0, 30, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 200.0f), b));
}

TEST(MathInterpolation, VectorMidpoints) {
    EXPECT_TRUE(Near(Vector3::Lerp({0, 0, 0}, {10, -4, 2}, 0.5f), {5, -2, 1}));
    EXPECT_TRUE(Near(Vector3::Lerp({0, 0, 0}, {10, -4, 2}, 1.5f), {10, -4, 2}));
    // 1.5 times the end point, since the start is the origin; the clamped call above stops at the
    // end itself.
    EXPECT_TRUE(Near(Vector3::LerpUnclamped({0, 0, 0}, {10, -4, 2}, 1.5f), {15, -6, 3}));
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::right(), Vector3::forward(), 0.5f), Vector3(1, 0, 1).normalized()));
    // Length is interpolated along with direction.
    EXPECT_TRUE(Near(Vector3::Slerp({2, 0, 0}, {0, 0, 4}, 0.5f), Vector3(1, 0, 1).normalized() * 3.0f));
    // Between opposite vectors no plane of rotation is preferred, so the test asks only for a unit
    // vector at right angles. A plain lerp would collapse to zero here.
    Vector3 opposite = Vector3::Slerp(Vector3::right(), Vector3::left(), 0.5f);
    EXPECT_NEAR(opposite.magnitude(), 1.0f, kTol);
    EXPECT_NEAR(Vector3::Dot(opposite, Vector3::right()), 0.0f, kTol);
    EXPECT_NEAR(Mathf::Lerp(2, 6, 0.25f), 3.0f, 1e-6f);
    EXPECT_NEAR(Mathf::Lerp(2, 6, -1.0f), 2.0f, 1e-6f);
    // (5 - 2) / (6 - 2) = 0.75, the inverse of Lerp over the same range.
    EXPECT_NEAR(Mathf::InverseLerp(2, 6, 5), 0.75f, 1e-6f);
}

TEST(MathMoveTowards, ScalarsAndVectors) {
    struct Case {
        float from, to, step, expected;
    };
    // The step is a positive distance whatever the direction: 5 towards -5 by 2 gives 3. The last
    // row has a step equal to the distance and must land exactly on the target.
    const Case scalar[] = {{0, 10, 3, 3}, {0, 10, 20, 10}, {5, -5, 2, 3}, {1, 1, 0.5f, 1}, {0, 0.5f, 0.5f, 0.5f}};
    for (const Case& c : scalar)
        EXPECT_FLOAT_EQ(Mathf::MoveTowards(c.from, c.to, c.step), c.expected) << c.from << "->" << c.to;

    struct VCase {
        Vector3 from, to;
        float step;
        Vector3 expected;
    };
    // The step is measured along the line, not per component: (3, 4, 0) is 5 long, so 2.5 goes
    // halfway to (1.5, 2, 0). The last row has no distance to cover, where a division by the
    // length would yield NaN.
    const VCase vec[] = {
        {{0, 0, 0}, {10, 0, 0}, 4, {4, 0, 0}},
        {{0, 0, 0}, {3, 4, 0}, 2.5f, {1.5f, 2, 0}},
        {{1, 1, 1}, {2, 1, 1}, 5, {2, 1, 1}},  // never overshoots
        {{1, 2, 3}, {1, 2, 3}, 1, {1, 2, 3}},
    };
    for (const VCase& c : vec) EXPECT_TRUE(Near(Vector3::MoveTowards(c.from, c.to, c.step), c.expected)) << c.from;
}

TEST(MathClamp, ClampAndClamp01) {
    struct Case {
        float v, lo, hi, expected;
    };
    const Case cases[] = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {0, 0, 10, 0}, {-3, -5, -2, -3}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Mathf::Clamp(c.v, c.lo, c.hi), c.expected) << c.v;
    // Integer arguments, compared exactly.
    EXPECT_EQ(Mathf::Clamp(7, 1, 5), 5);
    EXPECT_EQ(Mathf::Clamp(-7, 1, 5), 1);
    const std::pair<float, float> c01[] = {{-0.5f, 0}, {0.25f, 0.25f}, {1.5f, 1}, {1, 1}};
    for (auto [v, e] : c01) EXPECT_FLOAT_EQ(Mathf::Clamp01(v), e) << v;
}

TEST(MathVector, DistanceNormalizeCross) {
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 2, 3}, {4, 6, 3}), 5.0f);
    EXPECT_TRUE(Near(Vector3(0, 3, 4).normalized(), {0, 0.6f, 0.8f}));
    // Normalising a zero vector gives zero, so callers do not get NaN from a division by its
    // length.
    EXPECT_TRUE(Near(Vector3::Normalize(Vector3::zero()), Vector3::zero()));
    // Left-handed: right x up = forward with the usual component formula.
    EXPECT_TRUE(Near(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward()));
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({1, 2, 3}, Vector3::up()), {1, 0, 3}));
}

// ---------- Bounds ----------

TEST(MathBounds, EncapsulateGrowsToCover) {
    // The second argument is the full size, not the half extent: a size of 2 spans -1 to 1.
    Bounds b(Vector3::zero(), Vector3(2, 2, 2));
    b.Encapsulate(Vector3(0.5f, 0.5f, 0.5f));  // inside: unchanged
    EXPECT_TRUE(Near(b.min(), {-1, -1, -1}));
    EXPECT_TRUE(Near(b.max(), {1, 1, 1}));
    // Only the sides that fall short move: max x goes to 3 and min y to -2. The centre shifts with
    // them, to (3 - 1) / 2 = 1 on x and (1 - 2) / 2 = -0.5 on y.
    b.Encapsulate(Vector3(3, -2, 0));
    EXPECT_TRUE(Near(b.min(), {-1, -2, -1}));
    EXPECT_TRUE(Near(b.max(), {3, 1, 1}));
    EXPECT_TRUE(Near(b.center, {1, -0.5f, 0}));
    EXPECT_TRUE(Near(b.size(), {4, 3, 2}));
    // This box spans 8 to 12 on z and -0.5 to 0.5 on x and y, so just the far z side grows.
    b.Encapsulate(Bounds(Vector3(0, 0, 10), Vector3(1, 1, 4)));
    EXPECT_TRUE(Near(b.min(), {-1, -2, -1}));
    EXPECT_TRUE(Near(b.max(), {3, 1, 12}));
}

TEST(MathBounds, IntersectsAndContains) {
    const Bounds unit(Vector3::zero(), Vector3(2, 2, 2));
    struct Case {
        Bounds other;
        bool intersects;
    };
    // The unit box spans -1 to 1. A box centred at x = 2 starts at 1 and shares that face, which
    // counts; one at y = 2.1 starts at 1.1 and misses. Overlap is needed on all three axes at
    // once.
    const Case cases[] = {
        {Bounds({1.5f, 0, 0}, {2, 2, 2}), true},    // overlapping
        {Bounds({2, 0, 0}, {2, 2, 2}), true},       // touching faces
        {Bounds({0, 2.1f, 0}, {2, 2, 2}), false},   // apart on y
        {Bounds({1.5f, 1.5f, 5}, {2, 2, 2}), false},  // overlapping on x and y only
        {Bounds({0, 0, 0}, {0.1f, 0.1f, 0.1f}), true},  // inside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unit.Intersects(c.other), c.intersects) << c.other.center;
        EXPECT_EQ(c.other.Intersects(unit), c.intersects) << "symmetric " << c.other.center;
    }
    // The boundary belongs to the box, so the corner (1, 1, 1) is inside.
    const std::pair<Vector3, bool> points[] = {
        {{0, 0, 0}, true}, {{1, 1, 1}, true}, {{-1, 0.5f, 0}, true}, {{1.01f, 0, 0}, false}, {{0, 0, -3}, false}};
    for (auto [p, in] : points) EXPECT_EQ(unit.Contains(p), in) << p;
}

// ---------- Colour ----------

TEST(MathColor, TryParseHtml) {
    struct Case {
        const char* text;
        bool ok;
        Color expected;
    };
    // Channels are bytes divided by 255: 0x33 is 51, which gives 0.2. The form is '#' with six or
    // eight hex digits. "#FF 000" has the right length, so it must be rejected for the space,
    // which some number parsers would skip.
    const Case cases[] = {
        {"#FF0000", true, Color(1, 0, 0, 1)},
        {"#00ff0080", true, Color(0, 1, 0, 128 / 255.0f)},
        {"#3366CC", true, Color(0.2f, 0.4f, 0.8f, 1)},
        {"#000000FF", true, Color(0, 0, 0, 1)},
        {"FF0000", false, {}},
        {"#FF00", false, {}},
        {"#GG0000", false, {}},
        {"#FF0000F", false, {}},
        {"", false, {}},
        {"#FF 000", false, {}},
    };
    // Preloaded into the output to show that a failed parse leaves the caller's colour untouched.
    const Color sentinel(0.1f, 0.2f, 0.3f, 0.4f);
    for (const Case& c : cases) {
        Color out = sentinel;
        EXPECT_EQ(Color::TryParseHtml(c.text, out), c.ok) << '"' << c.text << '"';
        EXPECT_TRUE(out == (c.ok ? c.expected : sentinel)) << '"' << c.text << '"';
    }
}

TEST(MathColor, LerpIsClamped) {
    EXPECT_TRUE(Color::Lerp(Color::black(), Color::white(), 0.5f) == Color(0.5f, 0.5f, 0.5f, 1));
    // t = 3 is clamped to 1, so the result is the end colour, alpha included.
    EXPECT_TRUE(Color::Lerp(Color::black(), Color::clear(), 3.0f) == Color::clear());
}

// ---------- Matrices ----------

TEST(MathMatrix, TrsTransformsPointsAndInverts) {
    // Scale applies first, then rotation, then translation: forward becomes (0, 0, 2), turns to
    // (2, 0, 0) and moves to (3, 2, 3).
    auto m = engine::Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
    EXPECT_TRUE(Near(m.MultiplyPoint3x4(Vector3::forward()), {3, 2, 3}));
    // A vector is a direction, so it is scaled and rotated but not translated.
    EXPECT_TRUE(Near(m.MultiplyVector(Vector3::forward()), {2, 0, 0}));
    EXPECT_TRUE(Near(m.inverse().MultiplyPoint(m.MultiplyPoint({0.5f, -1, 4})), {0.5f, -1, 4}));
}

}  // namespace
