// Cameras: perspective or orthographic projection, screen/viewport/world conversions, target textures.
// Conventions: the camera looks along its +Z; screen points are pixels with the origin at the bottom
// left; a screen point's z is the distance in world units in front of the camera.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/render/Texture.h"

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height in world units
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    float depth = 0.0f;  // drawing order: lower first
    int cullingMask = -1;
    std::shared_ptr<RenderTexture> targetTexture;
    Rect rect{0, 0, 1, 1};  // normalised part of the screen or texture

    // Pixels of the target (texture, else the screen) covered by `rect`.
    Rect pixelRect() const;
    int pixelWidth() const { return (int)pixelRect().width; }
    int pixelHeight() const { return (int)pixelRect().height; }
    float aspect() const;

    // OpenGL-style matrices: view space looks down -Z, clip depth in [-1, 1].
    Matrix4x4 projectionMatrix() const;
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }

    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // From the near plane through the screen point.
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;
    // Whether the layer is drawn by this camera.
    bool Draws(int layer) const { return layer >= 0 && layer < 32 && (cullingMask & (1 << layer)) != 0; }

    // The first enabled camera on an active object tagged "MainCamera", or null.
    static Camera* main();
    // Enabled cameras on active objects, by depth (then by the order they were enabled).
    static std::vector<Camera*> allCameras();

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(Type<Camera>& t);

private:
    // Camera-local point (x right, y up, z forward) under a viewport point at distance z.
    Vector3 ViewportToLocal(const Vector3& viewport) const;
};

}  // namespace engine
