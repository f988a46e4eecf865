// Paths for path tweens: the curve, its one sampling, and the TweenPath component of level data.
#include "platform/tween/TweenPath.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Turns waypoints into a curve that can be followed by distance, which is what gives constant
// speed. SamplePathLengths builds a table of cumulative lengths, and PointAtLength searches it to
// find the point at a given distance. Both must get the same waypoints, type and resolution,
// because a table index is turned back into a segment by dividing by the resolution. The TweenPath
// component holds such waypoints as level data and passes them to the path tween.
Vector3 CatmullRomOnSegment(const std::vector<Vector3>& w, size_t i, float t) {
    const size_t n = w.size();
    const Vector3& p1 = w[i];
    const Vector3& p2 = w[i + 1];
    // The ends are extended by mirroring, so the curve starts and ends on the first and last points.
    Vector3 p0 = i > 0 ? w[i - 1] : p1 * 2.0f - p2;
    Vector3 p3 = i + 2 < n ? w[i + 2] : p2 * 2.0f - p1;
    float t2 = t * t, t3 = t2 * t;
    // At t 0 this reduces to p1 and at t 1 to p2, so the curve passes through each waypoint and
    // neighbouring segments meet.
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 + (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) * 0.5f;
}

Vector3 PathSample(const std::vector<Vector3>& w, PathType type, size_t segment, int k, int perSegment) {
    // The last sample of a segment is the waypoint itself, free of rounding.
    if (k >= perSegment) return w[segment + 1];
    const float t = (float)k / (float)perSegment;
    if (type == PathType::Linear) return Vector3::LerpUnclamped(w[segment], w[segment + 1], t);
    return CatmullRomOnSegment(w, segment, t);
}

// Entry 0 is 0 and each later entry adds the straight distance from the sample before, so 4 points
// at resolution 10 give 31 entries. Fewer than two points leave the table empty.
void SamplePathLengths(const std::vector<Vector3>& w, PathType type, int resolution, std::vector<float>& out) {
    out.clear();
    const size_t n = w.size();
    if (n < 2) return;
    // One sample measures a straight segment exactly, so the resolution matters only for curves.
    // Values below 1 count as 1.
    const int res = type == PathType::Linear ? 1 : std::max(1, resolution);
    out.reserve((n - 1) * (size_t)res + 1);
    out.push_back(0);
    Vector3 prev = w[0];
    for (size_t seg = 0; seg + 1 < n; ++seg)
        for (int k = 1; k <= res; ++k) {
            Vector3 p = PathSample(w, type, seg, k, res);
            out.push_back(out.back() + Vector3::Distance(prev, p));
            prev = p;
        }
}

Vector3 PointAtLength(const std::vector<Vector3>& w, PathType type, int resolution, const std::vector<float>& lengths,
                      float s) {
    const size_t n = w.size();
    if (n == 0) return {};
    if (n == 1 || lengths.size() < 2) return w[0];
    if (s <= 0) return w.front();
    if (s >= lengths.back()) return w.back();
    // Finds the first entry greater than s. As s is above 0 and the table begins with 0, hi is at
    // least 1 and lo cannot wrap. With lengths 0, 2, 5 and s 3, hi is 2, lo is 1 and f is 1/3.
    size_t hi = (size_t)(std::upper_bound(lengths.begin(), lengths.end(), s) - lengths.begin());
    hi = std::min(hi, lengths.size() - 1);
    const size_t lo = hi - 1;
    const float span = lengths[hi] - lengths[lo];
    const float f = span > 0 ? (s - lengths[lo]) / span : 0.0f;
    // A linear table has one entry per waypoint, so its indices are waypoint indices too.
    if (type == PathType::Linear) return Vector3::LerpUnclamped(w[lo], w[hi], f);
    // Between two samples the curve itself is followed, not the chord.
    const int res = std::max(1, resolution);
    // At resolution 10, lo 13 with f 0.5 gives u 1.35, which is segment 1 at t 0.35.
    const float u = ((float)lo + f) / (float)res;
    // The limit keeps i + 1 a valid waypoint if rounding brings u up to the last one.
    const size_t i = std::min((size_t)std::floor(u), n - 2);
    return CatmullRomOnSegment(w, i, u - (float)i);
}

std::vector<float> SegmentLengthsThrough(const std::vector<Vector3>& points, PathType type, int resolution) {
    std::vector<float> cumulative;
    SamplePathLengths(points, type, resolution, cumulative);
    const size_t per = type == PathType::Linear ? 1 : (size_t)std::max(1, resolution);
    std::vector<float> out;
    // Waypoint i sits at entry i * per, so at resolution 10 segment 1 is entry 20 minus entry 10.
    // With fewer than two points the loop never reads the empty table.
    for (size_t i = 0; i + 1 < points.size(); ++i) out.push_back(cumulative[(i + 1) * per] - cumulative[i * per]);
    return out;
}

std::vector<float> TweenPath::SegmentLengths() const { return SegmentLengthsThrough(wps, pathType, resolution); }

// Samples the whole path again on each call, so keep the result if it is needed often.
float TweenPath::PathLength() const {
    float s = 0;
    for (float l : SegmentLengths()) s += l;
    return s;
}

Tween TweenPath::TweenAlong(Transform* t, float duration, bool lookAt) const {
    Tween tw = TweenAlongPath(t, wps, duration, pathType, pathMode, resolution);
    if (lookAt) tw.SetLookAt(0);
    return tw;
}

void TweenPath::Reflect(Type<TweenPath>& t) {
    t.base<Component>()
        .field("wps", &TweenPath::wps)
        .field("pathType", &TweenPath::pathType)
        .field("pathMode", &TweenPath::pathMode)
        .field("resolution", &TweenPath::resolution);
}

void RegisterTweenTypes(TypeRegistry& r) {
    // A repeated call on the same registry stops here, before registering anything twice.
    if (r.Of<TweenPath>()) return;
    r.Enum<PathType>("PathType", {{"Linear", PathType::Linear}, {"CatmullRom", PathType::CatmullRom}});
    r.Enum<PathMode>("PathMode", {{"Ignore", PathMode::Ignore},
                                  {"Full3D", PathMode::Full3D},
                                  {"TopDown2D", PathMode::TopDown2D},
                                  {"Sidescroller2D", PathMode::Sidescroller2D}});
    r.Register<TweenPath>("TweenPath");
}

}  // namespace engine
