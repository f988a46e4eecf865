/*
 * Extends a line renderer frame by frame during a stroke, and converts positions between UI and
 * world. The pointer handlers set the dragging flag and the id of the pointer that owns the
 * stroke; Update reads both, casts a ray from the main camera through that pointer and appends a
 * point. The two conversions do not depend on the stroke.
 */
#include "effects/DrawArea.h"

#include <cmath>

#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/ui/RectTransform.h"

using namespace engine;

void DrawArea::Start() {
    _map = transform();
    cam = Camera::main();
    if (!liner) liner = GetComponentInChildren<LineRenderer>();  // data may name one elsewhere
    if (auto* rt = GetComponent<RectTransform>()) {
        const Rect r = rt->rect();
        _mapWidth = r.width;
        _mapHight = r.height;
    }
}

void DrawArea::Update() {
    if (!_isDragging) return;
    LineRenderer* line = liner.get();
    Camera* c = Camera::main();
    const PointerState* p = world().GetSystem<InputSystem>().pointer(pointerId_);
    if (!line || !c || !p) return;
    RaycastHit hit;
    Vector3 point = Vector3::zero();
    if (Physics::Raycast(c->ScreenPointToRay(Vector3(p->position.x, p->position.y, 0)), hit)) {
        point = hit.point;
        // Shifts the point slightly towards lower z, so the line does not coincide with the
        // surface that was hit.
        point.z -= 0.01f;
    }
    // The count must grow before the write: a line of 3 points becomes 4, and the new point goes
    // to index 3.
    line->set_positionCount(line->positionCount() + 1);
    line->SetPosition(line->positionCount() - 1, point);
}

void DrawArea::OnPointerDown(PointerEventData& e) {
    _isDragging = true;
    // The latest press owns the stroke; an exit or release of another pointer is then ignored.
    pointerId_ = e.pointerId;
}

void DrawArea::OnPointerExit(PointerEventData& e) {
    if (e.pointerId == pointerId_) _isDragging = false;
}

void DrawArea::OnPointerUp(PointerEventData& e) {
    if (e.touch && e.pointerId == pointerId_) _isDragging = false;
}

Vector3 DrawArea::GetUIToWordPos(Transform* uiObj) const {
    Camera* c = Camera::main();
    if (!c || !uiObj) return Vector3::zero();
    // A screen-space element stands at its pivot's pixel; a world-space one is seen by the camera.
    Vector3 screen;
    if (auto* rt = uiObj->gameObject()->GetComponent<RectTransform>()) {
        const Vector2 px = rt->ComputePlacement().pivotPosition;
        screen = Vector3(px.x, px.y, 0);
    } else {
        screen = c->WorldToScreenPoint(uiObj->position());
    }
    const float mapZ = _map ? _map->position().z : transform()->position().z;
    // The z given to ScreenToWorldPoint is a depth in front of the camera. A camera at z -10 and a
    // map at z 0 give 10, which lands on the map's plane when the camera looks along z.
    screen.z = std::fabs(c->transform()->position().z - mapZ);
    return c->ScreenToWorldPoint(screen);
}

Vector3 DrawArea::GetWorldToUIPos(Transform* worldObj, Transform* uiObj) const {
    Camera* c = Camera::main();
    if (!c || !worldObj) return Vector3::zero();
    const Vector3 p = c->WorldToScreenPoint(worldObj->position());
    // Moves the origin to the screen centre: at a width of 1920, x 1200 becomes 240.
    float x = p.x - (float)(world().screenWidth / 2);
    float y = p.y - (float)(world().screenHeight / 2);
    if (auto* rt = uiObj ? uiObj->gameObject()->GetComponent<RectTransform>() : nullptr) {
        const Rect r = rt->rect();
        // Only pivots exactly on an edge are corrected. With pivot x 1 and width 100, x grows by
        // 50, which puts the element's centre on the point.
        if (rt->pivot().x == 1.0f) x += r.width / 2;
        else if (rt->pivot().x == 0.0f) x -= r.width / 2;
        if (rt->pivot().y == 1.0f) y += r.height / 2;
        else if (rt->pivot().y == 0.0f) y -= r.height / 2;
    }
    return {x, y, 0};
}

void DrawArea::Reflect(Type<DrawArea>& t) { t.base<Component>().field("liner", &DrawArea::liner); }
