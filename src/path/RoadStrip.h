// The road under the way line: a flat strip with a rail on each side, built from the line's points
// (curves and paths sampled as the runner follows them). A jump leaves a gap the army flies over.
#pragma once

#include <vector>

#include "path/WayPoint.h"
#include "platform/render/Renderer.h"

class RoadStrip : public engine::Component {
public:
    engine::Ref<WayLineControl> wayLine;
    engine::Ref<engine::MeshFilter> surface;  // gets the strip
    engine::Ref<engine::MeshFilter> rails;    // gets both rails
    float width = 6;
    float railWidth = 0.3f;
    float railHeight = 0.5f;
    float lead = 5;    // road before the first point
    float tail = 8;    // road after the last point
    float margin = 3;    // road beyond a jump's take-off and before its landing

    void Awake() override { Build(); }
    // (Re)builds both meshes from the line as it stands.
    void Build();
    // The centre lines of the road's pieces (one more per jump), in world space.
    std::vector<std::vector<engine::Vector3>> CentreLines() const;

    // The widest road, and the most road beyond the line's ends or a jump's edges, in metres.
    static constexpr float kMaxWidth = 40.0f;
    static constexpr float kMaxRunout = 400.0f;

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<RoadStrip>& t);
};
