/*
 * Converts points between world, viewport and screen space, builds the view and projection
 * matrices, and tracks the enabled cameras of each world. Screen conversions pass through viewport
 * coordinates, where 0 to 1 spans pixelRect() and z stays the distance along the camera's forward
 * axis. The point conversions compute from the transform and lens fields directly, not from the
 * matrices, so a change to the projection has to be made in both places. OnEnable and OnDisable
 * maintain the list that main() and allCameras() read.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/World.h"

namespace engine {

namespace {
// Cameras of a world in the order they were enabled.
struct CameraList {
    std::vector<Ref<Camera>> cameras;
};
}  // namespace

Rect Camera::pixelRect() const {
    float w, h;
    if (targetTexture) {
        w = (float)targetTexture->width;
        h = (float)targetTexture->height;
    } else {
        w = (float)world().screenWidth;
        h = (float)world().screenHeight;
    }
    // rect is a fraction of the target: x 0.5 and width 0.5 on a 1920 pixel wide screen give x 960
    // and width 960.
    return Rect(rect.x * w, rect.y * h, rect.width * w, rect.height * h);
}

float Camera::aspect() const {
    Rect r = pixelRect();
    // A target with no height falls back to a square aspect, avoiding a division by zero.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const {
    float a = aspect();
    if (orthographic)
        return {glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize, nearClipPlane, farClipPlane)};
    // glm expects the vertical angle in radians, while fieldOfView is in degrees.
    return {glm::perspective(fieldOfView * Mathf::Deg2Rad, a, nearClipPlane, farClipPlane)};
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    // Scale is ignored: it would distort distances along the view.
    Matrix4x4 pose = Matrix4x4::TRS(transform()->position(), transform()->rotation(), Vector3::one());
    // The camera looks along its own +Z but view space looks down -Z, so z is negated after the
    // inverse pose: a point 5 units ahead ends up at z -5.
    Matrix4x4 flip{glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1))};
    return flip * pose.inverse();
}

Vector3 Camera::ViewportToLocal(const Vector3& v) const {
    // Maps 0..1 to -1..1 with the centre at 0, so 0.75 becomes 0.5.
    float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
    if (orthographic) return {nx * orthographicSize * aspect(), ny * orthographicSize, v.z};
    // Half the view height at distance 1. At 60 degrees it is about 0.577, so 10 units away the
    // view reaches 5.77 up and down.
    float t = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    return {nx * v.z * t * aspect(), ny * v.z * t, v.z};
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    // Undoes rotation and position but not scale, matching worldToCameraMatrix.
    Vector3 local = Quaternion::Inverse(transform()->rotation()) * (world - transform()->position());
    float nx, ny;
    if (orthographic) {
        nx = local.x / (orthographicSize * aspect());
        ny = local.y / orthographicSize;
    } else {
        float t = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
        // A point in the camera's plane has no projection; keep it finite.
        float z = std::fabs(local.z) < 1e-7f ? (local.z < 0 ? -1e-7f : 1e-7f) : local.z;
        nx = local.x / (z * t * aspect());
        ny = local.y / (z * t);
    }
    // z is returned unclamped and is negative behind a perspective camera, where x and y also come
    // out mirrored; callers need to check z before using them.
    return {(nx + 1.0f) * 0.5f, (ny + 1.0f) * 0.5f, local.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    return transform()->position() + transform()->rotation() * ViewportToLocal(viewport);
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
    Rect r = pixelRect();
    // An empty pixel rect yields 0 instead of dividing by zero.
    return {r.width > 0 ? (s.x - r.x) / r.width : 0.0f, r.height > 0 ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    if (orthographic) return Ray(nearPoint, transform()->forward());
    // Two points under the same viewport position, one unit of depth apart, give the direction.
    // The z passed in by the caller is not used.
    Vector3 farPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane + 1.0f});
    return Ray(nearPoint, farPoint - nearPoint);
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

void Camera::OnEnable() {
    auto& list = world().Service<CameraList>().cameras;
    list.push_back(this);
}

void Camera::OnDisable() {
    auto& list = world().Service<CameraList>().cameras;
    // Also sweeps out references that have become null, so the list does not collect dead entries.
    list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<Camera>& r) { return r.get() == this || !r; }), list.end());
}

Camera* Camera::main() {
    World* w = World::Current();
    if (!w || !w->HasService<CameraList>()) return nullptr;
    for (auto& r : w->Service<CameraList>().cameras) {
        Camera* c = r.get();
        if (c && c->isActiveAndEnabled() && c->CompareTag("MainCamera")) return c;
    }
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    World* w = World::Current();
    if (!w || !w->HasService<CameraList>()) return out;
    for (auto& r : w->Service<CameraList>().cameras)
        if (Camera* c = r.get(); c && c->isActiveAndEnabled()) out.push_back(c);
    // The stable sort keeps enabling order among equal depths: A, B, C with depths 1, 0, 1 come
    // out as B, A, C.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

void Camera::Reflect(Type<Camera>& t) {
    t.base<Component>()
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("clearFlags", &Camera::clearFlags)
        .field("depth", &Camera::depth)
        .field("cullingMask", &Camera::cullingMask)
        .field("targetTexture", &Camera::targetTexture);
}

}  // namespace engine
