#include "path/WayPoint.h"

#include <cmath>

using namespace engine;

const char* ArriveStateName(ArriveState s) {
    switch (s) {
        case ArriveState::Stop: return "Stop";
        case ArriveState::Motion: return "Motion";
        case ArriveState::Attack: return "Attack";
        case ArriveState::Wall: return "Wall";
        case ArriveState::AttackBoss: return "AttackBoss";
    }
    return "?";
}

void WayPoint::Reflect(Type<WayPoint>& t) {
    t.base<Component>()
        .field("arriveState", &WayPoint::arriveState)
        .field("nextBehavior", &WayPoint::nextBehavior)
        .field("nextMoveType", &WayPoint::nextMoveType)
        .field("nextTargetPoint", &WayPoint::nextTargetPoint)
        .field("pointType", &WayPoint::pointType)
        .field("tweenPath", &WayPoint::tweenPath);
}

void WayLineControl::Init() {
    for (size_t i = 0; i + 1 < wayPointList.size(); ++i)
        if (WayPoint* p = wayPointList[i].get()) p->nextTargetPoint = wayPointList[i + 1].get();
}

std::string WayLineControl::Problem() const {
    const std::string where = "way line " + gameObject()->name() + ": ";
    if (wayPointList.empty()) return where + "wayPointList is empty";
    for (size_t i = 0; i < wayPointList.size(); ++i) {
        WayPoint* p = wayPointList[i].get();
        if (!p) return where + "wayPointList/" + std::to_string(i) + " is missing";
        if (i + 1 < wayPointList.size() && p->nextBehavior == NextBehavior::PathMove &&
            (!p->tweenPath || p->tweenPath->wps.empty()))
            return where + "wayPointList/" + std::to_string(i) + " (" + p->gameObject()->name() +
                   ") moves by PathMove but its tweenPath has no points";
    }
    WayPoint* last = wayPointList.back().get();
    if (last->arriveState != ArriveState::Stop)
        return where + "the last point (" + last->gameObject()->name() + ") has arriveState " +
               ArriveStateName(last->arriveState) + "; the line must end at a Stop point";
    return "";
}

void WayLineControl::Reflect(Type<WayLineControl>& t) {
    t.base<Component>().field("wayPointList", &WayLineControl::wayPointList).method("Init", &WayLineControl::Init);
}

Vector3 BezierMath::Bezier_2(Vector3 p0, Vector3 p1, Vector3 p2, float t) {
    Vector3 a = p0 * (1 - t) + p1 * t;
    Vector3 b = p1 * (1 - t) + p2 * t;
    return a * (1 - t) + b * t;
}

std::vector<Vector3> BezierMath::GetPath(Vector3 startPoint, Vector3 centerPoint, Vector3 targetPoint, int pointNumber) {
    std::vector<Vector3> out;
    if (pointNumber >= 1) {
        out.reserve((size_t)pointNumber + 1);
        for (float k = 0; k < (float)pointNumber; k += 1)
            out.push_back(Bezier_2(startPoint, centerPoint, targetPoint, k / (float)pointNumber));
    }
    out.push_back(targetPoint);
    return out;
}

std::vector<Vector3> CurveMovePoints(const WayPoint& from, const WayPoint& to) {
    Transform* ft = from.transform();
    Vector3 local = ft->InverseTransformPoint(to.transform()->position());
    Vector3 control = ft->TransformPoint(Vector3(0, local.y / 2, local.z));
    return BezierMath::GetPath(ft->position(), control, to.transform()->position(), 100);
}

namespace {

std::vector<Vector3> RunPoints(Vector3 start, const TweenPath& path) {
    std::vector<Vector3> w = path.wps;
    if (w.empty() || Vector3::Distance(start, w.front()) > 1e-4f) w.insert(w.begin(), start);
    return w;
}
}  // namespace

std::vector<float> PathSegmentLengths(Vector3 start, const TweenPath& path) {
    return SegmentLengthsThrough(RunPoints(start, path), path.pathType, path.resolution);
}

std::vector<Vector3> SamplePath(Vector3 start, const TweenPath& path, int perSegment) {
    std::vector<Vector3> w = RunPoints(start, path);
    std::vector<Vector3> out{w.front()};
    perSegment = std::max(1, perSegment);
    for (size_t i = 0; i + 1 < w.size(); ++i)
        for (int k = 1; k <= perSegment; ++k) out.push_back(PathSample(w, path.pathType, i, k, perSegment));
    return out;
}
