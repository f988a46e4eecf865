/*
 * Turns a level's way points into the route the army runs and samples the curved parts of it as
 * point lists. Init links the points in list order, and CheckData walks the same list to report
 * the first entry that would break or overstretch the run. CurveMovePoints builds a quadratic
 * curve between two points through BezierMath, while PathSegmentLengths and SamplePath share
 * RunPoints, so lengths and samples describe the same stretches.
 */
#include "path/WayPoint.h"
#include "platform/data/DataCheck.h"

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

// Empty entries are skipped, and the point before one gets a null successor. A point listed twice
// keeps its later link: with A, B, A, C, A ends up pointing to C, so B is passed over.
void WayLineControl::Init() {
    for (size_t i = 0; i + 1 < wayPointList.size(); ++i)
        if (WayPoint* p = wayPointList[i].get()) p->nextTargetPoint = wayPointList[i + 1].get();
}

void WayLineControl::Reflect(Type<WayLineControl>& t) {
    t.base<Component>().field("wayPointList", &WayLineControl::wayPointList).method("Init", &WayLineControl::Init)
        .check(&WayLineControl::CheckData);
}
void WayLineControl::CheckData(DataReport& r) const {
    if (wayPointList.empty()) return r.Field("wayPointList", "the line has no point: the army cannot start");
    const auto field = [](size_t i) { return "wayPointList[" + std::to_string(i) + "]"; };
    float length = 0;
    for (size_t i = 0; i < wayPointList.size(); ++i) {
        WayPoint* p = wayPointList[i].get();
        if (!p)
            return r.Field(field(i), i == 0 ? "the first point is missing: the army cannot start"
                                            : "an empty entry: the point before it has no successor, so the run ends at " +
                                                  ObjectPath(wayPointList[i - 1] ? wayPointList[i - 1]->gameObject() : nullptr, r.root()));
        // Compares with the earlier entries, which are known to be non-null because an empty one
        // has already returned.
        for (size_t j = 0; j < i; ++j)
            if (wayPointList[j].get() == p)
                return r.Field(field(i), ObjectPath(p->gameObject(), r.root()) + " is listed again (first at [" + std::to_string(j) +
                                             "]): the line links it twice");
        if (i == 0) continue;
        const float stretch = Vector3::Distance(wayPointList[i - 1]->transform()->position(), p->transform()->position());
        length += stretch;
        if (!InRange(stretch, 0, kMaxLineLength) || !InRange(length, 0, kMaxLineLength))
            return r.Field(field(i), "lies " + DataNumber(length) + " m along the line, beyond the longest level (" +
                                         DataNumber(kMaxLineLength) + " m, cap WayLineControl::kMaxLineLength): the road the army runs");
    }
}


// Blends both legs, then blends the results. With (0,0,0), (0,0,10), (10,0,10) and t = 0.5, a is
// (0,0,5), b is (5,0,10) and the result (2.5,0,7.5).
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
    // Added as given, so the path ends exactly on the target; a pointNumber below 1 yields just
    // this point.
    out.push_back(targetPoint);
    return out;
}

std::vector<Vector3> CurveMovePoints(const WayPoint& from, const WayPoint& to) {
    Transform* ft = from.transform();
    Vector3 local = ft->InverseTransformPoint(to.transform()->position());
    // A target at local (4, 2, 10) gives the control point (0, 1, 10): no sideways part, so the
    // curve starts out straight ahead.
    Vector3 control = ft->TransformPoint(Vector3(0, local.y / 2, local.z));
    return BezierMath::GetPath(ft->position(), control, to.transform()->position(), 100);
}

namespace {

// Puts start in front unless the path already begins within 1e-4 of it, which avoids a near-zero
// first stretch. The result holds at least one point, so callers may use front().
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
    // k starts at 1 because a stretch's first point is the previous one's last. Three points with
    // perSegment 4 give 1 + 2 * 4 = 9 samples.
    for (size_t i = 0; i + 1 < w.size(); ++i)
        for (int k = 1; k <= perSegment; ++k) out.push_back(PathSample(w, path.pathType, i, k, perSegment));
    return out;
}
