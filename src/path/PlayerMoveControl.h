// Drag steering: the object follows the pointer sideways (world x), keeping the offset it had when
// the press began.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"

class PlayerMoveControl : public engine::Component {
public:
    engine::Ref<engine::Camera> playerMoveCamera;
    engine::Ref<engine::Transform> m_transfrom;
    engine::Vector3 depth;   // screen position of the object at the press (z: distance from the camera)
    engine::Vector3 offset;  // object minus the grab point, at the press
    // Above 0: the object stays within this distance (world x) of its parent, the runner, so the army
    // cannot be dragged off the road.
    float distanceLimit = 0;
    float xValue = 0;
    bool isCanMove = false;
    bool isPress = false;
    float moveSpeed = 0;

    void Awake() override { m_transfrom = transform(); }
    void Start() override;
    void OnEnable() override { isPress = false; }
    void Update() override;

    // The world x the object takes for a wanted x, within the limit around the parent.
    float LimitX(float x) const;

    static void Reflect(engine::Type<PlayerMoveControl>& t);

private:
    bool heldFromPause_ = false;  // the press under way began while the game stood still
};
