// A path drawn in level data, for path tweens: TweenAlongPath(transform, path->wps, ...).
#pragma once

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/tween/Tween.h"

namespace engine {

class TweenPath : public Component {
public:
    std::vector<Vector3> wps;  // world points, in order
    PathType pathType = PathType::CatmullRom;
    PathMode pathMode = PathMode::Full3D;
    int resolution = 10;

    // Lengths of the segments between consecutive points along the drawn curve.
    std::vector<float> SegmentLengths() const;
    float PathLength() const;
    // Tween of `t` along this path (look-ahead 0 when `lookAt`: facing along the path).
    Tween TweenAlong(Transform* t, float duration, bool lookAt = true) const;

    static void Reflect(Type<TweenPath>& t);
};

// The Catmull-Rom curve through `points` on the segment from point `segment` to the next, at `t`
// (0..1); path tweens and TweenPath measure and follow this one curve.
Vector3 CatmullRomOnSegment(const std::vector<Vector3>& points, size_t segment, float t);

// The one sampling of a path that path tweens, TweenPath and path drawings share: sample k of
// `perSegment` on the segment from point `segment` to the next, k = perSegment being the next point
// itself (a straight line between the points of a linear path).
Vector3 PathSample(const std::vector<Vector3>& points, PathType type, size_t segment, int k, int perSegment);

// Arc length from the first point at each sample: every point of a linear path, or `resolution`
// samples a segment along a curved one (empty below two points).
void SamplePathLengths(const std::vector<Vector3>& points, PathType type, int resolution, std::vector<float>& out);

// The point at arc length `s` along the path those lengths measure.
Vector3 PointAtLength(const std::vector<Vector3>& points, PathType type, int resolution,
                      const std::vector<float>& lengths, float s);

// Lengths of the segments between consecutive `points` along the path of that type, each measured
// over `resolution` samples.
std::vector<float> SegmentLengthsThrough(const std::vector<Vector3>& points, PathType type, int resolution);

// Registers TweenPath and the tween enums for level data. Safe to call more than once.
void RegisterTweenTypes(TypeRegistry& r);

}  // namespace engine
