// SDL events as the game sees them: background/foreground to OnApplicationPause, pointers to Input.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "runtime/Window.h"
#include "platform/input/Input.h"

namespace {

using app::Window;
using R = app::Window::EventResult;

// Keeps the calls in order, so a test sees repeats and omissions as well as the last state.
class PauseRecorder : public engine::Component {
public:
    void OnApplicationPause(bool paused) override { calls.push_back(paused); }
    std::vector<bool> calls;
};

class WindowEvents : public testing_support::TestWorld {
protected:
    // Zero-initialised, so the fields a test does not set have a known value when Handle reads
    // them.
    SDL_Event Event(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    }
    SDL_Event WindowEvent(Uint8 what) {
        SDL_Event e = Event(SDL_WINDOWEVENT);
        e.window.event = what;
        return e;
    }
    // SDL gives touch positions as fractions of the window, from 0 to 1. All fingers here share
    // one spot, so they can be told apart by their id alone.
    SDL_Event Finger(Uint32 type, SDL_FingerID id) {
        SDL_Event e = Event(type);
        e.tfinger.fingerId = id;
        e.tfinger.x = 0.25f;
        e.tfinger.y = 0.5f;
        return e;
    }
    Window window;  // never opened: Handle needs no video
};

// Gaining the focus yields None, not Resume: losing it never paused the app, so there is nothing
// to undo.
TEST_F(WindowEvents, LifecycleEventsMapToPauseResumeAndQuit) {
    const std::pair<SDL_Event, R> cases[] = {
        {Event(SDL_APP_WILLENTERBACKGROUND), R::Pause},  {Event(SDL_APP_DIDENTERFOREGROUND), R::Resume},
        {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), R::Pause}, {WindowEvent(SDL_WINDOWEVENT_RESTORED), R::Resume},
        {Event(SDL_QUIT), R::Quit},                       {Event(SDL_APP_TERMINATING), R::Quit},
        {WindowEvent(SDL_WINDOWEVENT_CLOSE), R::Quit},
        // Losing the focus is not the background: the app runs on, and the game pauses its run.
        {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), R::FocusLost}, {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), R::None},
        {Event(SDL_KEYDOWN), R::None},
    };
    int i = 0;
    for (auto& [e, want] : cases) EXPECT_EQ(window.Handle(e, *world), want) << "case " << i++;
}

TEST_F(WindowEvents, PauseReachesComponentsOnceForEachChange) {
    auto* rec = engine::GameObject::Create("Listener")->AddComponent<PauseRecorder>();
    app::PauseState pause;
    // PauseState passes on changes, not events. The five inputs Pause, Pause, Resume, Resume,
    // Pause reach the component as true, false, true.
    for (R r : {R::Pause, R::Pause, R::Resume, R::Resume, R::Pause}) pause.Set(*world, r == R::Pause);
    EXPECT_EQ(rec->calls, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(pause.paused());
}

TEST_F(WindowEvents, TheFirstFingerPlaysAsPointerZeroOthersAndTouchMouseCopiesAreIgnored) {
    auto& input = world->GetSystem<engine::InputSystem>();
    // SDL can send a mouse copy of a touch, marked with SDL_TOUCH_MOUSEID. Taking it as well would
    // press twice for one finger.
    SDL_Event copy = Event(SDL_MOUSEBUTTONDOWN);
    copy.button.which = SDL_TOUCH_MOUSEID;
    copy.button.button = SDL_BUTTON_LEFT;
    window.Handle(copy, *world);
    window.Handle(Finger(SDL_FINGERDOWN, 9001), *world);
    window.Handle(Finger(SDL_FINGERDOWN, 42), *world);  // a second finger while the first is down
    window.Handle(Finger(SDL_FINGERMOTION, 42), *world);
    StepFrames(1);
    // Of the four events handled, just the press of finger 9001 gets through. The finger's id does
    // not choose the slot: 9001 plays as pointer 0.
    EXPECT_EQ(input.frameEvents().size(), 1u);
    ASSERT_NE(input.pointer(0), nullptr);
    EXPECT_TRUE(input.pointer(0)->held);
    EXPECT_EQ(input.pointer(1), nullptr);

    // The second finger lifting changes nothing; the first lifting frees the slot for the next.
    window.Handle(Finger(SDL_FINGERUP, 42), *world);
    StepFrames(1);
    EXPECT_TRUE(input.pointer(0)->held);
    window.Handle(Finger(SDL_FINGERUP, 9001), *world);
    StepFrames(1);
    // After the lift the pointer can still be read, but it is no longer held.
    EXPECT_FALSE(input.pointer(0)->held);
    // A new id may take pointer 0 now that the first finger has let it go.
    window.Handle(Finger(SDL_FINGERDOWN, 7), *world);
    StepFrames(1);
    EXPECT_TRUE(input.pointer(0)->held);
    EXPECT_EQ(input.pointer(1), nullptr);
}

// The area is at most 9:16 of the height. For 1920x1080, 1080 * 9 / 16 = 607.5 is cut to 607, and
// half of the remaining 1313 is cut to 656. A size of zero gives 1x1, so later code never gets an
// empty area.
TEST(WindowCoordinates, WiderThanPortraitIsPillarBoxed) {
    struct Case {
        int drawW, drawH;
        app::GameArea want;
    };
    const Case cases[] = {
        {720, 1280, {0, 0, 720, 1280}},    // portrait: all of it
        {1080, 2340, {0, 0, 1080, 2340}},  // a taller phone: all of it
        {1920, 1080, {656, 0, 607, 1080}}, // landscape: a centred column
        {1280, 1280, {280, 0, 720, 1280}}, // square
        {0, 0, {0, 0, 1, 1}},              // not open yet
    };
    for (const auto& c : cases) {
        app::GameArea a = app::PortraitArea(c.drawW, c.drawH);
        EXPECT_EQ(a.x, c.want.x) << c.drawW << "x" << c.drawH;
        EXPECT_EQ(a.y, c.want.y) << c.drawW << "x" << c.drawH;
        EXPECT_EQ(a.width, c.want.width) << c.drawW << "x" << c.drawH;
        EXPECT_EQ(a.height, c.want.height) << c.drawW << "x" << c.drawH;
    }
}

// Window points count from the top left, screen pixels from the bottom left. In the high-DPI case
// x is 100 * 720 / 360 = 200 and y is 1280 - 200 * 2 = 880.
TEST(WindowCoordinates, PointsBecomePixelsFromTheBottomLeft) {
    struct Case {
        int x, y, winW, winH, drawW, drawH;
        float px, py;
    };
    const Case cases[] = {
        {0, 0, 720, 1280, 720, 1280, 0, 1280},       // top-left corner
        {720, 1280, 720, 1280, 720, 1280, 720, 0},   // bottom-right corner
        {100, 200, 360, 640, 720, 1280, 200, 880},   // high-DPI: two pixels per point
    };
    for (const auto& c : cases) {
        engine::Vector2 p = app::WindowToScreen(c.x, c.y, c.winW, c.winH, c.drawW, c.drawH);
        EXPECT_FLOAT_EQ(p.x, c.px);
        EXPECT_FLOAT_EQ(p.y, c.py);
    }
    // Touches are fractions from the top: x is 0.25 * 720 = 180 and y is 1280 - 0.25 * 1280 = 960.
    engine::Vector2 t = app::TouchToScreen(0.25f, 0.25f, 720, 1280);
    EXPECT_FLOAT_EQ(t.x, 180);
    EXPECT_FLOAT_EQ(t.y, 960);
}

}  // namespace
