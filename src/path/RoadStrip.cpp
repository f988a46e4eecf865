/*
 * Builds the road surface and its side rails as meshes along the way line. CentreLines turns the
 * way points into separate runs of centre points, broken wherever the runner jumps, and Sides
 * gives each point a sideways vector. Build shifts the centre points by these vectors into rows,
 * and MeshBuild joins pairs of rows into quads. The work is done in world space, and the points
 * are converted to each mesh filter's local space at the end.
 */
#include "path/RoadStrip.h"
#include "platform/data/DataCheck.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

// Direction on the ground plane only: slopes between way points do not tilt the road.
Vector3 Flat(Vector3 v) {
    v.y = 0;
    return v.normalized();
}

// Adds `len` of road beyond an end of a piece, along the piece's direction there.
void Extend(std::vector<Vector3>& piece, float len, bool atStart) {
    // A direction needs two points; a run-out of zero or less leaves the piece as it is.
    if (piece.size() < 2 || len <= 0) return;
    if (atStart) {
        Vector3 d = Flat(piece[1] - piece[0]);
        piece.insert(piece.begin(), piece[0] - d * len);
    } else {
        Vector3 d = Flat(piece[piece.size() - 1] - piece[piece.size() - 2]);
        piece.push_back(piece.back() + d * len);
    }
}

// Drops a point that lies within a millimetre of the last one kept, height ignored. Such a pair
// has no direction on the ground, and Sides needs one for each segment.
std::vector<Vector3> Dedupe(const std::vector<Vector3>& p) {
    std::vector<Vector3> out;
    for (const Vector3& v : p) {
        Vector3 a = v, b = out.empty() ? v : out.back();
        a.y = b.y = 0;
        if (out.empty() || Vector3::Distance(a, b) > 1e-3f) out.push_back(v);
    }
    return out;
}

// Sideways unit vectors at each point, scaled so the strip keeps its width through bends.
std::vector<Vector3> Sides(const std::vector<Vector3>& p) {
    // Needs at least two points, since the first direction reads p[1]; Build skips shorter pieces.
    std::vector<Vector3> out(p.size());
    const size_t m = p.size();
    for (size_t j = 0; j < m; ++j) {
        Vector3 in = j > 0 ? Flat(p[j] - p[j - 1]) : Flat(p[1] - p[0]);
        Vector3 outDir = j + 1 < m ? Flat(p[j + 1] - p[j]) : in;
        Vector3 tangent = (in + outDir).normalized();
        // On a full turn back the two directions cancel out, so the incoming one serves as the
        // tangent.
        if (tangent.sqrMagnitude() < 1e-6f) tangent = in;
        Vector3 side = Vector3::Cross(Vector3::up(), tangent).normalized();
        Vector3 segSide = Vector3::Cross(Vector3::up(), in).normalized();
        // At a bend the side vector must be longer to keep the edges parallel. A 90 degree corner
        // has a dot product of 0.707 and so a factor of 1.41; the floor of 0.35 stops sharp
        // corners from reaching beyond about 2.86.
        float miter = 1.0f / std::max(0.35f, Vector3::Dot(side, segSide));
        out[j] = side * miter;
    }
    return out;
}

// Collects strips into one mesh. v, n and uv run in parallel, one entry a vertex, and tri indexes
// them, so any new vertex must be added to all three.
struct MeshBuild {
    std::vector<Vector3> v;
    std::vector<Vector3> n;
    std::vector<Vector2> uv;
    std::vector<int> tri;
    // A strip of quads between two rows of points running along the road, lit from `normals`.
    void Strip(const std::vector<Vector3>& a, const std::vector<Vector3>& b, const std::vector<float>& along,
               const std::vector<Vector3>& normals) {
        // Indices start after the vertices of earlier strips, which lets one MeshBuild take
        // several pieces.
        const int base = (int)v.size();
        for (size_t j = 0; j < a.size(); ++j) {
            v.push_back(a[j]);
            v.push_back(b[j]);
            uv.push_back({0, along[j]});
            uv.push_back({1, along[j]});
            n.push_back(normals[j]);
            n.push_back(normals[j]);
        }
        for (int j = 0; j + 1 < (int)a.size(); ++j) {
            // i0 and i1 are the two rows at j, i2 and i3 the same rows at j + 1. The first quad of
            // an empty mesh gives the triangles 0,2,1 and 1,2,3.
            int i0 = base + 2 * j, i1 = i0 + 1, i2 = i0 + 2, i3 = i0 + 3;
            tri.insert(tri.end(), {i0, i2, i1, i1, i2, i3});
        }
    }
    // The mesh in `space`'s local axes (the points are in world space).
    std::shared_ptr<Mesh> Make(const Transform* space) const {
        auto mesh = std::make_shared<Mesh>();
        std::vector<Vector3> local(v.size());
        for (size_t i = 0; i < v.size(); ++i) local[i] = space->InverseTransformPoint(v[i]);
        mesh->set_vertices(local);
        mesh->set_uv(uv);
        mesh->set_triangles(tri);
        std::vector<Vector3> localN(n.size());
        // Normals are directions, so they are turned into the local axes without the object's
        // position being taken off.
        for (size_t i = 0; i < n.size(); ++i) localN[i] = space->InverseTransformDirection(n[i]);
        mesh->set_normals(localN);
        mesh->RecalculateBounds();
        return mesh;
    }
};

}  // namespace

std::vector<std::vector<Vector3>> RoadStrip::CentreLines() const {
    std::vector<std::vector<Vector3>> pieces;
    WayLineControl* line = wayLine.get();
    if (!line) return pieces;
    std::vector<WayPoint*> pts;
    // Unset entries are left out, so the points on either side of one become neighbours.
    for (auto& r : line->wayPointList)
        if (r) pts.push_back(r.get());
    if (pts.empty()) return pieces;
    std::vector<Vector3> cur{pts[0]->transform()->position()};
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        WayPoint& a = *pts[i];
        WayPoint& b = *pts[i + 1];
        std::vector<Vector3> add;
        switch (a.nextBehavior) {
            case NextBehavior::CurveMove: add = CurveMovePoints(a, b); break;
            case NextBehavior::PathMove:
                if (a.tweenPath && !a.tweenPath->wps.empty()) add = SamplePath(a.transform()->position(), *a.tweenPath, 10);
                else add = {a.transform()->position(), b.transform()->position()};
                break;
            case NextBehavior::Jump:
            case NextBehavior::JumpAndTurn:
                // No road under a jump: the piece ends at the take-off point and a new one begins
                // at the landing. The continue skips the append below, which would bridge the gap.
                pieces.push_back(cur);
                cur = {b.transform()->position()};
                continue;
            default: add = {a.transform()->position(), b.transform()->position()}; break;
        }
        // The first added point is the one `cur` already ends with, so it is dropped: [A] plus [A,
        // B] becomes [A, B].
        cur.insert(cur.end(), add.begin() + (add.empty() ? 0 : 1), add.end());
    }
    pieces.push_back(cur);
    for (auto& p : pieces) p = Dedupe(p);
    // A single-point piece (a jump onto the last point, say) gets a direction from its way point.
    for (size_t k = 0; k < pieces.size(); ++k) {
        auto& p = pieces[k];
        if (p.size() == 1) {
            WayPoint* owner = k == 0 ? pts.front() : nullptr;
            for (WayPoint* w : pts)
                if (Vector3::Distance(w->transform()->position(), p[0]) < 1e-3f) owner = w;
            Vector3 f = owner ? Flat(owner->transform()->forward()) : Vector3::forward();
            // One centimetre is enough to define a direction, and the extension below makes the
            // real length.
            p.push_back(p[0] + f * 0.01f);
        }
    }
    for (size_t k = 0; k < pieces.size(); ++k) {
        // Only the outer ends of the whole line get lead and tail; edges at a jump get margin.
        // With one jump the first piece gets lead and margin, the second margin and tail.
        Extend(pieces[k], k == 0 ? lead : margin, true);
        Extend(pieces[k], k + 1 == pieces.size() ? tail : margin, false);
    }
    return pieces;
}

void RoadStrip::Build() {
    MeshBuild road, rail;
    const float half = width * 0.5f;
    for (const auto& piece : CentreLines()) {
        if (piece.size() < 2) continue;
        std::vector<Vector3> side = Sides(piece);
        std::vector<float> along(piece.size(), 0);
        // The texture coordinate along the road counts road widths: at a width of 4, a point 8
        // units along gets 2. The texture keeps its proportions, and the width must not be zero.
        for (size_t j = 1; j < piece.size(); ++j) along[j] = along[j - 1] + Vector3::Distance(piece[j - 1], piece[j]) / width;
        auto row = [&](float off, float up) {
            std::vector<Vector3> r(piece.size());
            for (size_t j = 0; j < piece.size(); ++j) {
                Vector3 base = piece[j];
                // Heights are dropped, so the road lies flat even where way points stand higher.
                base.y = 0;
                r[j] = base + side[j] * off + Vector3(0, up, 0);
            }
            return r;
        };
        const std::vector<Vector3> up(piece.size(), Vector3::up());
        road.Strip(row(-half, 0.02f), row(half, 0.02f), along, up);
        // The sign mirrors one rail to both edges. With a width of 4 and a railWidth of 0.5 the
        // rails span -2.5..-2 and 2..2.5.
        for (float s : {-1.0f, 1.0f}) {
            float in = s * half, out = s * (half + railWidth);
            auto ib = row(in, 0), it = row(in, railHeight), ot = row(out, railHeight), ob = row(out, 0);
            std::vector<Vector3> inward(piece.size()), outward(piece.size());
            for (size_t j = 0; j < piece.size(); ++j) {
                // Normalizing removes the lengthening for bends, which belongs in positions but
                // not in normals.
                outward[j] = (side[j] * s).normalized();
                inward[j] = outward[j] * -1.0f;
            }
            rail.Strip(it, ot, along, up);
            rail.Strip(ib, it, along, inward);
            rail.Strip(ot, ob, along, outward);
        }
    }
    // Each filter gets the mesh in its own local space, and an unset filter is skipped. Without a
    // way line both meshes come out empty, replacing what was there.
    if (MeshFilter* f = surface.get()) f->mesh = road.Make(f->transform());
    if (MeshFilter* f = rails.get()) f->mesh = rail.Make(f->transform());
}

void RoadStrip::Reflect(Type<RoadStrip>& t) {
    t.base<Component>()
        .field("wayLine", &RoadStrip::wayLine)
        .field("surface", &RoadStrip::surface)
        .field("rails", &RoadStrip::rails)
        .field("width", &RoadStrip::width)
        .field("railWidth", &RoadStrip::railWidth)
        .field("railHeight", &RoadStrip::railHeight)
        .field("lead", &RoadStrip::lead)
        .field("tail", &RoadStrip::tail)
        .field("margin", &RoadStrip::margin)
        .method("Build", &RoadStrip::Build)
        .check(&RoadStrip::CheckData);
}
void RoadStrip::CheckData(DataReport& r) const {
    if (!wayLine) return r.Field("wayLine", "not set: the line the road is built along");
    if (!AboveZeroUpTo(width, kMaxWidth))
        return r.Field("width", AboveZeroUpToMessage(width, kMaxWidth, "RoadStrip::kMaxWidth", "how wide the road is, in metres: the army steers across it"));
    // Zero is allowed for all three and simply adds no road at that end.
    for (auto [name, v] : {std::pair<const char*, float>{"lead", lead}, {"tail", tail}, {"margin", margin}})
        if (!InRange(v, 0, kMaxRunout))
            return r.Field(name, InRangeMessage(v, 0, kMaxRunout, "RoadStrip::kMaxRunout", "road beyond the line's ends and a jump's edges, in metres"));
}

