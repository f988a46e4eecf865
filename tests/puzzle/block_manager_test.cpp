// The puzzle controller and its input panel: taps through the camera ray, the undo history, the
// button swap and the win check.
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "puzzle/ClickCheckPanel.h"
#include "puzzle/PuzzleFixture.h"

using namespace engine;
using namespace Scripts::TamskGameKit;
using TPhysics::BlockRoller;
using TPhysics::RotateDir;
using UI::Panel::ClickCheckPanel;

namespace {

// Each test gets a fresh manager, a camera looking down at the origin and the input panel built
// from its template. A test makes its blocks, hands them to the manager with Init, steps a frame
// and then presses screen points. A press goes through the panel and the camera ray to a block,
// and the test waits with SettleBlock before it reads counts, history and buttons.
class BlockManagerTest : public testing_support::PuzzleTest {
protected:
    void SetUp() override {
        PuzzleTest::SetUp();
        world->GetSystem<EventSystem>();
        mgr = MakeManager();
        auto* camGo = GameObject::Create("Camera");
        camGo->transform()->set_position({0, 10, 7});
        camGo->transform()->LookAt(Vector3(0, 0, 0));
        cam = camGo->AddComponent<Camera>();
        auto* ui = GameObject::Create("UIRoot");
        ui->AddComponent<RectTransform>();
        ui->AddComponent<Canvas>();
        GameObject* go = Instantiate(Resources::Load<Template>("UI/ClickedCheckPanel"), ui->transform());
        // A fatal failure in SetUp keeps the test body from running, so the tests may use panel
        // without checking it.
        ASSERT_NE(go, nullptr) << Resources::lastError();
        panel = go->GetComponent<ClickCheckPanel>();
        // The panel needs the camera before the first tap, because taps become rays through it.
        panel->SetSceneParameter(cam);
    }
    // The press a player makes on a block: the middle of its top face on screen.
    Vector2 ScreenOf(BlockRoller* b) {
        // A unit block reaches 0.5 above its centre, so 0.45 aims just inside the top face and the
        // ray surely enters the collider instead of grazing its surface.
        Vector3 p = cam->WorldToScreenPoint(b->transform()->position() + Vector3(0, 0.45f, 0));
        return {p.x, p.y};
    }
    void Tap(BlockRoller* b) { Click(ScreenOf(b)); }
    // Also used while the real button is hidden. Its rect can still be read then, and that is
    // where the look-alike stands.
    Vector2 UndoAt() { return panel->withDrawBtn->GetComponent<RectTransform>()->GetScreenRect().center(); }

    BlockManager* mgr = nullptr;
    Camera* cam = nullptr;
    ClickCheckPanel* panel = nullptr;
};

TEST_F(BlockManagerTest, PanelOpensWithInputAndTheRealUndoButton) {
    EXPECT_EQ(ClickCheckPanel::Instance(), panel);
    EXPECT_TRUE(panel->isCanHitRay);
    EXPECT_TRUE(panel->withDrawBtn->gameObject()->activeSelf());
    EXPECT_FALSE(panel->withDrawBtnFake->gameObject()->activeSelf());
}

TEST_F(BlockManagerTest, ATapRollsTheBlockUnderItAndASecondTapWaitsForTheRollToEnd) {
    // The target of 2 keeps the first roll from solving the puzzle, which would close the panel
    // before the second tap.
    BlockRoller* a = MakeBlock("A", {0, 0.5f, 0}, RotateDir::Left, 2);
    mgr->Init({a}, {});
    StepFrames(1);
    Tap(a);
    EXPECT_TRUE(a->IsRotating());
    EXPECT_FALSE(panel->isCanHitRay);
    EXPECT_EQ(mgr->currentBlockRoller.get(), a);
    const Vector2 again = ScreenOf(a);
    // The press must be dropped and not queued: after settling, the count is 1 and not 2.
    Click(again);  // during the roll
    SettleBlock(a);
    EXPECT_EQ(a->currentRotateCount, 1) << "the press during the roll did nothing";
    EXPECT_TRUE(panel->isCanHitRay);
    Tap(a);
    SettleBlock(a);
    EXPECT_EQ(a->currentRotateCount, 2);
}

TEST_F(BlockManagerTest, OnlyBlocksOnTheClickableLayerWithinReachCanBeTapped) {
    BlockRoller* plain = MakeBlock("Plain", {0, 0.5f, 0}, RotateDir::Left);
    plain->gameObject()->set_layer(LayerMask::NameToLayer("Default"));
    // The camera stands at (0, 10, 7), so this block is about 127 units away. The ray towards it
    // passes z = 0 at a height of about 9.5, well above the plain block, which therefore cannot be
    // what stops it.
    BlockRoller* far = MakeBlock("Far", {0, 0.5f, -120}, RotateDir::Left);
    mgr->Init({plain, far}, {});
    StepFrames(1);
    Tap(plain);
    EXPECT_FALSE(plain->IsRotating());
    // Straight at the far block along the camera's ray: it is past 100 units.
    panel->RaycastHitCarsite(cam->WorldToScreenPoint(far->transform()->position()));
    EXPECT_FALSE(far->IsRotating());
    // Input closes when a roll starts, so a flag that is still true shows that the press started
    // nothing.
    EXPECT_TRUE(panel->isCanHitRay);
    // A clickable thing that is not a block does nothing either.
    auto* other = GameObject::Create("Crate");
    other->set_layer(LayerMask::NameToLayer("Clickable"));
    other->transform()->set_position({3, 0.5f, 0});
    other->AddComponent<BoxCollider>();
    StepFrames(1);
    Vector3 p = cam->WorldToScreenPoint({3, 1, 0});
    Click({p.x, p.y});
    EXPECT_TRUE(panel->isCanHitRay);
}

TEST_F(BlockManagerTest, UndoTakesBackTheLastRollsLastFirstAndSwapsTheButtons) {
    BlockRoller* a = MakeBlock("A", {0, 0.5f, 0}, RotateDir::Left, 2);
    BlockRoller* b = MakeBlock("B", {0, 0.5f, 3}, RotateDir::Right, 2);
    mgr->Init({a, b}, {});
    StepFrames(1);
    Tap(a);
    SettleBlock(a);
    Tap(b);
    SettleBlock(b);
    ASSERT_EQ(mgr->rotatedBlockRollers.size(), 2u);

    // The history works as a stack: A rolled first and B second, so this press takes back B.
    Click(UndoAt());
    EXPECT_TRUE(b->IsRotating()) << "the last roll is taken back first";
    EXPECT_FALSE(a->IsRotating());
    EXPECT_FALSE(panel->isCanHitRay);
    EXPECT_FALSE(panel->withDrawBtn->gameObject()->activeSelf());
    EXPECT_TRUE(panel->withDrawBtnFake->gameObject()->activeSelf());
    // If this press counted, A would be taken back as well. The count of 1 checked below rules
    // that out.
    Click(UndoAt());  // the look-alike stands there now and does nothing
    SettleBlock(b);
    EXPECT_EQ(b->currentRotateCount, 0);
    ExpectNear(b->transform()->position(), {0, 0.5f, 3});
    EXPECT_TRUE(panel->isCanHitRay);
    EXPECT_TRUE(panel->withDrawBtn->gameObject()->activeSelf());
    EXPECT_FALSE(panel->withDrawBtnFake->gameObject()->activeSelf());
    EXPECT_EQ(a->currentRotateCount, 1) << "one undo per press";

    Click(UndoAt());
    SettleBlock(a);
    EXPECT_EQ(a->currentRotateCount, 0);
    ExpectNear(a->transform()->position(), {0, 0.5f, 0});
    EXPECT_TRUE(mgr->rotatedBlockRollers.empty());
    // Nothing left to take back: the buttons stay as they are.
    Click(UndoAt());
    EXPECT_FALSE(a->IsRotating());
    EXPECT_TRUE(panel->isCanHitRay);
    EXPECT_TRUE(panel->withDrawBtn->gameObject()->activeSelf());
    EXPECT_FALSE(panel->withDrawBtnFake->gameObject()->activeSelf());
}

TEST_F(BlockManagerTest, UndoWaitsWhileABlockRollsForward) {
    BlockRoller* a = MakeBlock("A", {0, 0.5f, 0}, RotateDir::Left, 3);
    mgr->Init({a}, {});
    StepFrames(1);
    Tap(a);
    SettleBlock(a);
    Tap(a);
    ASSERT_TRUE(a->IsRotating());
    Click(UndoAt());
    // The roll under way is not in the history yet. It is added when it ends, which is why the
    // size is 1 here and 2 after settling.
    EXPECT_EQ(mgr->rotatedBlockRollers.size(), 1u) << "the history keeps its entry";
    EXPECT_TRUE(panel->withDrawBtn->gameObject()->activeSelf());
    SettleBlock(a);
    EXPECT_EQ(a->currentRotateCount, 2);
    EXPECT_EQ(mgr->rotatedBlockRollers.size(), 2u);
    // Left moves a unit block one unit along +x per roll. Two full rolls from 0 end at 2, so the
    // undo press did not turn the second one back.
    ExpectNear(a->transform()->position(), {2, 0.5f, 0});
    EXPECT_TRUE(panel->isCanHitRay);
}

TEST_F(BlockManagerTest, ABlockedRollLeavesTheHistorySoUndoTakesBackTheRollBefore) {
    BlockRoller* a = MakeBlock("A", {0, 0.5f, 0}, RotateDir::Left);
    // The wall also keeps the level unsolved. Its target is 0, but it never rolls and its flag
    // stays false, so A and C reaching their targets does not close the input.
    BlockRoller* wall = MakeBlock("Wall", {2, 0.5f, 0}, RotateDir::Up, 0);
    BlockRoller* c = MakeBlock("C", {1, 0.5f, 2}, RotateDir::Up);
    mgr->Init({a, wall, c}, {});
    StepFrames(1);
    Tap(c);  // C rolls to (1, 0.5, 1)
    SettleBlock(c);
    Tap(a);  // A lands at (1, 0.5, 0): free
    SettleBlock(a);
    Tap(a);  // towards the wall: blocked
    // The block counts as rotating until it has been wound back, so this waits for the attempt and
    // the return together.
    SettleBlock(a);
    EXPECT_EQ(a->currentRotateCount, 1);
    EXPECT_EQ(mgr->rotatedBlockRollers.size(), 2u);
    EXPECT_TRUE(panel->isCanHitRay) << "input opens again after the wind-back";
    Click(UndoAt());
    SettleBlock(a);
    // C and A are the two entries in the history. Had the blocked attempt been recorded, the undo
    // would have been spent on it and A would still be at 1.
    EXPECT_EQ(a->currentRotateCount, 0);
    EXPECT_EQ(c->currentRotateCount, 1);
}

TEST_F(BlockManagerTest, AllBlocksRightWinsOnceClosesInputAndHidesShadows) {
    BlockRoller* a = MakeBlock("A", {0, 0.5f, 0}, RotateDir::Left, 1);
    BlockRoller* b = MakeBlock("B", {0, 0.5f, 3}, RotateDir::Down, 0);
    b->isRotateRightPosition = true;  // never needs to roll
    auto* mark = GameObject::Create("TargetMark");
    std::vector<Ref<BlockRoller>> blocks = {a, b};
    std::vector<Ref<GameObject>> marks = {mark};
    mgr->Init(blocks, marks);
    blocks.clear();  // the manager keeps its own copies
    marks.clear();
    EXPECT_EQ(mgr->blockRollers.size(), 2u);
    // A second Init must replace the first setup and not add to it. If the blocks reported twice,
    // the message counted below would appear twice for one roll.
    mgr->Init({a, b}, {mark});  // handed over again: still one check per roll
    StepFrames(1);
    Tap(a);
    SettleBlock(a);
    EXPECT_EQ(LoggedCount("All Block Is Rotate Right"), 1u);
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    EXPECT_FALSE(panel->isCanHitRay);
    EXPECT_FALSE(panel->withDrawBtn->gameObject()->activeSelf());
    EXPECT_FALSE(panel->withDrawBtnFake->gameObject()->activeSelf());
    EXPECT_FALSE(mark->activeSelf());
    EXPECT_FALSE(a->NextStepShadow()->gameObject()->activeSelf());
    // B never rolled, yet its shadow is hidden too: the win reaches the whole list and not just
    // the block that moved last.
    EXPECT_FALSE(b->NextStepShadow()->gameObject()->activeSelf());
    // Taps do nothing afterwards.
    panel->RaycastHitCarsite(cam->WorldToScreenPoint(a->transform()->position()));
    EXPECT_FALSE(a->IsRotating());
}

TEST_F(BlockManagerTest, ABlockNeverRolledKeepsItsFlagFromTheLevel) {
    BlockRoller* a = MakeBlock("A", {0, 0.5f, 0}, RotateDir::Left, 1);
    BlockRoller* idle = MakeBlock("Idle", {0, 0.5f, 3}, RotateDir::Down, 0);  // target reached, flag false
    mgr->Init({a, idle}, {});
    StepFrames(1);
    Tap(a);
    SettleBlock(a);
    // A is right after its roll, but Idle's flag is still false although its count of 0 equals its
    // target. The flag is worked out when a roll ends, not when the level is set up.
    EXPECT_FALSE(Logged("All Block Is Rotate Right"));
    // An undo that brings every block to its target wins too.
    Tap(idle);
    SettleBlock(idle);
    EXPECT_FALSE(Logged("All Block Is Rotate Right"));
    // Idle went from 0 to 1, away from its target. Taking the roll back returns it to 0, and the
    // end of that backward roll sets the flag and runs the win check.
    Click(UndoAt());
    SettleBlock(idle);
    EXPECT_TRUE(idle->isRotateRightPosition);
    EXPECT_EQ(LoggedCount("All Block Is Rotate Right"), 1u);
}

TEST_F(BlockManagerTest, TheUndoButtonReachesTheManagerOfTheMoment) {
    BlockRoller* a = MakeBlock("A", {0, 0.5f, 0}, RotateDir::Left, 2);
    // The panel was set up while the first manager existed, so the undo works below only if the
    // button looks up the current instance on each press. The fixture's mgr must not be used after
    // this point.
    DestroyImmediate(mgr->gameObject());
    BlockManager* second = MakeManager();
    ASSERT_EQ(BlockManager::Instance(), second);
    second->Init({a}, {});
    StepFrames(1);
    Tap(a);
    SettleBlock(a);
    ASSERT_EQ(second->rotatedBlockRollers.size(), 1u);
    Click(UndoAt());
    SettleBlock(a);
    EXPECT_EQ(a->currentRotateCount, 0);
}

TEST_F(BlockManagerTest, TheFirstManagerStaysTheOne) {
    // A second manager does not take over while the first one lives, and destroying it must not
    // clear the registration of the first. Only the end of the registered manager empties the
    // instance.
    BlockManager* later = MakeManager();
    EXPECT_EQ(BlockManager::Instance(), mgr);
    DestroyImmediate(later->gameObject());
    EXPECT_EQ(BlockManager::Instance(), mgr);
    DestroyImmediate(mgr->gameObject());
    EXPECT_EQ(BlockManager::Instance(), nullptr);
}

}  // namespace
