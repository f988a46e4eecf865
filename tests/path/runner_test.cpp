// The path runner: the timing of each move kind, arrivals, repeated calls and the start button.
#include <gtest/gtest.h>

#include <cmath>

#include "PathFixture.h"
#include "platform/data/DataCheck.h"
#include "platform/tween/TweenPath.h"
#include "platform/ui/Button.h"
#include "platform/ui/UI.h"
#include "ui/LevelPanels.h"

using namespace engine;
using namespace path_test;

namespace {

// Way lines are laid out in memory, a runner is put on them, and simulated time is stepped until a
// point is reached; then the elapsed time, position, heading, steering or log is checked. The line
// has to exist first, because MakeRunner takes it, and MakeRunner leaves the result in the shared
// name runner. From there startMove or the start button begins the run, and SecondsUntilAt counts
// from the moment it is called. Loops over cases destroy the runner and line at the end of a pass,
// so the next case starts without them.
class RunnerTest : public PathTest {};

// One row of the timing table. The end heading is kept apart from toYaw because the two can
// differ: the curve's target has yaw 0, yet the runner arrives facing 90.
struct TimingCase {
    const char* name;
    NextBehavior behavior;
    Vector3 to;
    float toYaw;
    float rotateSpeed;
    double seconds;
    float endYaw;
};

TEST_F(RunnerTest, EachMoveKindTakesItsTime) {
    // With speed 5 and jump time 0.8, the longer of move and turn decides. A 90 degree turn at 45
    // per second takes 2 s, the same as 10 units; at 30 per second it takes 3 s and outlasts the
    // move. For jumps, 18 / 45 = 0.4 s is hidden by the 0.8 s jump, while 90 / 45 = 2 s is not.
    const TimingCase cases[] = {
        {"straight 10 at 5", NextBehavior::StraightLineMove, {0, 0, 10}, 0, 45, 2.0, 0},
        {"turn as long as the move", NextBehavior::StarightLineAndTurn, {0, 0, 10}, 90, 45, 2.0, 90},
        {"turn longer than the move", NextBehavior::StarightLineAndTurn, {0, 0, 10}, 90, 30, 3.0, 90},
        {"0 degree turn", NextBehavior::StarightLineAndTurn, {0, 0, 10}, 0, 30, 2.0, 0},
        {"curve: straight distance, not length", NextBehavior::CurveMove, {10, 0, 10}, 0, 45, std::sqrt(200.0) / 5, 90},
        {"jump, whatever the distance", NextBehavior::Jump, {0, 0, 30}, 0, 45, 0.8, 0},
        {"jump and a long turn", NextBehavior::JumpAndTurn, {0, 0, 30}, 90, 45, 2.0, 90},
        {"jump and a short turn", NextBehavior::JumpAndTurn, {0, 0, 30}, 18, 45, 0.8, 18},
    };
    for (const TimingCase& c : cases) {
        WayLineControl* line = MakeLine({{{0, 0, 0}, 0, ArriveState::Motion, c.behavior}, {c.to, c.toYaw, ArriveState::Stop}});
        MakeRunner(line, 5, 0.8f, c.rotateSpeed);
        runner->startMove();
        double t = SecondsUntilAt(Point(line, 1));
        // Arrival can only be noticed at a frame boundary, so one 60 Hz frame of error is allowed,
        // plus a little for rounding.
        EXPECT_NEAR(t, c.seconds, 1.0 / 60 + 1e-4) << c.name;
        EXPECT_LT(Vector3::Distance(runner->transform()->position(), c.to), 1e-3f) << c.name;
        // DeltaAngle wraps around, so a heading of 359.9 still counts as close to 0.
        EXPECT_NEAR(Mathf::DeltaAngle(runner->transform()->eulerAngles().y, c.endYaw), 0, 3) << c.name;
        DestroyImmediate(runner->gameObject());
        DestroyImmediate(line->gameObject());
    }
}

TEST_F(RunnerTest, CurveLeavesAlongTheForwardAxisAndArrivesHeadingAcross) {
    // The start faces +z and the target lies 10 ahead and 10 to the right, so the curve should
    // begin along +z and finish along +x.
    WayLineControl* line = MakeLine({{{0, 0, 0}, 0, ArriveState::Motion, NextBehavior::CurveMove}, {{10, 0, 10}, 0, ArriveState::Stop}});
    MakeRunner(line);
    runner->startMove();
    StepFrames(3);
    Vector3 early = runner->transform()->forward();
    // Three frames are about 0.05 s of a 2.83 s move. A forward z above 0.95 allows roughly 18
    // degrees off the axis.
    EXPECT_GT(early.z, 0.95f);
    ASSERT_GT(SecondsUntilAt(Point(line, 1)), 0);
    Vector3 late = runner->transform()->forward();
    EXPECT_GT(late.x, 0.95f);
}

TEST_F(RunnerTest, PathMoveLastsTheSumOfItsStretchesAtMoveSpeed) {
    // The two points are about 7.07 apart, which would take 1.41 s in a straight line. The path
    // below is 5 + 5 = 10 units, so the expected 2 s shows that the path's own length is used.
    WayLineControl* line = MakeLine({{{0, 0, 0}, 0, ArriveState::Motion, NextBehavior::PathMove}, {{5, 0, 5}, 0, ArriveState::Stop}});
    auto* pathGo = GameObject::Create("Path");
    auto* path = pathGo->AddComponent<TweenPath>();
    path->pathType = PathType::Linear;
    // The start is not listed: the first stretch runs from the point at the origin to (0, 0, 5),
    // the second on to the target.
    path->wps = {{0, 0, 5}, {5, 0, 5}};
    Point(line, 0)->tweenPath = path;
    MakeRunner(line);
    runner->startMove();
    StepSeconds(1.0);
    // After 1 s at speed 5 the runner should be at the corner. On the direct diagonal z would be
    // only about 3.54, well outside the tolerance.
    EXPECT_NEAR(runner->transform()->position().z, 5, 0.35f) << "first stretch along +z";
    EXPECT_NEAR(SecondsUntilAt(Point(line, 1)) + 1.0, 2.0, 1.0 / 60 + 1e-4);
}

TEST_F(RunnerTest, ThreeCallsInOneFrameGiveOneArrivalAtTheEndOfTheLastMove) {
    WayLineControl* line = MakeLine({{{0, 0, 0}}, {{0, 0, 10}, 0, ArriveState::Stop}});
    MakeRunner(line);
    // The first second covers 5 of the 10 units, so the repeated calls below come in the middle of
    // a stretch.
    runner->startMove();
    StepSeconds(1.0);
    for (int i = 0; i < 3; ++i) runner->MoveToNextWayLine();
    // The last call moves the remaining 5 units over the full stretch's 2 seconds.
    double t = SecondsUntilAt(Point(line, 1));
    EXPECT_NEAR(t, 2.0, 1.0 / 60 + 1e-4);
    // Extra frames give a second arrival time to show up in the log before the lines are counted.
    StepFrames(5);
    EXPECT_EQ(LoggedCount("-----------------攻击Boss-----------------"), 1u);
}

TEST_F(RunnerTest, MotionPointIsPassedWithoutAPauseOrTouchingTheSteering) {
    // At speed 5 the stretches take 1 s and 2 s. The different lengths keep the second timing from
    // matching the first by accident.
    WayLineControl* line = MakeLine({{{0, 0, 0}}, {{0, 0, 5}}, {{0, 0, 15}, 0, ArriveState::Stop}});
    MakeRunner(line);
    runner->startMove();
    EXPECT_GT(SecondsUntilAt(Point(line, 1)), 0);
    // A Stop arrival switches this control off, so finding it on shows that the middle point was
    // passed as Motion.
    EXPECT_TRUE(runner->playerMoveControl->enabled());
    // Passing B started the next stretch in the same call: two more seconds, not a frame more.
    EXPECT_NEAR(SecondsUntilAt(Point(line, 2)), 2.0, 1.0 / 60 + 1e-4);
}

TEST_F(RunnerTest, ArrivalHandlingByState) {
    // A null log means that no particular line is expected for that state; the log is then not
    // checked.
    struct Case {
        ArriveState state;
        bool steeringOn;
        const char* log;
    };
    const Case cases[] = {
        {ArriveState::Stop, false, "-----------------攻击Boss-----------------"},
        {ArriveState::Attack, false, "---------------开始混战"},
        {ArriveState::Wall, false, "-----------------攻击城墙-----------------"},
        {ArriveState::Motion, true, nullptr},  // a last point without successor: rests
        {ArriveState::AttackBoss, true, nullptr},
    };
    for (const Case& c : cases) {
        // Lines from the previous case must go, or they could satisfy the check for this one.
        log->lines.clear();
        WayLineControl* line = MakeLine({{{0, 0, 0}}, {{0, 0, 2}, 0, c.state}});
        MakeRunner(line);
        runner->startMove();
        ASSERT_GT(SecondsUntilAt(Point(line, 1)), 0) << ArriveStateName(c.state);
        // The runner is watched for another half second after arriving, so that drifting past the
        // last point would show in the exact position check below.
        StepSeconds(0.5);
        EXPECT_EQ(runner->playerMoveControl->enabled(), c.steeringOn) << ArriveStateName(c.state);
        if (c.log) {
            EXPECT_TRUE(Logged(c.log)) << ArriveStateName(c.state);
        }
        EXPECT_EQ(runner->transform()->position(), Vector3(0, 0, 2));
        DestroyImmediate(runner->gameObject());
        DestroyImmediate(line->gameObject());
    }
}

TEST_F(RunnerTest, ItsOwnRuleNamesANumberOutsideItsMeaning) {
    struct Case {
        float moveSpeed, jumpTime, rotateSpeed;
        const char* field;
        const char* says;
    };
    // The first row spells out the whole range text, the others just a telling part. NaN has its
    // own row because every ordered comparison with it is false, so a test for too small or too
    // large would not catch it.
    const Case cases[] = {
        {0, 0.8f, 45, "PlayerWayLineMove.moveSpeed", "above 0 and at most 50 (cap PlayerWayLineMove::kMaxMoveSpeed) (got 0)"},
        {1e6f, 0.8f, 45, "PlayerWayLineMove.moveSpeed", "(got 1e+06)"},
        {NAN, 0.8f, 45, "PlayerWayLineMove.moveSpeed", "(got nan)"},
        {5, -1, 45, "PlayerWayLineMove.jumpTime", "cap PlayerWayLineMove::kMaxJumpTime) (got -1)"},
        {5, 0.8f, 0, "PlayerWayLineMove.rotateSpeed", "cap PlayerWayLineMove::kMaxRotateSpeed) (got 0)"},
    };
    for (const Case& c : cases) {
        WayLineControl* line = MakeLine({{{0, 0, 0}}, {{0, 0, 10}, 0, ArriveState::Stop}});
        MakeRunner(line, c.moveSpeed, c.jumpTime, c.rotateSpeed);
        engine::DataReport report("level.json");
        // The check is called directly, without startMove or a frame, so the bad numbers are
        // reported before any movement uses them.
        engine::CheckComponents(runner->gameObject(), report);
        ASSERT_FALSE(report.empty()) << c.field;
        EXPECT_EQ(report.problems()[0].object, "Runner");
        EXPECT_EQ(report.problems()[0].field, c.field);
        EXPECT_NE(report.problems()[0].message.find(c.says), std::string::npos) << report.problems()[0].Line();
        DestroyImmediate(runner->gameObject());
        DestroyImmediate(line->gameObject());
    }
}

TEST_F(RunnerTest, StartButtonStartsTheRunAndForgetsADestroyedRunner) {
    RegisterUiTypes(TypeRegistry::Get());
    auto* panelGo = GameObject::Create("StartPanel");
    auto* buttonGo = GameObject::Create("TapToStart", panelGo->transform());
    auto* button = buttonGo->AddComponent<Button>();
    auto* panel = panelGo->AddComponent<Scripts::TamskGameKit::UI::Panel::MainMenuPanel>();
    // The panel and its button are complete before MakeRunner, because right after that call the
    // runner must already refer to this panel and listen on this button.
    panel->tapToStartButton = buttonGo;

    WayLineControl* line = MakeLine({{{0, 0, 0}}, {{0, 0, 10}, 0, ArriveState::Stop}});
    MakeRunner(line);
    EXPECT_EQ(runner->mainMenuPanel.get(), panel);
    EXPECT_EQ(button->onClick.runtimeListenerCount(), 1u);
    button->onClick.Invoke();
    StepSeconds(1);
    EXPECT_GT(runner->transform()->position().z, 4);

    // The panel outlives levels: the next level's runner is the only one left on the button.
    Destroy(runner->gameObject());
    // Destroy takes effect at the end of the frame, so one frame has to pass before the listener
    // is expected to be gone.
    StepFrames(1);
    EXPECT_EQ(button->onClick.runtimeListenerCount(), 0u);
    MakeRunner(MakeLine({{{0, 0, 0}}, {{0, 0, 10}, 0, ArriveState::Stop}}));
    EXPECT_EQ(button->onClick.runtimeListenerCount(), 1u);
    EXPECT_EQ(PlayerWayLineMove::Instance(), runner);
}

}  // namespace
