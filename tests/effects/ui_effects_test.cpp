// Draw area, model images and badges.
#include <gtest/gtest.h>

#include "effects/DrawArea.h"
#include "effects/EffectsFixture.h"
#include "effects/UIModelFactory.h"
#include "effects/DrawPen.h"
#include "platform/data/Resources.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/UI.h"

using namespace engine;
using Scripts::TamskGameKit::UI::Utils::UIModelFactory;
using Scripts::TamskGameKit::UI::Utils::UISignSystem;

namespace {

// A camera at z -10 looking along +z at a wall of colliders at z 0 (x < 0 only), and a draw area
// over the middle of the screen with its line.
class DrawAreaTest : public testing_support::EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        world->GetSystem<EventSystem>();
        GameObject* camObj = GameObject::Create("Camera");
        camObj->set_tag("MainCamera");
        camObj->transform()->set_position({0, 0, -10});
        camObj->AddComponent<Camera>();
        GameObject* wall = GameObject::Create("Wall");
        // The box is 1 thick and centred at z 0.5, which puts its near face at z 0. It spans x
        // from -100 to 0, so rays through the right half of the screen miss it.
        wall->transform()->set_position({-50, 0, 0.5f});
        wall->AddComponent<BoxCollider>()->set_size({100, 100, 1});

        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>()->set_referenceResolution({0, 0});
        GameObject* areaObj = GameObject::Create("Map", canvas->transform());
        auto* rt = areaObj->AddComponent<RectTransform>();
        // Anchors and pivot at the bottom left make the area cover x 100 to 600 and y 200 to 1000
        // in the coordinates the tests point at.
        rt->SetAnchors({0, 0}, {0, 0});
        rt->set_pivot({0, 0});
        rt->set_anchoredPosition({100, 200});
        rt->set_sizeDelta({500, 800});
        areaObj->AddComponent<Image>();
        area = areaObj->AddComponent<DrawArea>();
        // The line is a child of the area and is not assigned to it; the area has to find it by
        // itself.
        line = GameObject::Create("Line", areaObj->transform())->AddComponent<LineRenderer>();
        // The area fills in its camera, line and size during this first frame, so the tests can
        // rely on them from the start.
        StepFrames(1);
    }
    // Sends one pointer event and runs one frame, so that successive events are handled
    // separately. The touch flag matters because a lifted finger and a released mouse button end a
    // stroke differently.
    void Queue(PointerEventKind kind, Vector2 px, bool touch) {
        auto& in = world->GetSystem<InputSystem>();
        if (kind == PointerEventKind::Down) in.QueuePointerDown(px, 0, touch);
        else if (kind == PointerEventKind::Move) in.QueuePointerMove(px, 0, touch);
        else in.QueuePointerUp(px, 0, touch);
        StepFrames(1);
    }
    DrawArea* area = nullptr;
    LineRenderer* line = nullptr;
};

TEST_F(DrawAreaTest, FirstFrameTakesTheCameraLineAndSize) {
    EXPECT_EQ(area->cam.get(), Camera::main());
    EXPECT_EQ(area->liner.get(), line);
    EXPECT_EQ(area->_map.get(), area->transform());
    // The width and height come from the sizeDelta of 500 by 800 given in SetUp.
    EXPECT_FLOAT_EQ(area->_mapWidth, 500);
    EXPECT_FLOAT_EQ(area->_mapHight, 800);
    EXPECT_FALSE(area->_isDragging);
}

TEST_F(DrawAreaTest, APressAndDragAddsAPointUnderThePointerEveryFrame) {
    PointerDown({200, 600});  // left half: over the wall
    EXPECT_TRUE(area->_isDragging);
    const int afterPress = line->positionCount();
    // The press itself lays the first point, before any movement.
    EXPECT_EQ(afterPress, 1);
    // Each move takes one frame and adds one point, so 29 moves after the press make 30. The last
    // is at x 200 + 28 = 228, the pixel the ray below is cast through.
    for (int i = 0; i < 29; ++i) PointerMove({200.0f + (float)i, 600});
    EXPECT_EQ(line->positionCount(), 30);
    const Vector3 last = line->GetPosition(29);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Camera::main()->ScreenPointToRay({228, 600, 0}), hit));
    EXPECT_NEAR(last.x, hit.point.x, 1e-3);
    EXPECT_NEAR(last.y, hit.point.y, 1e-3);
    // The wall's face is at z 0, so the stored point lies 0.01 in front of the surface that was
    // hit.
    EXPECT_NEAR(last.z, -0.01f, 1e-4);  // a little towards the camera

    // Over the right half the ray hits nothing: the point is the origin.
    PointerMove({500, 600});
    EXPECT_EQ(line->GetPosition(line->positionCount() - 1), Vector3::zero());

    // A mouse released inside the area does not end the stroke; leaving the area does.
    PointerUp({500, 600});
    EXPECT_TRUE(area->_isDragging);
    // Points are added by frame and not by movement, so five frames with a still pointer add five
    // more.
    const int n = line->positionCount();
    StepFrames(5);
    EXPECT_EQ(line->positionCount(), n + 5);
    // The area ends at x 600 and y 1000, so this point is outside it both ways.
    PointerMove({700, 1200});  // outside
    EXPECT_FALSE(area->_isDragging);
    const int ended = line->positionCount();
    StepFrames(5);
    EXPECT_EQ(line->positionCount(), ended);  // nothing clears the line either
}

TEST_F(DrawAreaTest, ALiftedFingerEndsTheStroke) {
    Queue(PointerEventKind::Down, {200, 600}, true);
    Queue(PointerEventKind::Move, {210, 600}, true);
    EXPECT_TRUE(area->_isDragging);
    // The finger lifts at the same place it last moved to, well inside the area, so it is the lift
    // that ends the stroke and not leaving the area.
    Queue(PointerEventKind::Up, {210, 600}, true);
    EXPECT_FALSE(area->_isDragging);
    const int n = line->positionCount();
    StepFrames(10);
    EXPECT_EQ(line->positionCount(), n);
}

TEST_F(DrawAreaTest, WorldToUiPositionIsFromTheScreenCentreWithThePivotCorrection) {
    GameObject* target = GameObject::Create("Target");
    target->transform()->set_position({0, 0, 0});  // straight ahead: the screen centre
    GameObject* ui = GameObject::Create("Badge");
    auto* rt = ui->AddComponent<RectTransform>();
    rt->set_sizeDelta({40, 60});
    // With a 40 by 60 rectangle, a pivot of 1 shifts the result by plus half the size and a pivot
    // of 0 by minus half: (1, 0) gives 20 and -30. The correction is not proportional, as a pivot
    // of 0.25 gives 0 and not -10.
    struct Case {
        Vector2 pivot;
        float x, y;
    } cases[] = {{{0.5f, 0.5f}, 0, 0}, {{1, 0}, 20, -30}, {{0, 1}, -20, 30}, {{0.25f, 1}, 0, 30}};
    for (const Case& c : cases) {
        rt->set_pivot(c.pivot);
        const Vector3 p = area->GetWorldToUIPos(target->transform(), ui->transform());
        EXPECT_NEAR(p.x, c.x, 1e-3) << c.pivot.x << "," << c.pivot.y;
        EXPECT_NEAR(p.y, c.y, 1e-3) << c.pivot.x << "," << c.pivot.y;
        EXPECT_EQ(p.z, 0.0f);
    }
    // An odd screen width: the half is a whole number of pixels.
    world->screenWidth = 721;
    rt->set_pivot({0.5f, 0.5f});
    // Whole-number division makes half of 721 equal to 360, so a target at the exact centre,
    // 360.5, comes out at about 0.5 instead of 0.
    const float sx = Camera::main()->WorldToScreenPoint(target->transform()->position()).x;
    EXPECT_NEAR(area->GetWorldToUIPos(target->transform(), ui->transform()).x, sx - 360.0f, 1e-3);
}

// ---- model images and badges ----

class ModelImageTest : public testing_support::EffectsTest {
protected:
    // A fatal assertion cannot be used in a function that returns a value, so a failed load is
    // recorded here and the empty template still goes back to the caller.
    Prefab Model(const std::string& path) {
        Prefab p = Resources::Load<Template>(path);
        EXPECT_TRUE(p) << Resources::lastError();
        return p;
    }
    // Each call makes a new canvas, so a test that compares parents has to keep the returned
    // transform.
    Transform* UiParent() {
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        return canvas->transform();
    }
};

TEST_F(ModelImageTest, OneCameraPerModelSpacedAlongXEachShowingItsModel) {
    UIModelFactory& f = UIModelFactory::Instance();
    ASSERT_TRUE(f.config && f.config->rawImage && f.config->modelCamera && f.config->renderTexture);
    Transform* ui = UiParent();
    Prefab victory = Model("UI/Models/VictorySoldier"), failure = Model("UI/Models/FailureSoldier");
    Prefab stray = Model("Pieces/StrayPair");

    // The same model is asked for twice: each call must give a new image object, while the camera
    // and texture behind them are shared.
    GameObject* a = f.CreateModelImage(victory, ui);
    GameObject* b = f.CreateModelImage(victory, ui);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    auto* ra = a->GetComponent<RawImage>();
    auto* rb = b->GetComponent<RawImage>();
    ASSERT_TRUE(ra->texture);
    EXPECT_EQ(ra->texture, rb->texture);  // one model camera, one texture
    EXPECT_EQ(f.modelDict.size(), 1u);
    EXPECT_EQ(a->transform()->parent(), ui);

    f.CreateModelImage(failure, ui);
    f.CreateModelImage(stray, ui);
    Transform* root = f.CameraRoot();
    EXPECT_EQ(root->gameObject()->name(), "CameraRoot");
    // The root stands far from the origin, which keeps the posed models away from whatever is
    // placed there.
    EXPECT_EQ(root->position(), Vector3(1000, 1000, 1000));
    ASSERT_EQ(root->childCount(), 3);
    // Spacing is measured from the first camera, so the check does not depend on where the row
    // begins. The cameras follow in order of first request, 5 units apart.
    const float x0 = root->GetChild(0)->localPosition().x;
    EXPECT_NEAR(root->GetChild(1)->localPosition().x - x0, 5.0f, 1e-4);
    EXPECT_NEAR(root->GetChild(2)->localPosition().x - x0, 10.0f, 1e-4);
    // Four images were requested but two share a model, so the count follows cameras and not
    // images.
    EXPECT_EQ(f.currentCount, 3);

    // Each camera draws its own copy of the texture, sees only the model layer and holds the model
    // at its first child, on that layer, at unit scale.
    GameObject* cam0 = f.modelDict.at(victory).get();
    auto* cam = cam0->GetComponent<Camera>();
    EXPECT_EQ(cam->targetTexture, ra->texture);
    // Drawing straight into the configured texture would make the models overwrite one another; it
    // only supplies the settings, such as the width compared below.
    EXPECT_NE(cam->targetTexture, f.config->renderTexture);
    EXPECT_EQ(cam->targetTexture->width, f.config->renderTexture->width);
    EXPECT_TRUE(cam->Draws(31));
    EXPECT_FALSE(cam->Draws(0));
    Transform* holder = cam0->transform()->GetChild(0);
    ASSERT_EQ(holder->childCount(), 1);
    GameObject* shown = holder->GetChild(0)->gameObject();
    EXPECT_EQ(shown->transform()->localPosition(), Vector3::zero());
    EXPECT_EQ(shown->transform()->localScale(), Vector3::one());
    // The layer has to be set on the whole hierarchy, because a child renderer left on another
    // layer would be missing from the image.
    for (Renderer* r : shown->GetComponentsInChildren<Renderer>()) EXPECT_EQ(r->gameObject()->layer(), 31);
    // The model stands in front of its camera, inside its view.
    const Vector3 vp = cam->WorldToViewportPoint(shown->transform()->position() + Vector3(0, 0.9f, 0));
    EXPECT_GT(vp.z, cam->nearClipPlane);
    EXPECT_NEAR(vp.x, 0.5f, 0.2f);
    EXPECT_NEAR(vp.y, 0.5f, 0.3f);
    // The shipped level cameras leave the model layer out.
    for (const char* level : {"Levels/Level1", "Levels/Puzzle1"}) {
        GameObject* l = Instantiate(Model(level));
        ASSERT_TRUE(l);
        // A level camera that drew layer 31 could show the posed models in the game view.
        for (Camera* c : l->GetComponentsInChildren<Camera>()) EXPECT_FALSE(c->Draws(31)) << level;
        // Immediate destruction clears this level away before the next one is created.
        DestroyImmediate(l);
    }
}

TEST_F(ModelImageTest, BadgesComeFromTheConfigurationOrTheGivenTemplate) {
    UISignSystem& s = UISignSystem::Instance();
    Transform* ui = UiParent();
    GameObject* n = s.CreateNewInUI(ui);
    ASSERT_TRUE(n);
    // The clone's name carries its template's name, so it shows which template was used.
    EXPECT_EQ(n->name(), "NewSign(Clone)");
    EXPECT_EQ(n->transform()->parent(), ui);
    EXPECT_EQ(s.CreateRedPointInUI(ui)->name(), "RedPoint(Clone)");
    EXPECT_EQ(s.CreateStaticNewImgInUI(ui)->name(), "NewSignStaticGreen(Clone)");
    // A template passed as the second argument takes the place of the configured one, so the same
    // call now yields a red point.
    EXPECT_EQ(s.CreateNewInUI(ui, Model("UI/Signs/RedPoint"))->name(), "RedPoint(Clone)");
}

TEST_F(ModelImageTest, WithoutTemplatesNothingIsMadeAndTheLogSaysWhy) {
    UIModelFactory& f = UIModelFactory::Instance();
    // An empty configuration stands in for missing data: creation must return null and log a
    // warning that names the configuration to look at.
    f.config = std::make_shared<Assets::Scripts::Tamsk::UI::Data::UIModelFactoryConfig>();
    EXPECT_EQ(f.CreateModelImage(Model("UI/Models/VictorySoldier"), UiParent()), nullptr);
    EXPECT_TRUE(LoggedAt(LogType::Warning, "Data/UIModelFactoryConfig"));
    UISignSystem& s = UISignSystem::Instance();
    s.config = std::make_shared<Assets::Scripts::Tamsk::UI::Data::UISignSystemConfig>();
    EXPECT_EQ(s.CreateNewInUI(UiParent()), nullptr);
    EXPECT_TRUE(LoggedAt(LogType::Warning, "no newSign template"));
}

}  // namespace

namespace {

using namespace engine;
using Scripts::TamskGameKit::UI::Utils::DrawPen;

class DrawPenTest : public testing_support::EffectsTest {};

// The puzzle panel's pen: the draw area is on only while the pen is, and a new showing of the panel
// starts with the pen off and a clean sketch.
TEST_F(DrawPenTest, PenSwitchesTheAreaAndANewShowingStartsClean) {
    Prefab panelT = Resources::Load<Template>("UI/ClickedCheckPanel");
    ASSERT_TRUE(panelT) << Resources::lastError();
    GameObject* panel = Instantiate(panelT);
    ASSERT_TRUE(panel);
    auto* pen = panel->GetComponentInChildren<DrawPen>();
    // These references come from the panel's template data, so a broken link there fails here and
    // not as a null access further down.
    ASSERT_TRUE(pen && pen->area && pen->sketch && pen->label);
    auto* area = pen->area->GetComponent<DrawArea>();
    ASSERT_TRUE(area);
    EXPECT_FALSE(pen->isOn());
    pen->Toggle();
    EXPECT_TRUE(pen->isOn());
    EXPECT_EQ(pen->label->text, "ROLL");
    // The area takes its line on its first active frame, and it was off until the pen was switched
    // on.
    StepFrames(1);
    EXPECT_EQ(area->liner.get(), pen->sketch.get());  // the sketch named in the data
    // Two points are placed by hand so that the later counts can tell a kept sketch from a cleared
    // one.
    pen->sketch->SetPositions({{0, 0, 0}, {1, 0, 1}});
    pen->Toggle();
    EXPECT_FALSE(pen->isOn());
    EXPECT_EQ(pen->label->text, "PEN");
    EXPECT_EQ(pen->sketch->positionCount(), 2);  // kept while the same puzzle goes on
    // The pen is switched on again before the panel is hidden; otherwise finding it off afterwards
    // would prove nothing.
    pen->Toggle();
    panel->SetActive(false);
    panel->SetActive(true);
    EXPECT_FALSE(pen->isOn());
    EXPECT_EQ(pen->sketch->positionCount(), 0);
}

}  // namespace
