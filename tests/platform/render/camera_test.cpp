/*
 * Checks the camera's conversions between screen, viewport and world, its rays and matrices, and
 * how the main camera is chosen. Most conversion tests go through a shared list of poses, make a
 * camera for each and destroy it before the next. Points are converted there and back, or compared
 * with the camera's transform and with hand-computed positions. The remaining tests cover render
 * targets, the ordering of cameras and layer masks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TestWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTypes.h"

using namespace engine;

namespace {

// Compares each axis by itself, so a failure shows which coordinate is off; the tolerance is in
// the unit of the values, pixels or world units.
void ExpectNear(const Vector3& a, const Vector3& b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Position, rotation in degrees, field of view and projection kind of one test camera.
struct Pose {
    Vector3 position;
    Vector3 euler;
    float fov;
    bool ortho;
};

class CameraTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        RegisterRenderTypes(TypeRegistry::Get());
    }
    // The tag defaults to the one Camera::main looks for, so tests about other cameras have to
    // pass their own.
    Camera* MakeCamera(const Pose& p, const std::string& tag = "MainCamera") {
        GameObject* go = GameObject::Create("Cam");
        go->set_tag(tag);
        go->transform()->SetPositionAndRotation(p.position, Quaternion::Euler(p.euler));
        auto* cam = go->AddComponent<Camera>();
        cam->fieldOfView = p.fov;
        cam->orthographic = p.ortho;
        return cam;
    }
};

// From no rotation to turns about all three axes, with narrow and wide views and one orthographic
// camera. Some tests pick poses by index, so new ones belong at the end.
const Pose kPoses[] = {
    {{0, 0, 0}, {0, 0, 0}, 60, false},
    {{3, 12, -9}, {40, 0, 0}, 60, false},
    {{-2, 5, 7}, {15, 130, 0}, 35, false},
    {{1, 1, 1}, {-20, -70, 10}, 90, false},
    {{0, 10, -10}, {45, 0, 0}, 60, true},
};

TEST_F(CameraTest, ScreenAndWorldPointsAreInverseAtAGivenDepth) {
    // The middle, two opposite corners and two points near the edges of a 720 by 1280 area. Their
    // z is replaced by the depths below.
    const Vector3 screenPoints[] = {{360, 640, 0}, {0, 0, 0}, {720, 1280, 0}, {100.5f, 1200, 0}, {700, 20, 0}};
    const float depths[] = {0.3f, 1.0f, 7.5f, 42.0f};
    for (const Pose& pose : kPoses) {
        Camera* cam = MakeCamera(pose);
        for (const Vector3& s : screenPoints)
            for (float z : depths) {
                Vector3 screen(s.x, s.y, z);
                Vector3 w = cam->ScreenToWorldPoint(screen);
                // The world point lies at that distance along the camera's forward.
                EXPECT_NEAR(Vector3::Dot(w - cam->transform()->position(), cam->transform()->forward()), z, 1e-3f);
                // The tolerance here is in pixels, hence wider than the one for world units in the
                // other direction.
                ExpectNear(cam->WorldToScreenPoint(w), screen, 2e-2f, "screen round trip");
            }
        // And from the world side.
        const Vector3 worldPoints[] = {{0, 0, 10}, {5, -2, 30}, {-4, 3, 8}};
        for (const Vector3& wp : worldPoints) {
            // Turns the offset from the camera into the camera's own axes, where z is the depth in
            // front of it.
            Vector3 local = Quaternion::Inverse(cam->transform()->rotation()) * (wp - cam->transform()->position());
            if (local.z <= cam->nearClipPlane) continue;  // only points in front of the camera
            ExpectNear(cam->ScreenToWorldPoint(cam->WorldToScreenPoint(wp)), wp, 2e-3f, "world round trip");
        }
        DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, ScreenCentreRayRunsAlongForwardFromTheNearPlane) {
    for (const Pose& pose : kPoses) {
        Camera* cam = MakeCamera(pose);
        Ray ray = cam->ScreenPointToRay({Screen::width() / 2.0f, Screen::height() / 2.0f, 0});
        ExpectNear(ray.direction, cam->transform()->forward(), 1e-5f, "direction");
        // Rays start on the near plane, not at the camera itself, and this has to hold for the
        // orthographic pose too.
        ExpectNear(ray.origin, cam->transform()->position() + cam->transform()->forward() * cam->nearClipPlane, 1e-4f, "origin");
        DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, OffCentreRayPassesThroughTheWorldPointUnderIt) {
    Camera* cam = MakeCamera(kPoses[2]);
    Vector3 target(1, 2, 20);
    Vector3 s = cam->WorldToScreenPoint(target);
    Ray ray = cam->ScreenPointToRay(s);
    // Taking away the part of this vector that runs along the ray leaves its sideways distance.
    // That works only while the ray's direction has length 1.
    Vector3 toTarget = target - ray.origin;
    // The target lies on the ray: no component across it.
    EXPECT_LT((toTarget - ray.direction * Vector3::Dot(toTarget, ray.direction)).magnitude(), 1e-3f);
}

TEST_F(CameraTest, KnownProjectionOnASquareScreen) {
    // A square screen makes the aspect 1, so the horizontal and vertical views are equally wide.
    world->screenWidth = 100;
    world->screenHeight = 100;
    Camera* cam = MakeCamera({{0, 0, 0}, {0, 0, 0}, 90, false});
    // With a 90 degree view a point at x = z sits on the right edge; origin is bottom left.
    ExpectNear(cam->WorldToScreenPoint({2, 0, 2}), {100, 50, 2}, 1e-3f, "right edge");
    // Half of 90 degrees has tangent 1, so at depth 3 the view reaches 3 down: y = -3 lands on
    // pixel row 0, and x = 0 in the middle at 50.
    ExpectNear(cam->WorldToScreenPoint({0, -3, 3}), {50, 0, 3}, 1e-3f, "bottom edge");
    // Viewport coordinates run from 0 to 1 whatever the screen size, and z still carries the
    // depth.
    ExpectNear(cam->WorldToViewportPoint({0, 0, 5}), {0.5f, 0.5f, 5}, 1e-5f, "centre");
}

TEST_F(CameraTest, MatricesAgreeWithThePointConversions) {
    for (const Pose& pose : kPoses) {
        Camera* cam = MakeCamera(pose);
        // The view matrix acts first, so it stands on the right.
        Matrix4x4 vp = cam->projectionMatrix() * cam->worldToCameraMatrix();
        Vector3 w = cam->ViewportToWorldPoint({0.2f, 0.7f, 12.0f});
        Vector3 ndc = vp.MultiplyPoint(w);
        // Viewport 0..1 maps to -1..1 in the matrices' space: 0.2 becomes -0.6 and 0.7 becomes
        // 0.4. For perspective poses MultiplyPoint has to divide by w to get there.
        EXPECT_NEAR(ndc.x, 0.2f * 2 - 1, 1e-3f);
        EXPECT_NEAR(ndc.y, 0.7f * 2 - 1, 1e-3f);
        // View space looks down -Z.
        EXPECT_NEAR(cam->worldToCameraMatrix().MultiplyPoint(w).z, -12.0f, 1e-3f);
        DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, PixelRectFollowsTheTargetTexture) {
    Camera* cam = MakeCamera(kPoses[0]);
    EXPECT_FLOAT_EQ(cam->pixelRect().width, (float)Screen::width());
    cam->targetTexture = std::make_shared<RenderTexture>(256, 128);
    EXPECT_FLOAT_EQ(cam->pixelRect().width, 256.0f);
    // 256 / 128: the aspect comes from the texture as soon as one is set, and pixel positions are
    // then counted in the texture.
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
    ExpectNear(cam->WorldToScreenPoint({0, 0, 4}), {128, 64, 4}, 1e-3f, "texture centre");
    auto copy = std::make_shared<RenderTexture>(*cam->targetTexture);
    EXPECT_NE(copy.get(), cam->targetTexture.get());
    EXPECT_EQ(copy->width, 256);
    EXPECT_EQ(copy->height, 128);
}

TEST_F(CameraTest, MainIsTheFirstEnabledActiveTaggedCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    // Made first on purpose: it would win if the tag were not checked.
    Camera* untagged = MakeCamera(kPoses[0], "Untagged");
    Camera* first = MakeCamera(kPoses[1]);
    Camera* second = MakeCamera(kPoses[2]);
    EXPECT_EQ(Camera::main(), first);
    first->set_enabled(false);
    EXPECT_EQ(Camera::main(), second);
    first->set_enabled(true);  // enabled again: now after the second one
    EXPECT_EQ(Camera::main(), second);
    second->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), first);
    first->gameObject()->set_tag("Untagged");
    EXPECT_EQ(Camera::main(), nullptr);

    untagged->depth = 5;
    first->depth = -1;
    // The second camera is still inactive and must be missing. The other two come by depth, -1
    // before 5, although the untagged one was made earlier.
    auto all = Camera::allCameras();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(all[1], untagged);
    DestroyImmediate(untagged->gameObject());
    EXPECT_EQ(Camera::allCameras().size(), 1u);
}

TEST_F(CameraTest, CullingMaskSelectsLayers) {
    Camera* cam = MakeCamera(kPoses[0]);
    EXPECT_TRUE(cam->Draws(31));
    // Clears the top bit alone, so layer 31 is hidden and the others stay visible.
    cam->cullingMask = ~(1 << 31);
    EXPECT_FALSE(cam->Draws(31));
    EXPECT_TRUE(cam->Draws(0));
    // Layers end at 31. The answer for 32 must be a plain no, as shifting a 32-bit value that far
    // is undefined.
    EXPECT_FALSE(cam->Draws(32));
}

}  // namespace
