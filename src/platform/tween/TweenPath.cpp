/*
 * Samples and measures paths through a list of points and wraps them as a component for level
 * data. CatmullRomOnSegment supplies points of the curve, SegmentLengthsThrough adds up the chords
 * between such samples, and PathLength sums the segments; nothing is cached, so each call measures
 * again. TweenAlong passes the component's points and settings on to TweenAlongPath.
 */
#include "platform/tween/TweenPath.h"

#include <cmath>

namespace engine {

// Needs i + 1 < w.size(), which is not checked here. At t = 0 the terms leave exactly p1 and at t
// = 1 they add up to p2, so neighbouring segments join.
Vector3 CatmullRomOnSegment(const std::vector<Vector3>& w, size_t i, float t) {
    const size_t n = w.size();
    const Vector3& p1 = w[i];
    const Vector3& p2 = w[i + 1];
    // The ends are extended by mirroring, so the curve starts and ends on the first and last points.
    Vector3 p0 = i > 0 ? w[i - 1] : p1 * 2.0f - p2;
    Vector3 p3 = i + 2 < n ? w[i + 2] : p2 * 2.0f - p1;
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 + (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) * 0.5f;
}

std::vector<float> SegmentLengthsThrough(const std::vector<Vector3>& points, PathType type, int resolution) {
    std::vector<float> out;
    const int res = resolution < 1 ? 1 : resolution;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        if (type == PathType::Linear) {
            out.push_back(Vector3::Distance(points[i], points[i + 1]));
            continue;
        }
        float len = 0;
        Vector3 prev = points[i];
        for (int k = 1; k <= res; ++k) {
            // The last sample takes the stored point, so rounding in the curve formula can't leave
            // a gap between segments.
            Vector3 p = k == res ? points[i + 1] : CatmullRomOnSegment(points, i, (float)k / res);
            len += Vector3::Distance(prev, p);
            prev = p;
        }
        out.push_back(len);
    }
    return out;
}

std::vector<float> TweenPath::SegmentLengths() const { return SegmentLengthsThrough(wps, pathType, resolution); }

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
    // A registered TweenPath stands for all three types, so a repeated call adds no enum twice.
    if (r.Of<TweenPath>()) return;
    r.Enum<PathType>("PathType", {{"Linear", PathType::Linear}, {"CatmullRom", PathType::CatmullRom}});
    r.Enum<PathMode>("PathMode", {{"Ignore", PathMode::Ignore},
                                  {"Full3D", PathMode::Full3D},
                                  {"TopDown2D", PathMode::TopDown2D},
                                  {"Sidescroller2D", PathMode::Sidescroller2D}});
    r.Register<TweenPath>("TweenPath");
}

}  // namespace engine
