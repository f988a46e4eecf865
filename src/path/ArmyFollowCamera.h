// The level camera: follows the army's framing group along the path from a fixed angle, backing
// off as the army grows. Sideways it follows the runner, not the soldiers: a camera that followed
// the dragged army would move the very world point the drag is measured against.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/framing/FramingGroup.h"

class ArmyFollowCamera : public engine::Component {
public:
    engine::Ref<engine::FramingGroup> targetGroup;
    // The camera's own group for fights: while it has members the camera frames it instead, the
    // army and its enemies together (no steering runs then, so the lane does not hold x).
    engine::Ref<engine::FramingGroup> fightGroup;
    engine::Ref<engine::Transform> lane;         // the runner; its x is the camera's x
    engine::Vector3 offset{0, 11, -9};           // from the followed point
    float pitch = 42;                            // degrees down
    float zoomPerRadius = 1.2f;                  // extra distance per unit of group radius beyond 2
    float damping = 0.2f;                        // seconds to close most of the gap; 0 snaps

    // The point followed now and where the camera wants to be for it.
    engine::Vector3 FollowPoint() const;
    engine::Vector3 DesiredPosition() const;
    // The fight group while it has members, else the army's group.
    engine::FramingGroup* FollowedGroup() const;

    void Start() override;
    // Answers the level's impact feel (on this camera) when it asks whether a fight is framed.
    void AnswerInFight(bool& inFight);
    void LateUpdate() override;

    static void Reflect(engine::Type<ArmyFollowCamera>& t);

private:
    // The shake added last frame: on top of the follow, never fed back into it.
    engine::Vector3 shaken_{0, 0, 0};
};
