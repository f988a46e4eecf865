// Way lines link their points; the quadratic curve is sampled as the curved move expects.
#include <gtest/gtest.h>

#include "PathFixture.h"
#include "platform/data/DataCheck.h"

using namespace engine;
using namespace path_test;

namespace {

// Curve sampling is checked first on bare vectors, then through way points, together with the
// linking of points and the data rule for lines. ExpectNear compares component by component,
// allowing for rounding. Links appear only once a frame has run, so the linking test steps the
// world, while the curve and rule tests work on freshly made lines without a step. BezierMath
// takes its points in the order start, control, end.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(BezierMathTest, PathSamples) {
    struct Case {
        int count;
        std::vector<Vector3> want;
    };
    const Vector3 a(0, 0, 0), c(0, 0, 4), b(4, 0, 4);
    // A count of n above zero gives n + 1 samples with both ends included; zero or less gives just
    // the end point. With 4 steps, t = 0.25 weighs the control by 0.375 and the end by 0.0625: z =
    // 1.5 + 0.25 = 1.75 and x = 0.25.
    const Case cases[] = {
        {0, {b}},
        {-3, {b}},
        {1, {a, b}},
        {4, {{0, 0, 0}, {0.25f, 0, 1.75f}, {1, 0, 3}, {2.25f, 0, 3.75f}, {4, 0, 4}}},
    };
    for (const Case& k : cases) {
        auto got = BezierMath::GetPath(a, c, b, k.count);
        // The sizes must agree before the loop, which indexes the expected list by the result's
        // length.
        ASSERT_EQ(got.size(), k.want.size()) << k.count;
        for (size_t i = 0; i < got.size(); ++i) ExpectNear(got[i], k.want[i]);
    }
    auto hundred = BezierMath::GetPath(a, c, b, 100);
    ASSERT_EQ(hundred.size(), 101u);
    ExpectNear(hundred[99], BezierMath::Bezier_2(a, c, b, 0.99f));
    // This comparison is exact: the last sample must be the end point itself, with no rounding
    // left over.
    EXPECT_EQ(hundred.back(), b);
}

TEST(BezierMathTest, CollinearPointsStayOnTheLineSpacedByTheParameter) {
    // Middle point off-centre: samples crowd toward it, so the spacing is uneven.
    auto got = BezierMath::GetPath({0, 0, 0}, {0, 0, 9}, {0, 0, 10}, 4);
    ASSERT_EQ(got.size(), 5u);
    for (auto& p : got) {
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
    }
    // At t = 0.25 z is 0.375 * 9 + 0.0625 * 10 = 4, and at t = 0.75 it is 3.375 + 5.625 = 9. So
    // the first step is 4 long and the last one 1.
    EXPECT_NEAR(got[1].z - got[0].z, 4.0f, 1e-4f);
    EXPECT_NEAR(got[4].z - got[3].z, 1.0f, 1e-4f);
    // Middle point halfway: even spacing.
    auto even = BezierMath::GetPath({0, 0, 0}, {0, 0, 5}, {0, 0, 10}, 4);
    for (size_t i = 1; i < even.size(); ++i) EXPECT_NEAR(even[i].z - even[i - 1].z, 2.5f, 1e-4f);
}

class WayLineTest : public PathTest {};

TEST_F(WayLineTest, FirstFrameLinksEachPointToTheNext) {
    WayLineControl* line = MakeLine({{{0, 0, 0}}, {{0, 0, 5}}, {{0, 0, 10}}});
    EXPECT_FALSE(Point(line, 0)->nextTargetPoint);
    StepFrames(1);
    EXPECT_EQ(Point(line, 0)->nextTargetPoint.get(), Point(line, 1));
    EXPECT_EQ(Point(line, 1)->nextTargetPoint.get(), Point(line, 2));
    EXPECT_FALSE(Point(line, 2)->nextTargetPoint);

    // Lines with one point or none have nothing to link; the frame must pass without inventing a
    // successor or adding points.
    WayLineControl* single = MakeLine({{{0, 0, 0}}});
    WayLineControl* empty = MakeLine({});
    StepFrames(1);
    EXPECT_FALSE(Point(single, 0)->nextTargetPoint);
    EXPECT_TRUE(empty->wayPointList.empty());
}

TEST_F(WayLineTest, CurveControlPointLiesOnTheForwardAxisAtTheTargetsDepth) {
    WayLineControl* line = MakeLine({{{0, 0, 0}}, {{10, 4, 10}}});
    auto pts = CurveMovePoints(*Point(line, 0), *Point(line, 1));
    // 100 steps give 101 points, so index 50 is exactly t = 0.5.
    ASSERT_EQ(pts.size(), 101u);
    // Control (0, 2, 10): t = 0.5 gives 0.5 * control + 0.25 * end.
    ExpectNear(pts[50], {2.5f, 2, 7.5f});
    // The same in a turned point's axes: facing +x, the control point is (10, 2, 0) from the start.
    WayLineControl* turned = MakeLine({{{0, 0, 0}, 90}, {{10, 4, -10}}});
    // In the turned point's axes the target is again 10 ahead and 10 to the right. A control point
    // built on world axes would give (2.5, 2, -7.5) here instead.
    ExpectNear(CurveMovePoints(*Point(turned, 0), *Point(turned, 1))[50], {7.5f, 2, -2.5f});
}

TEST_F(WayLineTest, ItsOwnRuleNamesAnEmptyListAMissingPointAndARoadBeyondTheLongestLevel) {
    auto first = [](WayLineControl* line) {
        engine::DataReport report("level.json");
        engine::CheckComponents(line->gameObject(), report);
        // A line without problems yields an empty DataProblem, so an empty message below means the
        // line passed. The problem is returned by value because the report ends with the lambda.
        return report.empty() ? engine::DataProblem{} : report.problems()[0];
    };
    EXPECT_EQ(first(MakeLine({{{0, 0, 0}}, {{0, 0, 5}, 0, ArriveState::Stop}})).message, "");
    engine::DataProblem empty = first(MakeLine({}));
    EXPECT_EQ(empty.field, "WayLineControl.wayPointList");
    EXPECT_NE(empty.message.find("no point"), std::string::npos);
    WayLineControl* gap = MakeLine({{{0, 0, 0}}, {{0, 0, 5}}, {{0, 0, 9}, 0, ArriveState::Stop}});
    // The hole is in the middle so that the index in the reported field is tested too.
    gap->wayPointList[1] = nullptr;
    EXPECT_EQ(first(gap).field, "WayLineControl.wayPointList[1]");
    // The road may run far, but not beyond the cap: a point 6 km on is a typing slip.
    engine::DataProblem far = first(MakeLine({{{0, 0, 0}}, {{0, 0, 4000}}, {{0, 0, 6000}, 0, ArriveState::Stop}}));
    EXPECT_EQ(far.field, "WayLineControl.wayPointList[2]");
    EXPECT_NE(far.message.find("cap WayLineControl::kMaxLineLength"), std::string::npos) << far.message;
}

}  // namespace
