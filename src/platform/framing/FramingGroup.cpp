/*
 * Keeps a group object at the centre of weighted members and places a camera so that all of them
 * fit in view. Members with no target or no positive weight are ignored in the maths.
 * WeightedAverage is the base step: the box and the sphere both scale each member by its weight
 * relative to the heaviest. The camera refreshes its group in LateUpdate, then turns the sphere's
 * radius into a distance and the centre into a position. Both types become known to the registry
 * through RegisterFramingTypes.
 */
#include "platform/framing/FramingGroup.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTypes.h"

namespace engine {

void FramingGroup::AddMember(Transform* t, float weight, float radius) {
    if (!t) return;
    int i = FindMember(t);
    // A transform is held once: adding it again overwrites its weight and radius.
    if (i >= 0) {
        members[(size_t)i].weight = weight;
        members[(size_t)i].radius = radius;
        return;
    }
    members.push_back({t, weight, radius});
}

void FramingGroup::RemoveMember(Transform* t) {
    int i = FindMember(t);
    if (i >= 0) members.erase(members.begin() + i);
}

int FramingGroup::FindMember(Transform* t) const {
    // Without this, a null search would match a member whose target is gone.
    if (!t) return -1;
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i].target.get() == t) return (int)i;
    return -1;
}

bool FramingGroup::IsEmpty() const {
    for (auto& m : members)
        if (m.target && m.weight > 0.0f) return false;
    return true;
}

// Sum of position times weight over total weight: weights 1 and 3 at x = 0 and x = 4 give 12 / 4 =
// 3. With nothing to weigh, `any` is false and the group's own position is returned, which avoids
// dividing by zero.
Vector3 FramingGroup::WeightedAverage(float& maxWeight, bool& any) const {
    Vector3 sum;
    float total = 0.0f;
    maxWeight = 0.0f;
    for (auto& m : members) {
        Transform* t = m.target.get();
        if (!t || m.weight <= 0.0f) continue;
        sum += t->position() * m.weight;
        total += m.weight;
        maxWeight = std::max(maxWeight, m.weight);
    }
    any = total > 0.0f;
    return any ? sum / total : transform()->position();
}

Bounds FramingGroup::BoundingBox() const {
    float maxWeight;
    bool any;
    Vector3 avg = WeightedAverage(maxWeight, any);
    if (!any) return Bounds(avg, Vector3::zero());
    bool first = true;
    Bounds box;
    for (auto& m : members) {
        Transform* t = m.target.get();
        if (!t || m.weight <= 0.0f) continue;
        // Lighter members are pulled toward the average and count with a smaller radius.
        float w = m.weight / maxWeight;
        Vector3 p = avg + (t->position() - avg) * w;
        float r = std::max(0.0f, m.radius) * w;
        Bounds b(p, Vector3(r, r, r) * 2.0f);
        // A default box must not be encapsulated, or it could stretch the result to a place with
        // no member.
        if (first) box = b;
        else box.Encapsulate(b);
        first = false;
    }
    return box;
}

Vector3 FramingGroup::Center() const {
    if (centreMode == CentreMode::BoxCentre) return BoundingBox().center;
    float maxWeight;
    bool any;
    return WeightedAverage(maxWeight, any);
}

void FramingGroup::BoundingSphere(Vector3& center, float& radius) const {
    float maxWeight;
    bool any;
    Vector3 avg = WeightedAverage(maxWeight, any);
    // The centre depends on centreMode and may differ from `avg`, so the radius is measured from
    // it while members are still pulled toward `avg`.
    center = Center();
    radius = 0.0f;
    if (!any) return;
    for (auto& m : members) {
        Transform* t = m.target.get();
        if (!t || m.weight <= 0.0f) continue;
        float w = m.weight / maxWeight;
        Vector3 p = avg + (t->position() - avg) * w;
        radius = std::max(radius, Vector3::Distance(p, center) + std::max(0.0f, m.radius) * w);
    }
}

void FramingGroup::Refresh() {
    // Zero-weight members stay in the list; only those without a target are dropped.
    members.erase(std::remove_if(members.begin(), members.end(), [](const Member& m) { return !m.target; }),
                    members.end());
    if (!IsEmpty()) transform()->set_position(Center());
}

void FramingGroup::LateUpdate() { Refresh(); }

void FramingGroup::Member::Reflect(Type<Member>& t) {
    t.field("target", &Member::target).field("weight", &Member::weight).field("radius", &Member::radius);
}

void FramingGroup::Reflect(Type<FramingGroup>& t) {
    t.base<Component>().field("members", &FramingGroup::members).field("centreMode", &FramingGroup::centreMode);
}

// ---- follow camera ----------------------------------------------------------------------------

float GroupFollowCamera::DesiredDistance() const {
    FramingGroup* g = targetGroup.get();
    if (!g) return minDistance;
    Vector3 c;
    float r;
    g->BoundingSphere(c, r);
    float vfov = fieldOfView, aspect = 1.0f;
    if (auto* cam = GetComponent<Camera>()) {
        vfov = cam->fieldOfView;
        aspect = cam->aspect();
    }
    // The clamp keeps the half angle within 0.5 to 89.5 degrees, so the sine below is never zero.
    float halfV = Mathf::Clamp(vfov, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad;
    float halfH = std::atan(std::tan(halfV) * aspect);
    float half = std::min(halfV, halfH);
    // The sphere touches the narrower edge of the view at this distance.
    float d = r * std::max(1.0f, framingMargin) / std::sin(half);
    return Mathf::Clamp(d, minDistance, std::max(minDistance, maxDistance));
}

Vector3 GroupFollowCamera::DesiredPosition() const {
    FramingGroup* g = targetGroup.get();
    Vector3 c = g ? g->Center() : transform()->position();
    return c - DesiredRotation() * Vector3::forward() * DesiredDistance();
}

void GroupFollowCamera::LateUpdate() {
    FramingGroup* g = targetGroup.get();
    if (!g || g->IsEmpty()) return;
    // Done here too, so the group is current whichever LateUpdate runs first.
    g->Refresh();
    Vector3 want = DesiredPosition();
    Vector3 pos = want;
    if (damping > 0.0f) {
        float dt = world().deltaTime();
        // The exponential makes the motion independent of frame rate: two half steps leave the
        // same gap as one full step.
        float k = 1.0f - std::exp(-dt * 3.0f / damping);  // about 95% of the gap closed after `damping` seconds
        pos = Vector3::LerpUnclamped(transform()->position(), want, k);
    }
    // Only the position is damped; the rotation is applied at once.
    transform()->SetPositionAndRotation(pos, DesiredRotation());
}

void GroupFollowCamera::Reflect(Type<GroupFollowCamera>& t) {
    t.base<Component>()
        .field("targetGroup", &GroupFollowCamera::targetGroup)
        .field("pitch", &GroupFollowCamera::pitch)
        .field("yaw", &GroupFollowCamera::yaw)
        .field("framingMargin", &GroupFollowCamera::framingMargin)
        .field("minDistance", &GroupFollowCamera::minDistance)
        .field("maxDistance", &GroupFollowCamera::maxDistance)
        .field("damping", &GroupFollowCamera::damping)
        .field("fieldOfView", &GroupFollowCamera::fieldOfView);
}

void RegisterFramingTypes(TypeRegistry& r) {
    // Makes repeated calls harmless.
    if (r.Find("FramingGroup")) return;
    RegisterRenderTypes(r);
    r.Enum<FramingGroup::CentreMode>("FramingCentreMode", {{"WeightedMean", FramingGroup::CentreMode::WeightedMean},
                                                       {"BoxCentre", FramingGroup::CentreMode::BoxCentre}});
    r.Register<FramingGroup::Member>("FramingGroupMember");
    r.Register<FramingGroup>("FramingGroup");
    r.Alias("TargetGroup", "FramingGroup");  // level files written before the rename
    r.Register<GroupFollowCamera>("GroupFollowCamera");
}

}  // namespace engine
