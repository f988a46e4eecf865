/*
 * Turns a held pointer into sideways movement. The press stores the object's screen depth and its
 * distance from the grabbed point; while the button is held, Update projects the pointer back at
 * that depth, adds the distance and passes x through LimitX. The stored values are valid only for
 * the press that set them, so a press begun during a pause is ignored until it ends.
 */
#include "path/PlayerMoveControl.h"

#include <algorithm>

#include "platform/input/Input.h"

using namespace engine;

void PlayerMoveControl::Start() {
    xValue = distanceLimit;
    isCanMove = true;
}

float PlayerMoveControl::LimitX(float x) const {
    if (distanceLimit <= 0) return x;
    Transform* t = m_transfrom ? m_transfrom.get() : transform();
    // The limits move with the parent: with the parent at x = 2 and a limit of 3, x stays within
    // -1..5. Without a parent they lie around world 0.
    float centre = t->parent() ? t->parent()->position().x : 0.0f;
    return std::clamp(x, centre - distanceLimit, centre + distanceLimit);
}

void PlayerMoveControl::Update() {
    Camera* cam = playerMoveCamera.get();
    Transform* t = m_transfrom.get();
    if (!cam || !t) return;
    // A paused game does not steer, nor does a press made during the pause once it is over (the
    // tap on RESUME, held a moment too long).
    if (world().timeScale <= 0.0f) {
        heldFromPause_ = Input::GetMouseButton(0);
        return;
    }
    if (heldFromPause_) {
        // A fresh press in this very frame must get through, or its grab point would never be
        // stored.
        if (Input::GetMouseButton(0) && !Input::GetMouseButtonDown(0)) return;
        heldFromPause_ = false;
    }
    const Vector3 pointer = Input::mousePosition();
    if (Input::GetMouseButtonDown(0)) {
        depth = cam->WorldToScreenPoint(t->position());
        // Using the object's own depth puts the grab point level with it, so the object moves as
        // far as the pointer appears to.
        Vector3 grab = cam->ScreenToWorldPoint(Vector3(pointer.x, pointer.y, depth.z));
        offset = t->position() - grab;
    }
    if (Input::GetMouseButton(0)) {
        Vector3 p = cam->ScreenToWorldPoint(Vector3(pointer.x, pointer.y, depth.z));
        Vector3 now = t->position();
        // Only x is replaced; y and z are read afresh, so the drag does not hold back the forward
        // run.
        t->set_position(Vector3(LimitX(p.x + offset.x), now.y, now.z));
    }
}

void PlayerMoveControl::Reflect(Type<PlayerMoveControl>& t) {
    t.base<Component>()
        .field("playerMoveCamera", &PlayerMoveControl::playerMoveCamera)
        .field("m_transfrom", &PlayerMoveControl::m_transfrom)
        .field("depth", &PlayerMoveControl::depth)
        .field("offset", &PlayerMoveControl::offset)
        .field("distanceLimit", &PlayerMoveControl::distanceLimit)
        .field("xValue", &PlayerMoveControl::xValue)
        .field("isCanMove", &PlayerMoveControl::isCanMove)
        .field("isPress", &PlayerMoveControl::isPress)
        .field("moveSpeed", &PlayerMoveControl::moveSpeed);
}
