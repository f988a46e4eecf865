// The level's path: way points, the line that links them, and the quadratic curve sampler.
#pragma once

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/tween/TweenPath.h"

// What the army does on arriving at a point.
enum class ArriveState { Stop = 0, Motion = 1, Attack = 2, Wall = 3, AttackBoss = 4 };
// How the army moves from a point to the next one.
enum class NextBehavior { StraightLineMove = 0, CurveMove = 1, Jump = 2, StarightLineAndTurn = 3, JumpAndTurn = 4, PathMove = 5 };
// Labels for level designers; no code reads them.
enum class PointType { None = 0, Start = 1, WayPoint = 2, Reward = 3, End = 4 };
enum class NextMoveType { None = 0, Move = 1, Rise = 2, Gliding = 3 };

const char* ArriveStateName(ArriveState s);

class WayPoint : public engine::Component {
public:
    ArriveState arriveState = ArriveState::Stop;
    NextBehavior nextBehavior = NextBehavior::StraightLineMove;
    NextMoveType nextMoveType = NextMoveType::None;
    engine::Ref<WayPoint> nextTargetPoint;  // set by the line
    PointType pointType = PointType::None;
    engine::Ref<engine::TweenPath> tweenPath;  // followed by PathMove

    static void Reflect(engine::Type<WayPoint>& t);
};

class WayLineControl : public engine::Component {
public:
    std::vector<engine::Ref<WayPoint>> wayPointList;

    void Start() override { Init(); }
    // Links every point to the one after it; the last keeps no successor.
    void Init();

    // The longest road a level may have, in metres along its points.
    static constexpr float kMaxLineLength = 5000.0f;

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<WayLineControl>& t);
};

struct BezierMath {
    // pointNumber samples at t = k / pointNumber (k < pointNumber), then the target itself.
    static std::vector<engine::Vector3> GetPath(engine::Vector3 startPoint, engine::Vector3 centerPoint,
                                                engine::Vector3 targetPoint, int pointNumber);
    static engine::Vector3 Bezier_2(engine::Vector3 p0, engine::Vector3 p1, engine::Vector3 p2, float t);
};

// The curve a CurveMove follows from `from` to `to`: it leaves along `from`'s forward axis, with its
// control point at `to`'s depth in `from`'s axes and halfway up to `to`'s height; 101 points.
std::vector<engine::Vector3> CurveMovePoints(const WayPoint& from, const WayPoint& to);
// Length of each stretch of the path the runner follows: from `start` through `wps`, with the path's type.
std::vector<float> PathSegmentLengths(engine::Vector3 start, const engine::TweenPath& path);
// Points along that path, `perSegment` samples per stretch, first and last included.
std::vector<engine::Vector3> SamplePath(engine::Vector3 start, const engine::TweenPath& path, int perSegment);
