// Pointer sampling: per-frame flags, positions, deltas and touches.
#include "TestWorld.h"
#include "platform/input/Input.h"

namespace {

using engine::Input;
using engine::InputSystem;
using engine::TouchPhase;
using engine::Vector2;

// Queue calls take effect at the next StepFrames, whereas the inherited PointerDown and PointerUp
// also advance a frame, as the checks straight after them show.
class InputTest : public testing_support::TestWorld {
protected:
    InputSystem& input() { return world->GetSystem<InputSystem>(); }
};

TEST_F(InputTest, QueuedEventsShowFromTheNextFrameForOneFrame) {
    input().QueuePointerDown({10, 20});
    EXPECT_FALSE(Input::GetMouseButton(0));  // not sampled yet
    StepFrames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), engine::Vector3(10, 20, 0));
    StepFrames(1);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    PointerUp({30, 20});
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), engine::Vector3(30, 20, 0));
    StepFrames(1);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    // The touch is still listed in its release frame and is gone one frame later.
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, ATapWithinOneFrameIsSeenAsPressAndRelease) {
    input().QueuePointerDown({5, 5});
    input().QueuePointerUp({5, 5});
    StepFrames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    ASSERT_EQ(Input::touchCount(), 1);
    // A touch carries a single phase, so the release wins over the press, while the button flags
    // report both.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

TEST_F(InputTest, RepeatedPressesAndStrayReleasesAreIgnored) {
    PointerDown({1, 1});
    PointerDown({2, 2});
    // The second press comes while the button is held, so it raises no new down flag.
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    PointerUp({2, 2});
    PointerUp({2, 2});
    // The first release's flag has expired by this frame, and the stray one must not raise it
    // again.
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, DeltaIsTheMovementSinceThePreviousFrame) {
    PointerDown({100, 100});
    // The first press reports no movement, even though the pointer has just appeared at (100,
    // 100).
    EXPECT_EQ(Input::mouseDelta(), Vector2(0, 0));
    input().QueuePointerMove({110, 100});
    input().QueuePointerMove({130, 90});
    StepFrames(1);
    // Only the last position counts: (130, 90) - (100, 100) = (30, -10). The stop at (110, 100)
    // leaves no trace.
    EXPECT_EQ(Input::mouseDelta(), Vector2(30, -10));
    StepFrames(1);
    EXPECT_EQ(Input::mouseDelta(), Vector2(0, 0));
}

TEST_F(InputTest, TouchesKeepTheirPressOrderAndPhases) {
    PointerDown({10, 10}, 3);
    PointerDown({20, 20}, 1);
    ASSERT_EQ(Input::touchCount(), 2);
    // Touches are ordered by press, not by id, so finger 3 stays at index 0.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    // Finger 1 is pointer 1, not the primary pointer.
    EXPECT_FALSE(Input::GetMouseButton(0));
    // Buttons go by pointer id: finger 3 was pressed first, yet button 0 stays up.
    EXPECT_TRUE(Input::GetMouseButton(1));

    input().QueuePointerMove({15, 10}, 3);
    input().QueuePointerUp({20, 20}, 1);
    StepFrames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(5, 0));
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
    StepFrames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    // Id 0 is also a usable pointer id, so callers have to check touchCount rather than the
    // returned id.
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // out of range: a default touch
}

}  // namespace
