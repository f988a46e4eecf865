// Canvas scaling, rect layout and canvas group effects.
#include <cmath>

#include "UiFixture.h"

namespace ui_test {
namespace {

using engine::Button;
using engine::Canvas;
using engine::CanvasGroup;
using engine::Rect;
using engine::RectTransform;

// Compares field by field with a tolerance of 0.001, because the expected rects are reached
// through float scaling. Used for screen rects, so x and y are the lower-left corner in pixels.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.width, w, 1e-3f);
    EXPECT_NEAR(r.height, h, 1e-3f);
}

// One window size against one authored size. A match of 0 takes the width ratio, 1 takes the
// height ratio, and values between blend the two. The scale field is the expected number of pixels
// per canvas unit.
struct ScaleCase {
    int screenW, screenH;
    Vector2 reference;
    float match;
    float scale;
};
// Lets gtest print a failing case as readable text, for example "720x1440 match 0.5", instead of
// raw bytes.
std::ostream& operator<<(std::ostream& o, const ScaleCase& c) {
    return o << c.screenW << "x" << c.screenH << " match " << c.match;
}


class CanvasScaleTest : public UiTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScaleTest, ScaleFactorFollowsTheWindow) {
    const ScaleCase& c = GetParam();
    world->screenWidth = c.screenW;
    world->screenHeight = c.screenH;
    auto* canvas = MakeCanvas("Canvas")->GetComponent<Canvas>();
    canvas->set_referenceResolution(c.reference);
    canvas->set_matchWidthOrHeight(c.match);
    // The canvas size is the window divided by the scale, so it need not equal the reference on
    // both axes. A 720x1440 window with a 720x1280 reference and match 0 keeps scale 1 and gives a
    // canvas 720 by 1440 units. The size checks allow a wider error because they compare values in
    // the hundreds or thousands.
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
    EXPECT_NEAR(canvas->canvasSize().x, c.screenW / c.scale, 1e-2f);
    EXPECT_NEAR(canvas->canvasSize().y, c.screenH / c.scale, 1e-2f);
}

// The 720x1440 rows share one reference and show the blend: the width ratio is 720/720 = 1 and the
// height ratio is 1440/1280 = 1.125. Match 0.5 gives sqrt(1 * 1.125), the geometric mean and not
// the average 1.0625. The last row has a zero reference, where no ratio can be formed, and the
// scale must fall back to 1.
INSTANTIATE_TEST_SUITE_P(Ui, CanvasScaleTest,
                         ::testing::Values(ScaleCase{720, 1280, {720, 1280}, 0.0f, 1.0f},
                                           ScaleCase{1080, 1920, {720, 1280}, 0.5f, 1.5f},
                                           ScaleCase{720, 1280, {1080, 1920}, 0.0f, 2.0f / 3.0f},
                                           ScaleCase{720, 1440, {720, 1280}, 0.0f, 1.0f},
                                           ScaleCase{720, 1440, {720, 1280}, 1.0f, 1.125f},
                                           ScaleCase{720, 1440, {720, 1280}, 0.5f, std::sqrt(1.125f)},
                                           ScaleCase{720, 1280, {0, 0}, 0.5f, 1.0f}));

// The layout inputs are in canvas units (anchors and pivot as fractions), while the expected rect
// is in window pixels, twice as large in this suite.
struct LayoutCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Rect screen;  // expected, pixels
};
std::ostream& operator<<(std::ostream& o, const LayoutCase& c) { return o << c.name; }


class RectLayoutTest : public UiTest, public ::testing::WithParamInterface<LayoutCase> {};

// A 720x1280 window with a canvas authored for 360x640: two pixels per canvas unit.
TEST_P(RectLayoutTest, AnchorsAndPivotPlaceTheRect) {
    const LayoutCase& c = GetParam();
    auto* canvasGo = MakeCanvas("Canvas");
    canvasGo->GetComponent<Canvas>()->set_referenceResolution({360, 640});
    auto* go = engine::GameObject::Create("Element", canvasGo->transform());
    auto* rt = go->AddComponent<RectTransform>();
    // Anchors pick a region of the parent as fractions of its size. sizeDelta is then added to
    // that region's size, and anchoredPosition shifts the pivot from the matching point in the
    // region. With both anchors equal the region is a point, so sizeDelta is the whole size.
    rt->SetAnchors(c.anchorMin, c.anchorMax);
    rt->set_pivot(c.pivot);
    rt->set_sizeDelta(c.sizeDelta);
    rt->set_anchoredPosition(c.anchoredPosition);
    const Rect r = rt->GetScreenRect();
    ExpectRect(r, c.screen.x, c.screen.y, c.screen.width, c.screen.height);
    // The own rect is in canvas units, around the pivot.
    EXPECT_NEAR(rt->rect().width, c.screen.width / 2, 1e-3f);
    // The own rect has its origin at the pivot, so its left edge is minus the pivot fraction times
    // the width. For "Centred" that is -0.5 * 200 / 2 = -50, wherever the element sits on screen.
    EXPECT_NEAR(rt->rect().x, -c.pivot.x * c.screen.width / 2, 1e-3f);
    auto corners = rt->GetWorldCorners();
    // Corner 0 is the lower left and corner 2 the upper right. On this canvas the corners come out
    // in the same pixels as the screen rect.
    EXPECT_NEAR(corners[0].x, r.xMin(), 1e-3f);
    EXPECT_NEAR(corners[2].y, r.yMax(), 1e-3f);
}

// Two rows worked through on the 360x640 canvas. "Stretched with margins" has size 360 - 20 by 640
// - 40, centred, so it starts at (10, 20) units, or (20, 40) pixels. "Top-right corner" puts its
// pivot at (360 - 10, 640 - 10) = (350, 630); taking off the size 80x30 gives (270, 600) units, or
// (540, 1200) pixels.
INSTANTIATE_TEST_SUITE_P(
    Ui, RectLayoutTest,
    ::testing::Values(
        LayoutCase{"Centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {260, 590, 200, 100}},
        LayoutCase{"Stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {20, 40, 680, 1200}},
        LayoutCase{"Top-right corner, pivot at its corner", {1, 1}, {1, 1}, {1, 1}, {80, 30}, {-10, -10}, {540, 1200, 160, 60}},
        LayoutCase{"Bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 60}, {0, 20}, {0, 40, 720, 120}},
        LayoutCase{"Offset from the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}, {-50, 100}, {260, 840, 20, 20}}),
    [](const auto& info) {
        std::string n = info.param.name;
        // gtest accepts only letters, digits and underscores in parameter names, so the spaces,
        // commas and hyphens of the labels are replaced. The cast matters because isalnum is
        // undefined for negative char values. Two labels that differ only in punctuation would
        // collide.
        for (char& ch : n)
            if (!std::isalnum((unsigned char)ch)) ch = '_';
        return n;
    });

TEST_F(UiTest, NestedRectsUseTheirParentRectScaleAndTransformOffset) {
    auto* canvasGo = MakeCanvas("Canvas");
    canvasGo->GetComponent<Canvas>()->set_referenceResolution({360, 640});
    auto* panel = MakeRect(canvasGo, "Panel", {10, 20, 100, 200});
    auto* child = engine::GameObject::Create("Child", panel->transform());
    auto* rt = child->AddComponent<RectTransform>();
    // The panel covers x 10 to 110 and y 20 to 220 in canvas units. The child's pivot sits on the
    // panel's right edge at 110, so its width of 20 reaches back to 90. Its zero height delta
    // leaves it the full 200.
    rt->SetAnchors({1, 0}, {1, 1});  // right edge, full height
    rt->set_pivot({1, 0.5f});
    rt->set_sizeDelta({20, 0});
    ExpectRect(rt->GetScreenRect(), 2 * 90, 2 * 20, 2 * 20, 2 * 200);

    // The Transform's local position moves the element; its scale scales around the pivot.
    panel->transform()->set_localPosition({5, 0, 0});
    panel->transform()->set_localScale({0.5f, 0.5f, 1});
    // The panel's pivot is its lower-left corner, now at x 10 + 5 = 15. At half scale the child's
    // offset of 80 from that corner becomes 40 and its size 20x200 becomes 10x100. The bottom edge
    // stays at 20 because the scaling leaves the pivot in place.
    ExpectRect(rt->GetScreenRect(), 2 * (15 + 40), 2 * 20, 2 * 10, 2 * 100);
}

// Placements are cached; every change above an element must still move it.
TEST_F(UiTest, CachedPlacementFollowsChangesAbove) {
    auto* canvasGo = MakeCanvas("Canvas");
    auto* canvas = canvasGo->GetComponent<Canvas>();
    canvas->set_referenceResolution({360, 640});  // two pixels per unit
    auto* page = MakePage(canvasGo, "Page");
    auto* panel = MakeRect(page, "Panel", {10, 20, 100, 200});
    auto* child = MakeRect(panel, "Child", {5, 5, 10, 10});
    auto* rt = child->GetComponent<RectTransform>();
    // Asks for the rect anew at each check, so each expectation runs against whatever the previous
    // query left in the cache. Reading x once and reusing it would test nothing.
    auto x = [&] { return rt->GetScreenRect().x; };
    // Offsets add up down the tree: 10 + 5 = 15 and 20 + 5 = 25 units, then two pixels per unit.
    // The steps below build on each other, so their order matters.
    ExpectRect(rt->GetScreenRect(), 2 * 15, 2 * 25, 20, 20);

    panel->GetComponent<RectTransform>()->set_anchoredPosition({30, 20});
    EXPECT_NEAR(x(), 2 * 35, 1e-3f);
    panel->transform()->set_localPosition({4, 0, 0});
    EXPECT_NEAR(x(), 2 * 39, 1e-3f);
    page->transform()->set_localScale({0.5f, 0.5f, 1});  // around the page's pivot, the screen centre
    // The left edge was at 78 pixels, 282 left of the centre at 360. Half of that distance
    // remains, which gives 219.
    EXPECT_NEAR(x(), 360 + (2 * 39 - 360) * 0.5f, 1e-3f);
    page->transform()->set_localScale({1, 1, 1});
    // Raising only the minimum anchor narrows the page from the left, so its left edge lands at
    // 180 units, or 360 pixels, and the content hanging from that edge moves along.
    page->GetComponent<RectTransform>()->set_anchorMin({0.5f, 0});  // the page's left edge moves to the middle
    EXPECT_NEAR(x(), 360 + 2 * 39, 1e-3f);
    page->GetComponent<RectTransform>()->set_anchorMin({0, 0});
    // The reference now equals the window, so a unit is one pixel and the same 39 units are at
    // pixel 39. Doubling the window afterwards brings back two pixels per unit without the canvas
    // itself being touched.
    canvas->set_referenceResolution({720, 1280});
    EXPECT_NEAR(x(), 39, 1e-3f);
    world->screenWidth = 1440;
    world->screenHeight = 2560;
    EXPECT_NEAR(x(), 2 * 39, 1e-3f);

    // A new parent, and a rect put in between.
    auto* other = MakeRect(page, "Other", {300, 0, 100, 100});
    // With false the child keeps its local placement instead of its place on screen, so its offset
    // of 5 now counts from the new parent: 300 + 5 = 305 units.
    child->transform()->SetParent(other->transform(), false);
    EXPECT_NEAR(x(), 2 * 305, 1e-3f);
    auto* between = engine::GameObject::Create("Between", other->transform());
    child->transform()->SetParent(between->transform(), false);
    EXPECT_NEAR(x(), 2 * 305, 1e-3f);  // a plain object carries no rect: the rect above still places it
    // Adding the component changes which rect the child is measured from, although no parent link
    // changes. The new rect starts at 300 + 50 = 350, so the child moves to 355. Removing the
    // component must hand the child back to the rect above.
    auto* betweenRt = between->AddComponent<RectTransform>();
    betweenRt->SetAnchors({0, 0}, {0, 0});
    betweenRt->set_pivot({0, 0});
    betweenRt->set_anchoredPosition({50, 0});
    EXPECT_NEAR(x(), 2 * 355, 1e-3f);
    engine::DestroyImmediate(betweenRt);
    EXPECT_NEAR(x(), 2 * 305, 1e-3f);

    // Inactive elements follow too.
    other->SetActive(false);
    // The change is made while the tree is already inactive, so the cache must be invalidated
    // without relying on activation: 200 + 5 = 205 units.
    other->GetComponent<RectTransform>()->set_anchoredPosition({200, 0});
    EXPECT_NEAR(x(), 2 * 205, 1e-3f);
}

// Canvas-group effects are cached; a change of any group above must still reach the element.
TEST_F(UiTest, CachedGroupEffectsFollowTheGroupsAbove) {
    auto* canvas = MakeCanvas("Canvas");
    auto* page = MakePage(canvas, "Page");
    auto* inner = MakePage(page, "Inner");
    Button* button = nullptr;
    {
        auto* go = MakeRect(inner, "Button", {0, 0, 10, 10});
        // The image's own alpha of 0.5 is a factor in the drawColor checks below, but is not part
        // of a group's effectiveAlpha.
        go->AddComponent<engine::Image>()->color = engine::Color(1, 1, 1, 0.5f);
        button = go->AddComponent<Button>();
    }
    auto* image = button->GetComponent<engine::Image>();
    auto* pageGroup = page->GetComponent<CanvasGroup>();
    auto* innerGroup = inner->GetComponent<CanvasGroup>();
    EXPECT_NEAR(image->drawColor().a, 0.5f, 1e-5f);
    EXPECT_TRUE(button->IsInteractable());

    pageGroup->set_alpha(0.5f);
    EXPECT_NEAR(image->drawColor().a, 0.25f, 1e-5f);
    EXPECT_NEAR(innerGroup->effectiveAlpha(), 0.5f, 1e-5f);
    pageGroup->set_interactable(false);
    EXPECT_FALSE(button->IsInteractable());
    // Ignoring the parents cuts off the page's alpha and its interactable flag together, leaving
    // the image's own 0.5. The flag is then cleared so that the next step tests the disabled page
    // group by itself.
    innerGroup->set_ignoreParentGroups(true);
    EXPECT_NEAR(image->drawColor().a, 0.5f, 1e-5f);
    EXPECT_TRUE(button->IsInteractable());
    innerGroup->set_ignoreParentGroups(false);
    pageGroup->set_enabled(false);
    EXPECT_NEAR(image->drawColor().a, 0.5f, 1e-5f);
    EXPECT_TRUE(button->IsInteractable());

    // A group put on the canvas object itself counts too. The page group is still disabled, so
    // inner gets 0.2 and the image 0.2 * 0.5 = 0.1. Both adding and destroying the component must
    // refresh what is cached below it.
    auto* top = canvas->AddComponent<CanvasGroup>();
    top->set_alpha(0.2f);
    EXPECT_NEAR(innerGroup->effectiveAlpha(), 0.2f, 1e-5f);
    EXPECT_NEAR(image->drawColor().a, 0.1f, 1e-5f);
    top->set_blocksRaycasts(false);
    EXPECT_FALSE(CanvasGroup::EffectOn(button->gameObject()).blocksRaycasts);
    engine::DestroyImmediate(top);
    EXPECT_NEAR(image->drawColor().a, 0.5f, 1e-5f);
    EXPECT_TRUE(CanvasGroup::EffectOn(button->gameObject()).blocksRaycasts);

    // Moved under another group.
    auto* faded = MakePage(canvas, "Faded");
    faded->GetComponent<CanvasGroup>()->set_alpha(0.5f);
    // No group value changes on the inner branch here, only its parent. The faded group's 0.5 must
    // replace the old chain: 0.5 * 0.5 = 0.25.
    inner->transform()->SetParent(faded->transform(), false);
    EXPECT_NEAR(image->drawColor().a, 0.25f, 1e-5f);

    // Inactive trees follow too.
    faded->SetActive(false);
    faded->GetComponent<CanvasGroup>()->set_alpha(1.0f);
    faded->GetComponent<CanvasGroup>()->set_enabled(false);
    // Set while the whole branch is inactive. The disabled parent group contributes nothing, so
    // the result is inner's own 0.4.
    innerGroup->set_alpha(0.4f);
    EXPECT_NEAR(innerGroup->effectiveAlpha(), 0.4f, 1e-5f);
}

TEST_F(UiTest, WorldSpaceCornersFollowTheTransform) {
    auto* canvasGo = MakeCanvas("World");
    canvasGo->GetComponent<Canvas>()->set_renderMode(engine::RenderMode::WorldSpace);
    canvasGo->GetComponent<RectTransform>()->set_sizeDelta({4, 2});
    canvasGo->transform()->set_position({10, 0, 0});
    auto* label = engine::GameObject::Create("Label", canvasGo->transform());
    auto* rt = label->AddComponent<RectTransform>();
    rt->set_sizeDelta({2, 1});
    // Setting the world position overrides where the layout had put the label. In world space the
    // corners are in world units around it: half of 2x1 each way from (10, 3) gives 9 to 11 and
    // 2.5 to 3.5.
    label->transform()->set_position({10, 3, 0});
    auto corners = rt->GetWorldCorners();
    EXPECT_NEAR(corners[0].x, 9.0f, 1e-4f);
    EXPECT_NEAR(corners[0].y, 2.5f, 1e-4f);
    EXPECT_NEAR(corners[2].x, 11.0f, 1e-4f);
    EXPECT_NEAR(corners[2].y, 3.5f, 1e-4f);
}

struct GroupLevel {
    float alpha;
    bool interactable, blocks, ignoreParents, enabled;
};
// The expected values describe the element below the innermost level, after the whole chain has
// been combined.
struct GroupCase {
    const char* name;
    std::vector<GroupLevel> levels;  // outermost first; the element is the innermost object
    float alpha;
    bool interactable, blocks;
};
std::ostream& operator<<(std::ostream& o, const GroupCase& c) { return o << c.name; }


class GroupEffectTest : public UiTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(GroupEffectTest, EffectsCombineDownTheTree) {
    const GroupCase& c = GetParam();
    engine::GameObject* parent = MakeCanvas("Canvas");
    CanvasGroup* inner = nullptr;
    // Each level becomes the parent of the next, so the first entry ends up outermost. A case
    // needs at least one level, because inner is dereferenced after the loop.
    for (const GroupLevel& l : c.levels) {
        parent = MakePage(parent, "Level");
        inner = parent->GetComponent<CanvasGroup>();
        inner->set_alpha(l.alpha);
        inner->set_interactable(l.interactable);
        inner->set_blocksRaycasts(l.blocks);
        inner->set_ignoreParentGroups(l.ignoreParents);
        inner->set_enabled(l.enabled);
    }
    auto* element = MakeRect(parent, "Element", {0, 0, 10, 10});
    auto e = CanvasGroup::EffectOn(element);
    EXPECT_NEAR(e.alpha, c.alpha, 1e-5f);
    EXPECT_EQ(e.interactable, c.interactable);
    EXPECT_EQ(e.blocksRaycasts, c.blocks);
    // The group's own query must agree with the one made from an element below it, also when that
    // group is disabled: in the last case inner has alpha 0 and still reports 0.5 from the level
    // above.
    EXPECT_NEAR(inner->effectiveAlpha(), c.alpha, 1e-5f);
    auto* image = element->AddComponent<engine::Image>();
    image->color = engine::Color(1, 1, 1, 0.5f);
    EXPECT_NEAR(image->drawColor().a, 0.5f * c.alpha, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Ui, GroupEffectTest,
    ::testing::Values(
        GroupCase{"Alphas_multiply", {{0.5f, true, true, false, true}, {0.4f, true, true, false, true}, {0.5f, true, true, false, true}}, 0.1f, true, true},
        GroupCase{"Hidden_page_hides_its_content", {{0.0f, false, false, false, true}, {1.0f, true, true, false, true}}, 0.0f, false, false},
        GroupCase{"Ignoring_parents_cuts_the_chain", {{0.0f, false, false, false, true}, {0.8f, true, true, true, true}}, 0.8f, true, true},
        GroupCase{"Groups_below_an_ignoring_one_still_count", {{0.0f, false, false, false, true}, {0.8f, true, true, true, true}, {0.5f, false, true, false, true}}, 0.4f, false, true},
        GroupCase{"A_disabled_group_has_no_effect", {{0.5f, true, true, false, true}, {0.0f, false, false, false, false}}, 0.5f, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Values outside 0 to 1 are pulled to the nearer end when set, so the getters return the limited
// value and not the one passed in.
TEST_F(UiTest, AlphaIsClampedAndFillAmountToo) {
    auto* go = MakeCanvas("Canvas");
    auto* g = go->AddComponent<CanvasGroup>();
    g->set_alpha(1.5f);
    EXPECT_FLOAT_EQ(g->alpha(), 1.0f);
    g->set_alpha(-1.0f);
    EXPECT_FLOAT_EQ(g->alpha(), 0.0f);
    auto* img = MakeRect(go, "Bar", {0, 0, 10, 10})->AddComponent<engine::Image>();
    img->set_fillAmount(2.0f);
    EXPECT_FLOAT_EQ(img->fillAmount(), 1.0f);
    img->set_fillAmount(-0.5f);
    EXPECT_FLOAT_EQ(img->fillAmount(), 0.0f);
}

// Templates and animators set these by name.
TEST_F(UiTest, ReflectedFieldsCarryTheirCodeNames) {
    struct Expect {
        const char* type;
        std::vector<const char*> fields;
    };
    const Expect expected[] = {
        {"RectTransform", {"anchorMin", "anchorMax", "pivot", "sizeDelta", "anchoredPosition"}},
        {"Canvas", {"renderMode", "referenceResolution", "matchWidthOrHeight", "sortingOrder"}},
        {"CanvasGroup", {"alpha", "interactable", "blocksRaycasts", "ignoreParentGroups"}},
        {"Text", {"text", "fontSize", "alignment", "font", "color", "raycastTarget"}},
        {"Image", {"sprite", "type", "fillMethod", "fillAmount", "color", "raycastTarget"}},
        {"RawImage", {"texture", "color"}},
        {"Button", {"onClick", "interactable"}},
    };
    auto& reg = engine::TypeRegistry::Get();
    for (const auto& e : expected) {
        const engine::TypeInfo* info = reg.Find(e.type);
        // Must be the fatal form, since info is dereferenced right below. The streamed type name
        // tells which entry of the table failed.
        ASSERT_NE(info, nullptr) << e.type;
        EXPECT_NE(info->createComponent, nullptr) << e.type;
        for (const char* f : e.fields) {
            // The lookup by name has to work without an object, so a null one is passed.
            void* self = nullptr;
            EXPECT_NE(info->FindField(f, self), nullptr) << e.type << "." << f;
        }
    }

    // The alpha property goes through the clamping setter.
    auto* g = MakeCanvas("Canvas")->AddComponent<CanvasGroup>();
    void* self = g;
    const engine::FieldInfo* alpha = reg.Find("CanvasGroup")->FindField("alpha", self);
    ASSERT_NE(alpha, nullptr);
    const float v = 3.0f;
    // The setter takes untyped pointers to the object and the value, so the value must really be a
    // float. Writing 3 and reading 1 shows that the property does not store straight into the
    // field.
    alpha->set(self, &v);
    EXPECT_FLOAT_EQ(g->alpha(), 1.0f);
}

}  // namespace
}  // namespace ui_test
