/*
 * Drives a framing group and the camera that follows it through simulated frames, then checks
 * where both end up. Tests place bare transforms, add them as members with a weight and a radius,
 * step the world and read back the group position, bounds or camera view. The group moves itself
 * only during a frame, so position checks need a step after a change, while lookups and bounds
 * answer at once. The fixture supplies a new group for each test.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/framing/FramingGroup.h"
#include "platform/render/Camera.h"

using namespace engine;

namespace {

class FramingGroupTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        // The types are registered and the base world set up before the first AddComponent; keep
        // that order when extending this.
        RegisterFramingTypes(TypeRegistry::Get());
        group = GameObject::Create("Group")->AddComponent<FramingGroup>();
    }
    // Makes a bare object at p and hands back its transform, which is what the group stores as a
    // member. The test does not own or free it.
    Transform* Unit(const Vector3& p) {
        GameObject* go = GameObject::Create("Unit");
        go->transform()->set_position(p);
        return go->transform();
    }
    FramingGroup* group = nullptr;
};

TEST_F(FramingGroupTest, CentreFollowsWeightedMembers) {
    Transform* a = Unit({0, 0, 0});
    Transform* b = Unit({4, 0, 0});
    Transform* c = Unit({0, 0, 8});
    // The arguments are target, weight, radius. With weights 1 and 3 the centre is (0*1 + 4*3) / 4
    // = 3 on x.
    group->AddMember(a, 1, 1);
    group->AddMember(b, 3, 1);
    StepFrames(1);
    EXPECT_TRUE(group->transform()->position() == Vector3(3, 0, 0));

    b->set_position({4, 0, 4});
    EXPECT_TRUE(group->transform()->position() == Vector3(3, 0, 0));  // moves in LateUpdate
    StepFrames(1);
    EXPECT_TRUE(group->transform()->position() == Vector3(3, 0, 3));

    group->AddMember(c, 0, 1);  // weight 0 does not pull
    StepFrames(1);
    EXPECT_TRUE(group->transform()->position() == Vector3(3, 0, 3));
    group->AddMember(c, 4, 1);  // already a member: weight updated, not added twice
    EXPECT_EQ(group->members.size(), 3u);
    StepFrames(1);
    // The weights are now 1, 3 and 4, so x = (4*3) / 8 = 1.5 and z = (4*3 + 8*4) / 8 = 5.5.
    EXPECT_TRUE(group->transform()->position() == Vector3(1.5f, 0, 5.5f));
}

TEST_F(FramingGroupTest, AddRemoveFind) {
    Transform* a = Unit({1, 0, 0});
    Transform* b = Unit({2, 0, 0});
    Transform* stranger = Unit({9, 0, 0});
    group->AddMember(a, 1, 1);
    group->AddMember(b, 1, 1);
    EXPECT_EQ(group->FindMember(a), 0);
    EXPECT_EQ(group->FindMember(b), 1);
    EXPECT_EQ(group->FindMember(stranger), -1);
    EXPECT_EQ(group->FindMember(nullptr), -1);
    group->RemoveMember(stranger);  // not a member: nothing changes
    EXPECT_EQ(group->members.size(), 2u);
    group->RemoveMember(a);
    EXPECT_EQ(group->FindMember(a), -1);
    // Removal closes the gap, so b slides from index 1 to 0. An index from FindMember is stale
    // after a removal.
    EXPECT_EQ(group->FindMember(b), 0);

    // A destroyed member stops counting and is dropped.
    group->AddMember(stranger, 1, 1);
    StepFrames(1);
    // Equal weights on 2 and 9 give 5.5.
    EXPECT_TRUE(group->transform()->position() == Vector3(5.5f, 0, 0));
    Destroy(stranger->gameObject());
    StepFrames(2);
    EXPECT_TRUE(group->transform()->position() == Vector3(2, 0, 0));
    EXPECT_EQ(group->members.size(), 1u);

    // An empty group stays where it was.
    group->RemoveMember(b);
    EXPECT_TRUE(group->IsEmpty());
    StepFrames(1);
    EXPECT_TRUE(group->transform()->position() == Vector3(2, 0, 0));
}

TEST_F(FramingGroupTest, BoundingBoxAndSphereHoldEveryMember) {
    group->AddMember(Unit({-2, 0, 0}), 1, 1);
    group->AddMember(Unit({2, 0, 0}), 1, 0.5f);
    group->AddMember(Unit({0, 0, 3}), 1, 1);
    // The box covers member spheres, not just positions: x runs from -2 - 1 = -3 to 2 + 0.5 = 2.5,
    // and z reaches 3 + 1 = 4.
    Bounds box = group->BoundingBox();
    EXPECT_TRUE(box.min() == Vector3(-3, -1, -1));
    EXPECT_TRUE(box.max() == Vector3(2.5f, 1, 4));
    Vector3 c;
    float r;
    group->BoundingSphere(c, r);
    EXPECT_TRUE(c == Vector3(0, 0, 1));
    // The farthest reach is the first member, sqrt(5) + 1, about 3.24. The slack absorbs float
    // rounding.
    for (auto& m : group->members)
        EXPECT_LE(Vector3::Distance(m.target->position(), c) + m.radius, r + 1e-4f);
    group->centreMode = FramingGroup::CentreMode::BoxCentre;
    // The box centre is (-0.25, 0, 1.5) and the average is (0, 0, 1), so this tells the two modes
    // apart. Center() follows the mode without a frame step.
    EXPECT_TRUE(group->Center() == box.center);
}

TEST_F(FramingGroupTest, FollowCameraKeepsTheGroupInView) {
    GameObject* camObj = GameObject::Create("Cam");
    auto* cam = camObj->AddComponent<Camera>();
    auto* follow = camObj->AddComponent<GroupFollowCamera>();
    follow->targetGroup = group;
    follow->pitch = 35;
    struct Case {
        std::vector<Vector3> members;
    };
    // A lone member with no spread but its radius, a small triangle, and a layout 40 wide and 45
    // deep.
    const Case cases[] = {
        {{{0, 0, 0}}},
        {{{-3, 0, 0}, {3, 0, 0}, {0, 0, 5}}},
        {{{-20, 0, 10}, {20, 0, 10}, {0, 0, 40}, {0, 0, -5}}},
    };
    for (const Case& c : cases) {
        group->members.clear();
        for (auto& p : c.members) group->AddMember(Unit(p), 1, 1);
        // One frame must both move the group and place the camera, because damping is left at its
        // default here.
        StepFrames(1);
        EXPECT_TRUE(camObj->transform()->rotation() == Quaternion::Euler(35, 0, 0));
        for (auto& m : group->members) {
            Vector3 v = cam->WorldToViewportPoint(m.target->position());
            EXPECT_GT(v.x, 0.0f);
            EXPECT_LT(v.x, 1.0f);
            EXPECT_GT(v.y, 0.0f);
            EXPECT_LT(v.y, 1.0f);
            // Viewport z is the depth in front of the camera, so this rules out members behind it
            // or clipped by the near plane.
            EXPECT_GT(v.z, cam->nearClipPlane);
        }
        // Looking straight at the centre.
        Vector3 centre = cam->WorldToViewportPoint(group->transform()->position());
        EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
        EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
    }
}

TEST_F(FramingGroupTest, FollowCameraDampingApproachesWithoutOvershoot) {
    GameObject* camObj = GameObject::Create("Cam");
    camObj->AddComponent<Camera>();
    auto* follow = camObj->AddComponent<GroupFollowCamera>();
    follow->targetGroup = group;
    follow->damping = 0.5f;
    group->AddMember(Unit({0, 0, 50}), 1, 1);
    StepFrames(1);
    // The lone member stays still, so this target is fixed and the loop can measure against it.
    Vector3 want = follow->DesiredPosition();
    float last = Vector3::Distance(camObj->transform()->position(), want);
    EXPECT_GT(last, 1.0f);
    for (int i = 0; i < 120; ++i) {
        StepFrames(1);
        float d = Vector3::Distance(camObj->transform()->position(), want);
        // The distance may never grow from one frame to the next, beyond rounding.
        EXPECT_LE(d, last + 1e-4f);
        last = d;
    }
    EXPECT_LT(last, 0.01f);
}

}  // namespace
