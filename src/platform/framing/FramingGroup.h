// Camera framing group: weighted members whose centre this object's transform follows, and a
// follow camera that keeps the whole group in view from a fixed angle.
#pragma once

#include <vector>

#include "platform/core/GameObject.h"

namespace engine {

class Camera;

class FramingGroup : public Component {
public:
    struct Member {
        Ref<Transform> target;
        float weight = 1.0f;
        float radius = 1.0f;
        static void Reflect(Type<Member>& t);
    };
    // WeightedMean: the weighted mean of the members' positions. BoxCentre: the centre of their weighted box.
    enum class CentreMode { WeightedMean, BoxCentre };

    std::vector<Member> members;
    CentreMode centreMode = CentreMode::WeightedMean;

    // Adds a member, or updates weight and radius of one already present.
    void AddMember(Transform* t, float weight, float radius);
    void RemoveMember(Transform* t);
    // Index in members, or -1.
    int FindMember(Transform* t) const;
    // No member that is present and has a positive weight.
    bool IsEmpty() const;

    // Computed from the members now (the transform only moves in LateUpdate or Refresh).
    Vector3 Center() const;
    Bounds BoundingBox() const;
    // Centre and radius of a sphere holding every member's sphere.
    void BoundingSphere(Vector3& center, float& radius) const;

    // Moves this transform to the centre now; members that are gone are dropped.
    void Refresh();
    void LateUpdate() override;

    static void Reflect(Type<FramingGroup>& t);

private:
    Vector3 WeightedAverage(float& maxWeight, bool& any) const;
};

// Looks at a framing group from a fixed pitch and yaw, far enough back that the group's sphere fits
// the camera's narrower field of view (with `framingMargin`).
class GroupFollowCamera : public Component {
public:
    Ref<FramingGroup> targetGroup;
    float pitch = 40.0f;         // degrees down from the horizon
    float yaw = 0.0f;            // degrees about world up
    float framingMargin = 1.2f;  // > 1 leaves room around the group
    float minDistance = 5.0f;
    float maxDistance = 200.0f;
    float damping = 0.0f;        // seconds to close most of the gap; 0 snaps
    float fieldOfView = 60.0f;   // used when there is no Camera on this object

    // Position the camera wants for the group as it stands now.
    Vector3 DesiredPosition() const;
    Quaternion DesiredRotation() const { return Quaternion::Euler(pitch, yaw, 0); }
    float DesiredDistance() const;

    void LateUpdate() override;

    static void Reflect(Type<GroupFollowCamera>& t);
};

void RegisterFramingTypes(TypeRegistry& r);

}  // namespace engine
