// The soldiers on the victory and failure cards: drawn whole and upright inside their model image
// through the whole loop of the motion they play, as the renderer poses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "effects/EffectsFixture.h"
#include "effects/UIModelFactory.h"
#include "platform/anim/Animator.h"
#include "platform/data/Resources.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/ui/UI.h"
#include "platform/render/ProceduralMotion.h"

using namespace engine;
using Scripts::TamskGameKit::UI::Utils::UIModelFactory;

namespace {

class CardModelFramingTest : public testing_support::EffectsTest {};

TEST_F(CardModelFramingTest, EachCardSoldierStaysWholeAndUprightInItsImage) {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    UIModelFactory& f = UIModelFactory::Instance();
    for (const char* path : {"UI/Models/VictorySoldier", "UI/Models/FailureSoldier"}) {
        SCOPED_TRACE(path);
        Prefab model = Resources::Load<Template>(path);
        ASSERT_TRUE(model) << Resources::lastError();
        ASSERT_NE(f.CreateModelImage(model, canvas->transform()), nullptr);
        StepFrames(3);  // the model's animator takes the action it starts with
        Camera* cam = f.modelDict.at(model)->GetComponent<Camera>();
        ASSERT_NE(cam, nullptr);
        GameObject* shown = cam->transform()->GetChild(0)->GetChild(0)->gameObject();
        Animator* an = shown->GetComponentInChildren<Animator>();
        ASSERT_NE(an, nullptr);
        const engine::MotionKind kind = engine::MotionForState(an->currentStateName());
        const Matrix4x4 a = an->transform()->localToWorldMatrix();
        int corners = 0;
        float low = 1.0f, high = 0.0f;
        // Over one loop of the motion, every corner of every part's box stays inside the image with
        // a margin, and the soldier's up stays within a small wobble of the camera's up.
        for (int step = 0; step <= 40; ++step) {
            const float t = (float)step / 40.0f;
            const Matrix4x4 pose = a * engine::MotionMatrix(kind, t) * a.inverse();
            const Vector3 up = pose.MultiplyVector(shown->transform()->up());
            const float tilt = Vector3::Angle(up, cam->transform()->up());
            EXPECT_LE(tilt, 10.0f) << an->currentStateName() << " at " << t;
            for (MeshRenderer* r : shown->GetComponentsInChildren<MeshRenderer>()) {
                auto* mf = r->GetComponent<MeshFilter>();
                ASSERT_TRUE(mf && mf->mesh) << r->gameObject()->name();
                const Bounds b = mf->mesh->bounds();
                const Matrix4x4 m = pose * r->transform()->localToWorldMatrix();
                for (int c = 0; c < 8; ++c) {
                    const Vector3 local = b.center + Vector3(c & 1 ? b.extents.x : -b.extents.x,
                                                             c & 2 ? b.extents.y : -b.extents.y,
                                                             c & 4 ? b.extents.z : -b.extents.z);
                    const Vector3 vp = cam->WorldToViewportPoint(m.MultiplyPoint(local));
                    ++corners;
                    low = std::min(low, vp.y);
                    high = std::max(high, vp.y);
                    EXPECT_GT(vp.z, cam->nearClipPlane);
                    EXPECT_TRUE(vp.x >= 0.03f && vp.x <= 0.97f && vp.y >= 0.03f && vp.y <= 0.97f)
                        << r->gameObject()->name() << " at " << t << " in " << an->currentStateName() << ": (" << vp.x
                        << ", " << vp.y << ")";
                }
            }
            if (HasFailure()) break;  // one pose that fails says enough
        }
        EXPECT_GT(corners, 0);
        EXPECT_GE(high - low, 0.6f) << "the soldier fills most of its image's height";
    }
}

}  // namespace
