/*
 * Loads the "Animations/StartPanel" controller and checks how its "isShow" bool drives a
 * CanvasGroup. The fixture builds a fresh panel, group and animator for each test; a test then
 * sets the bool, steps world time and reads back alpha, interactable and blocksRaycasts. Nothing
 * changes between steps, so each expectation belongs to the amount of time stepped just before it.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/data/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UI.h"

namespace {

using namespace engine;

// The start panel's animator sits on the panel; its "Content" child carries the group it fades.
class StartPanelAnimation : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        RegisterAnimTypes(TypeRegistry::Get());
        RegisterUiTypes(TypeRegistry::Get());
        panel = GameObject::Create("MainMenuPanel");
        group = GameObject::Create("Content", panel->transform())->AddComponent<CanvasGroup>();
        animator = panel->AddComponent<Animator>();
        animator->controller = Resources::Load<AnimatorController>("Animations/StartPanel");
        // A fatal failure in SetUp keeps the test body from running, so no test steps an animator
        // without a controller.
        ASSERT_TRUE(animator->controller) << Resources::lastError();
    }
    void ExpectShown(bool shown) {
        EXPECT_FLOAT_EQ(group->alpha(), shown ? 1.0f : 0.0f);
        EXPECT_EQ(group->interactable(), shown);
        EXPECT_EQ(group->blocksRaycasts(), shown);
    }
    GameObject* panel = nullptr;
    CanvasGroup* group = nullptr;
    Animator* animator = nullptr;
};

TEST_F(StartPanelAnimation, HidesAndShowsOnIsShow) {
    StepSeconds(0.5);
    EXPECT_TRUE(animator->GetBool("isShow")) << "the panel starts shown";
    ExpectShown(true);

    animator->SetBool("isShow", false);
    // One frame separates the two kinds of change: the flags drop at once, while alpha has barely
    // begun to fall.
    StepFrames(1);
    EXPECT_FALSE(group->interactable()) << "no taps while it fades out";
    EXPECT_FALSE(group->blocksRaycasts());
    EXPECT_GT(group->alpha(), 0.5f);
    StepSeconds(0.5);
    ExpectShown(false);

    animator->SetBool("isShow", true);
    // 0.1 s lands inside the fade, where the group already blocks raycasts but cannot be pressed
    // yet.
    StepSeconds(0.1);
    EXPECT_GT(group->alpha(), 0.0f);
    EXPECT_LT(group->alpha(), 1.0f);
    EXPECT_FALSE(group->interactable()) << "pressable only once fully shown";
    EXPECT_TRUE(group->blocksRaycasts());
    StepSeconds(0.5);
    ExpectShown(true);
}

TEST_F(StartPanelAnimation, ShowWhileHiddenInactiveAppliesOnceActive) {
    StepSeconds(0.5);
    animator->SetBool("isShow", false);
    StepSeconds(0.5);
    panel->SetActive(false);
    // The bool is set while the panel is inactive and must be kept, though the group stays hidden
    // until reactivation.
    animator->SetBool("isShow", true);
    StepSeconds(0.5);
    ExpectShown(false);
    panel->SetActive(true);
    StepSeconds(0.5);
    ExpectShown(true);
}

}  // namespace
