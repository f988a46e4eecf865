// The UI raycaster and pointer events: who takes a press, clicks, enter and exit, drags.
#include <functional>

#include "UiFixture.h"

namespace ui_test {
namespace {

using engine::Button;
using engine::CanvasGroup;
using engine::GameObject;
using engine::Input;

// A full-screen probe on a lower page, and a button on a page above it whose group and own flag
// vary. The press must never reach the probe below, whether or not it clicks.
struct BlockCase {
    const char* name;
    bool groupInteractable, buttonInteractable;
    bool clicks;
};
std::ostream& operator<<(std::ostream& o, const BlockCase& c) { return o << c.name; }


class PressBlockTest : public UiTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(PressBlockTest, TheTopButtonTakesThePress) {
    const BlockCase& c = GetParam();
    auto* canvas = MakeCanvas("Canvas");
    auto* lower = MakePage(canvas, "Lower");
    Probe* below = MakeProbe(lower, "Background", {0, 0, 720, 1280});
    auto* upper = MakePage(canvas, "Upper");
    upper->GetComponent<CanvasGroup>()->set_interactable(c.groupInteractable);
    int clicks = 0;
    Button* button = MakeButton(upper, "Button", {100, 100, 200, 80}, &clicks);
    button->interactable = c.buttonInteractable;

    Click({150, 120});
    EXPECT_EQ(clicks, c.clicks ? 1 : 0);
    EXPECT_EQ(button->IsInteractable(), c.clicks);
    EXPECT_TRUE(below->events.empty()) << below->events.front();
    EXPECT_TRUE(OverUI());

    // Off the button the probe below gets it.
    Click({500, 900});
    EXPECT_EQ(below->Count("click"), 1u);
    EXPECT_EQ(clicks, c.clicks ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Ui, PressBlockTest,
                         ::testing::Values(BlockCase{"Interactable", true, true, true},
                                           BlockCase{"GroupNotInteractable", false, true, false},
                                           BlockCase{"ButtonNotInteractable", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The panel stack hides a page through its group; content under a child group that ignores its
// parents stays visible and pressable, the rest of the page lets presses through.
TEST_F(UiTest, ContentIgnoringParentGroupsStaysPressableOnAHiddenPage) {
    auto* canvas = MakeCanvas("Canvas");
    Probe* below = MakeProbe(MakePage(canvas, "Game"), "Background", {0, 0, 720, 1280});
    auto* page = MakePage(canvas, "Start");
    auto* pageGroup = page->GetComponent<CanvasGroup>();
    pageGroup->set_alpha(0.0f);
    pageGroup->set_interactable(false);
    pageGroup->set_blocksRaycasts(false);
    auto* content = MakePage(page, "Content");
    content->GetComponent<CanvasGroup>()->set_ignoreParentGroups(true);
    int startClicks = 0, otherClicks = 0;
    Button* start = MakeButton(content, "TapToStart", {200, 200, 300, 100}, &startClicks);
    Button* other = MakeButton(page, "Other", {200, 800, 300, 100}, &otherClicks);

    EXPECT_FLOAT_EQ(start->GetComponent<engine::Image>()->drawColor().a, 1.0f);
    EXPECT_FLOAT_EQ(other->GetComponent<engine::Image>()->drawColor().a, 0.0f);

    Click({300, 250});
    EXPECT_EQ(startClicks, 1);
    EXPECT_TRUE(below->events.empty());

    Click({300, 850});
    EXPECT_EQ(otherClicks, 0);
    EXPECT_EQ(below->Count("click"), 1u);
}

TEST_F(UiTest, PointerExitReachesTheElementWhenThePointerLeavesIt) {
    auto* canvas = MakeCanvas("Canvas");
    Probe* area = MakeProbe(canvas, "DrawArea", {100, 100, 400, 400});

    PointerDown({200, 200});
    PointerMove({300, 300});
    EXPECT_EQ(area->Count("exit"), 0u);
    EXPECT_EQ(area->Count("drag"), 1u);
    PointerMove({600, 300});  // out of the area
    EXPECT_EQ(area->Count("exit"), 1u);
    PointerMove({700, 300});
    EXPECT_EQ(area->Count("exit"), 1u);
    PointerUp({700, 300});
    EXPECT_EQ(area->Count("click"), 0u);  // released elsewhere
    EXPECT_EQ(area->Count("up"), 1u);     // the element that took the press hears the release
    EXPECT_EQ(area->events.front(), "enter");
    EXPECT_EQ(area->events[1], "down");

    // Releasing inside does not count as leaving.
    PointerDown({200, 200});
    PointerUp({200, 200});
    EXPECT_EQ(area->Count("exit"), 1u);
    EXPECT_EQ(area->Count("click"), 1u);
}

TEST_F(UiTest, ExitReachesAnElementThatIsHiddenUnderAStillPointer) {
    auto* canvas = MakeCanvas("Canvas");
    auto* page = MakePage(canvas, "Page");
    Probe* area = MakeProbe(page, "Area", {0, 0, 720, 1280});
    PointerDown({360, 640});
    EXPECT_TRUE(OverUI());
    page->GetComponent<CanvasGroup>()->set_blocksRaycasts(false);
    StepFrames(1);
    EXPECT_EQ(area->Count("exit"), 1u);
    EXPECT_FALSE(OverUI());
}

// A pointer that stands still while the UI changes under it: every kind of change that can move,
// hide or reorder what it is over must give the same enter and exit as a pointer move would.
struct StillPointerScene {
    GameObject* canvas;
    GameObject* page;  // full screen, with a canvas group
    Probe* a;          // under the pointer, on the page
    Probe* b;          // away from the pointer, on a canvas drawn above
    GameObject* topCanvas;
};
struct StillCase {
    const char* name;
    std::function<void(engine::World&, StillPointerScene&)> setup;  // before the pointer arrives
    std::function<void(engine::World&, StillPointerScene&)> change;
    bool bTakesOver;  // B is hovered afterwards (else nothing is)
    bool aHearsExit = true;  // false when A itself went inactive (inactive handlers hear nothing)
};
std::ostream& operator<<(std::ostream& o, const StillCase& c) { return o << c.name; }

class StillPointerTest : public UiTest, public ::testing::WithParamInterface<StillCase> {};

engine::RectTransform* RectOf(engine::Component* c) { return c->GetComponent<engine::RectTransform>(); }

TEST_P(StillPointerTest, ChangesUnderAStillPointerGiveEnterAndExit) {
    const StillCase& c = GetParam();
    StillPointerScene s;
    s.canvas = MakeCanvas("Canvas");
    s.page = MakePage(s.canvas, "Page");
    s.a = MakeProbe(s.page, "A", {100, 100, 200, 200});
    s.topCanvas = MakeCanvas("Top", 1);
    s.b = MakeProbe(s.topCanvas, "B", {400, 100, 200, 200});
    if (c.setup) c.setup(*world, s);
    PointerMove({150, 150});
    StepFrames(2);
    ASSERT_EQ(s.a->events, (std::vector<std::string>{"enter"}));
    ASSERT_TRUE(s.b->events.empty());

    c.change(*world, s);
    StepFrames(2);  // a destroy takes effect at the end of the first
    const std::vector<std::string> heard = c.aHearsExit ? std::vector<std::string>{"enter", "exit"} : std::vector<std::string>{"enter"};
    EXPECT_EQ(s.a->events, heard);
    EXPECT_EQ(s.b->events, c.bTakesOver ? std::vector<std::string>{"enter"} : std::vector<std::string>{});
    EXPECT_EQ(OverUI(), c.bTakesOver);
    StepFrames(2);  // and nothing more while it all stands still
    EXPECT_EQ(s.a->events.size(), c.aHearsExit ? 2u : 1u);
    EXPECT_EQ(s.b->events.size(), c.bTakesOver ? 1u : 0u);
}

using W = engine::World;
using S = StillPointerScene;
INSTANTIATE_TEST_SUITE_P(
    Ui, StillPointerTest,
    ::testing::Values(
        StillCase{"MovedByItsTransform", nullptr, [](W&, S& s) { s.a->transform()->set_localPosition({300, 0, 0}); }, false},
        StillCase{"MovedByItsAnchoredPosition", nullptr, [](W&, S& s) { RectOf(s.a)->set_anchoredPosition({400, 100}); }, false},
        StillCase{"ShrunkAwayFromThePointer", nullptr, [](W&, S& s) { RectOf(s.a)->set_sizeDelta({10, 10}); }, false},
        StillCase{"ParentMoves", nullptr, [](W&, S& s) { s.page->transform()->set_localPosition({0, 500, 0}); }, false},
        StillCase{"ParentScales", nullptr, [](W&, S& s) { s.page->transform()->set_localScale({0.25f, 0.25f, 1}); }, false},
        StillCase{"ParentAnchorsChange", nullptr, [](W&, S& s) { s.page->GetComponent<engine::RectTransform>()->SetAnchors({0.5f, 0}, {1, 1}); }, false},
        StillCase{"NoLongerARaycastTarget", nullptr, [](W&, S& s) { s.a->GetComponent<engine::Image>()->set_raycastTarget(false); }, false},
        StillCase{"GroupStopsBlocking", nullptr, [](W&, S& s) { s.page->GetComponent<CanvasGroup>()->set_blocksRaycasts(false); }, false},
        StillCase{"GraphicDisabled", nullptr, [](W&, S& s) { s.a->GetComponent<engine::Image>()->set_enabled(false); }, false},
        StillCase{"GraphicDestroyed", nullptr, [](W&, S& s) { engine::Destroy(s.a->GetComponent<engine::Image>()); }, false},
        StillCase{"PageDeactivated", nullptr, [](W&, S& s) { s.page->SetActive(false); }, false, false},
        StillCase{"CanvasDisabled", nullptr, [](W&, S& s) { s.canvas->GetComponent<engine::Canvas>()->set_enabled(false); }, false},
        StillCase{"CanvasTurnsWorldSpace", nullptr, [](W&, S& s) { s.canvas->GetComponent<engine::Canvas>()->set_renderMode(engine::RenderMode::WorldSpace); }, false},
        StillCase{"ReparentedOutOfTheCanvas", nullptr, [](W&, S& s) { s.a->transform()->SetParent(nullptr); }, false},
        StillCase{"ScreenGrows", nullptr, [](W& w, S&) { w.screenWidth = 1440; w.screenHeight = 2560; }, false},
        StillCase{"AnotherWidgetMovesUnderThePointer", nullptr, [](W&, S& s) { RectOf(s.b)->set_anchoredPosition({100, 100}); }, true},
        StillCase{"CanvasSortingOrderRises",
                  [](W&, S& s) {
                      RectOf(s.b)->set_anchoredPosition({100, 100});
                      s.topCanvas->GetComponent<engine::Canvas>()->set_sortingOrder(-1);
                  },
                  [](W&, S& s) { s.topCanvas->GetComponent<engine::Canvas>()->set_sortingOrder(1); }, true},
        StillCase{"SiblingBroughtToTheFront",
                  [](W&, S& s) {
                      s.b->transform()->SetParent(s.page->transform(), false);
                      RectOf(s.b)->set_anchoredPosition({100, 100});
                      s.b->transform()->SetAsFirstSibling();
                  },
                  [](W&, S& s) { s.b->transform()->SetAsLastSibling(); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A pointer over a UI that does not change needs no new raycast; what only redraws (a fade) or
// moves outside the UI does not count as a change.
TEST_F(UiTest, AStillPointerOverAnUnchangedUiReusesItsRaycast) {
    auto& events = world->GetSystem<engine::EventSystem>();
    auto* canvas = MakeCanvas("Canvas");
    auto* page = MakePage(canvas, "Page");
    Probe* a = MakeProbe(page, "A", {100, 100, 200, 200});
    auto* prop = GameObject::Create("Prop");
    PointerMove({150, 150});
    StepFrames(1);
    const uint64_t casts = events.pointerRaycasts();
    StepFrames(5);
    EXPECT_EQ(events.pointerRaycasts(), casts);

    for (int i = 1; i <= 3; ++i) {
        page->GetComponent<CanvasGroup>()->set_alpha(1.0f - 0.2f * (float)i);
        page->GetComponent<CanvasGroup>()->set_interactable(i % 2 == 0);
        prop->transform()->set_localPosition({(float)i, 0, 0});
        a->GetComponent<engine::Image>()->color = engine::Color(1, 0, 0, 1);
        StepFrames(1);
    }
    EXPECT_EQ(events.pointerRaycasts(), casts);

    // A real change under it costs one raycast, then none again.
    a->GetComponent<engine::RectTransform>()->set_anchoredPosition({110, 100});
    StepFrames(3);
    EXPECT_EQ(events.pointerRaycasts(), casts + 1);
    EXPECT_EQ(a->events, (std::vector<std::string>{"enter"}));

    // A press and release where the pointer already is reuse it too, and still click.
    PointerDown({150, 150});
    PointerUp({150, 150});
    EXPECT_EQ(events.pointerRaycasts(), casts + 1);
    EXPECT_EQ(a->Count("click"), 1u);
}

TEST_F(UiTest, ChildGraphicsBubbleToTheButtonAndParentsHearEnterAndExit) {
    auto* canvas = MakeCanvas("Canvas");
    Probe* panel = MakeProbe(canvas, "Panel", {0, 0, 720, 640});
    int clicks = 0;
    Button* button = MakeButton(panel->gameObject(), "Button", {100, 100, 200, 100}, &clicks);
    auto* label = MakeRect(button->gameObject(), "Label", {10, 10, 50, 20});
    label->AddComponent<engine::Text>()->text = "Go";

    Click({115, 115});  // on the label
    EXPECT_EQ(clicks, 1);
    // The button took the press; the panel above it only saw the pointer enter.
    EXPECT_EQ(panel->events, (std::vector<std::string>{"enter"}));
    PointerMove({400, 1000});
    EXPECT_EQ(panel->events, (std::vector<std::string>{"enter", "exit"}));
}

TEST_F(UiTest, ClickNeedsTheReleaseOnTheSameButton) {
    auto* canvas = MakeCanvas("Canvas");
    int a = 0, b = 0;
    MakeButton(canvas, "A", {0, 0, 100, 100}, &a);
    MakeButton(canvas, "B", {200, 0, 100, 100}, &b);

    PointerDown({50, 50});
    PointerMove({250, 50});
    PointerUp({250, 50});
    EXPECT_EQ(a + b, 0);

    // Leaving and coming back before the release still clicks.
    PointerDown({50, 50});
    PointerMove({250, 50});
    PointerMove({60, 60});
    PointerUp({60, 60});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
}

struct OrderCase {
    const char* name;
    int firstOrder, secondOrder;
    const char* top;
};
std::ostream& operator<<(std::ostream& o, const OrderCase& c) { return o << c.name; }


class DrawOrderTest : public UiTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DrawOrderTest, TopMostElementTakesThePress) {
    const OrderCase& c = GetParam();
    Probe* first = MakeProbe(MakeCanvas("First", c.firstOrder), "Element", {0, 0, 720, 1280});
    Probe* second = MakeProbe(MakeCanvas("Second", c.secondOrder), "Element", {0, 0, 720, 1280});
    PointerDown({10, 10});
    Probe* top = std::string(c.top) == "First" ? first : second;
    Probe* under = top == first ? second : first;
    EXPECT_TRUE(top->Pressed());
    EXPECT_FALSE(under->Pressed());
    EXPECT_EQ(world->GetSystem<engine::EventSystem>().RaycastAll({10, 10}).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Ui, DrawOrderTest,
                         ::testing::Values(OrderCase{"LaterCanvasOnTop", 0, 0, "Second"},
                                           OrderCase{"HigherSortingOrderWins", 5, 0, "First"},
                                           OrderCase{"LowerSortingOrderLoses", -1, 0, "Second"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, LaterSiblingsAreOnTopAndNonTargetsLetPressesThrough) {
    auto* canvas = MakeCanvas("Canvas");
    Probe* a = MakeProbe(canvas, "A", {0, 0, 400, 400});
    Probe* b = MakeProbe(canvas, "B", {0, 0, 400, 400});
    PointerDown({10, 10});
    PointerUp({10, 10});
    EXPECT_FALSE(a->Pressed());
    EXPECT_TRUE(b->Pressed());

    b->GetComponent<engine::Image>()->set_raycastTarget(false);
    PointerDown({10, 10});
    EXPECT_TRUE(a->Pressed());
    PointerUp({10, 10});

    // Inactive elements and world-space canvases are not raycast.
    auto& events = world->GetSystem<engine::EventSystem>();
    a->gameObject()->SetActive(false);
    EXPECT_EQ(events.Raycast({10, 10}).gameObject, nullptr);
    a->gameObject()->SetActive(true);
    EXPECT_EQ(events.Raycast({10, 10}).gameObject, a->gameObject());
    canvas->GetComponent<engine::Canvas>()->set_renderMode(engine::RenderMode::WorldSpace);
    EXPECT_EQ(events.Raycast({10, 10}).gameObject, nullptr);
}

// A reader of Input in the frame update, like drag steering.
class DragReader : public engine::Component {
public:
    struct Frame {
        bool down, held, up;
        Vector2 position, delta;
        bool overUi;
    };
    std::vector<Frame> frames;
    void Update() override {
        frames.push_back({Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0),
                          Vector2(Input::mousePosition().x, Input::mousePosition().y), Input::mouseDelta(),
                          engine::EventSystem::current().IsPointerOverUI()});
    }
};

TEST_F(UiTest, InputSeesDragsOverAPanel) {
    auto* canvas = MakeCanvas("Canvas");
    int clicks = 0;
    MakeButton(canvas, "FullScreenButton", {0, 0, 720, 1280}, &clicks);
    auto* reader = GameObject::Create("Steering")->AddComponent<DragReader>();
    StepFrames(1);
    reader->frames.clear();

    PointerDown({100, 500});
    PointerMove({160, 500});
    PointerMove({260, 520});
    PointerUp({260, 520});
    ASSERT_EQ(reader->frames.size(), 4u);
    const auto& f = reader->frames;
    EXPECT_TRUE(f[0].down && f[0].held && !f[0].up);
    EXPECT_TRUE(!f[1].down && f[1].held);
    EXPECT_NEAR(f[1].delta.x, 60.0f, 1e-4f);
    EXPECT_NEAR(f[2].position.x, 260.0f, 1e-4f);
    EXPECT_NEAR(f[2].delta.y, 20.0f, 1e-4f);
    EXPECT_TRUE(f[3].up && !f[3].held);
    for (const auto& fr : f) EXPECT_TRUE(fr.overUi);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, DestroyingTheHoveredElementDuringAPressIsSafe) {
    auto* canvas = MakeCanvas("Canvas");
    Probe* area = MakeProbe(canvas, "Area", {0, 0, 720, 1280});
    PointerDown({100, 100});
    engine::Destroy(area->gameObject());
    StepFrames(1);
    PointerMove({120, 120});
    PointerUp({120, 120});
    EXPECT_FALSE(OverUI());
}

}  // namespace
}  // namespace ui_test
