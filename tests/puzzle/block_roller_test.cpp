// Rolling blocks: the four directions, blocked rolls wound back, counts against targets, undo,
// the overlap measure and the reference points.
#include <set>

#include "puzzle/PuzzleFixture.h"

using namespace engine;
using namespace Scripts::TamskGameKit;
using TPhysics::BlockRoller;
using TPhysics::RotateDir;

namespace {

// These tests build a manager and blocks through the fixture, start a roll with Rotate or
// BackToLastRotate, let it settle, and then read the block's pose, parent, count and log lines. A
// frame is stepped before shadows or bounds are read and before a block is rolled. A finished roll
// changes the count and the manager's history, while a blocked one must leave both as they were.
// Tests that run several cases in one world remove their blocks, and clear the history or the log,
// before the next case. The direction and overlap helpers are static and are tested without a
// manager.
class BlockRollerTest : public testing_support::PuzzleTest {};

TEST_F(BlockRollerTest, DrawVerticesMakesTwelveEdgeMidpointsOnceEach) {
    MakeManager();
    BlockRoller* b = MakeBlock("Cube", {0, 0.5f, 0}, RotateDir::Up);
    ASSERT_EQ(b->refVertices.size(), 12u);
    std::set<std::array<float, 3>> seen;
    int onGround = 0;
    for (auto& r : b->refVertices) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->gameObject()->name().rfind("Vertice ", 0), 0u) << r->gameObject()->name();
        EXPECT_EQ(r->parent(), b->transform());
        Vector3 p = r->position();
        // insert returns false in second when an equal triple is already in the set, so a repeated
        // midpoint fails here.
        EXPECT_TRUE(seen.insert({p.x, p.y, p.z}).second) << "two points at one midpoint";
        onGround += std::fabs(p.y) < 0.01f;
        // A midpoint of an edge: one coordinate 0, the other two at +-0.5 around the centre.
        Vector3 l = p - Vector3(0, 0.5f, 0);
        // Counts the coordinates that lie on a face of the cube. The midpoint (0.5, 0, 0) becomes
        // (0.5, -0.5, 0) from the centre and gives 2; a corner would give 3 and the middle of a
        // face 1.
        int halves = (std::fabs(std::fabs(l.x) - 0.5f) < 1e-6f) + (std::fabs(std::fabs(l.y) - 0.5f) < 1e-6f) +
                     (std::fabs(std::fabs(l.z) - 0.5f) < 1e-6f);
        EXPECT_EQ(halves, 2);
    }
    // The cube stands on height 0, so its four bottom edges have midpoints there. The upright
    // edges have theirs at 0.5 and the top edges at 1.
    EXPECT_EQ(onGround, 4);
    // In authoring mode the points are made but the list is left alone.
    BlockRoller* e = MakeBlock("Editor", {5, 0.5f, 0}, RotateDir::Up);
    const size_t before = e->transform()->childCount();
    e->isEditorMode = true;
    // Emptied first, so that anything found in the list afterwards could only come from the call
    // below.
    e->refVertices.clear();
    e->DrawVertices();
    EXPECT_TRUE(e->refVertices.empty());
    EXPECT_EQ(before, 12);
}

// Each case starts from the same cell and checks one direction from end to end. For Up, the centre
// is (0, 0.5, 0.5) from the pivot; -90 degrees about +x turns that into (0, 0.5, -0.5), which puts
// the centre at (0, 0.5, -1).
TEST_F(BlockRollerTest, EachDirectionTurnsAboutItsEdgeAndLandsOneCellOver) {
    struct Case {
        RotateDir dir;
        // Position of the pivot edge in the result of GetFaceGroundVertices. The order of that
        // array matters: another order would make a block turn about the wrong edge.
        int groundIndex;  // min-z, min-x, max-z, max-x
        Vector3 pivot, landing, axis;
        // Multiplies the 90 degrees, so the axis and the sign together decide which way the block
        // falls. Changing just one of them reverses the roll.
        int sign;
        RotateDir flipped;
    };
    const Case cases[] = {
        {RotateDir::Up, 0, {0, 0, -0.5f}, {0, 0.5f, -1}, {1, 0, 0}, -1, RotateDir::Down},
        {RotateDir::Right, 1, {-0.5f, 0, 0}, {-1, 0.5f, 0}, {0, 0, 1}, 1, RotateDir::Left},
        {RotateDir::Down, 2, {0, 0, 0.5f}, {0, 0.5f, 1}, {-1, 0, 0}, -1, RotateDir::Up},
        {RotateDir::Left, 3, {0.5f, 0, 0}, {1, 0.5f, 0}, {0, 0, -1}, 1, RotateDir::Right},
    };
    BlockManager* mgr = MakeManager();
    for (const Case& c : cases) {
        SCOPED_TRACE((int)c.dir);
        BlockRoller* b = MakeBlock("Block", {0, 0.5f, 0}, c.dir);
        StepFrames(1);
        auto ground = b->GetFaceGroundVertices();
        ExpectNear(ground[(size_t)c.groundIndex], c.pivot);
        ExpectNear(BlockRoller::axis[(size_t)c.dir], c.axis, 0);
        EXPECT_EQ(BlockRoller::sign[(size_t)c.dir], c.sign);
        EXPECT_EQ(BlockRoller::FlipAxis(c.dir), c.flipped);
        // The shadow shows the landing place before the roll.
        ExpectNear(b->ShadowBounds().center, c.landing);
        ExpectNear(b->NextStepShadow()->position(), c.landing);
        EXPECT_EQ(b->NextStepShadow()->parent(), mgr->transform());

        b->Rotate();
        EXPECT_TRUE(b->IsRotating());
        // During the roll the block hangs under the manager's temporary parent, which stands on
        // the pivot edge, so turning that parent swings the block about the edge and not about its
        // own centre.
        EXPECT_EQ(b->transform()->parent(), mgr->temporaryParent->transform());
        ExpectNear(mgr->temporaryParent->transform()->position(), c.pivot);
        StepSeconds(0.45);
        EXPECT_TRUE(b->IsRotating()) << "a roll takes rotation_duration";
        SettleBlock(b);
        EXPECT_FALSE(b->IsRotating());
        EXPECT_EQ(b->transform()->parent(), nullptr) << "back under its own parent";
        ExpectNear(b->transform()->position(), c.landing);
        EXPECT_TRUE(b->transform()->rotation() == Quaternion::AngleAxis(c.sign * 90.0f, c.axis));
        EXPECT_EQ(b->currentRotateCount, 1);
        ASSERT_EQ(mgr->rotatedBlockRollers.size(), 1u);
        EXPECT_EQ(mgr->rotatedBlockRollers.back().get(), b);
        // The next roll's shadow is one more cell along.
        ExpectNear(b->ShadowBounds().center, c.landing + (c.landing - Vector3(0, 0.5f, 0)));
        // The history would otherwise keep an entry for a block that is about to be destroyed, and
        // the size check in the next case would find 2 instead of 1.
        mgr->rotatedBlockRollers.clear();
        // Removed at once, because the next case puts its block in the same starting cell before
        // another frame runs.
        DestroyImmediate(b->gameObject());
    }
    EXPECT_TRUE(Logged("OnComplete!"));
    EXPECT_TRUE(Logged("---------------1"));
}

// Builds the block by hand instead of with MakeBlock, so that no Rigidbody is added here and the
// one found later must come from the roller itself.
TEST_F(BlockRollerTest, ABlockWithoutARigidBodyGetsAStillOne) {
    MakeManager();
    auto* go = GameObject::Create("Bare");
    go->transform()->set_position({0, 0.5f, 0});
    go->set_tag("RollerBlock");
    go->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Cube);
    go->AddComponent<MeshRenderer>();
    go->AddComponent<BoxCollider>();
    auto* b = go->AddComponent<BlockRoller>();
    // A roll needs the edge points to find its pivot, so they are made by hand here as well.
    b->DrawVertices();
    StepFrames(1);
    auto* rb = go->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    // A kinematic body without gravity is not moved by forces or collisions, so the block changes
    // place only when it is rolled.
    EXPECT_TRUE(rb->isKinematic());
    EXPECT_FALSE(rb->useGravity());
    b->Rotate();
    SettleBlock(b);
    // No direction was set on this block, and it lands one cell towards -z, which is where Up
    // leads.
    ExpectNear(b->transform()->position(), {0, 0.5f, -1});
}

// The casts give values outside the four directions, which have no opposite and must come back
// unchanged.
TEST_F(BlockRollerTest, FlipAxisLeavesOtherValuesAlone) {
    EXPECT_EQ(BlockRoller::FlipAxis((RotateDir)7), (RotateDir)7);
    EXPECT_EQ(BlockRoller::FlipAxis((RotateDir)-1), (RotateDir)-1);
}

TEST_F(BlockRollerTest, OverlapMeasureMultipliesTheNonZeroOverlaps) {
    const Bounds unit({0, 0.5f, 0}, {1, 1, 1});
    struct Case {
        const char* what;
        Bounds other;
        float expected;
    } cases[] = {
        {"apart on x", Bounds({2, 0.5f, 0}, {1, 1, 1}), 0},
        {"apart on z only", Bounds({0, 0.5f, 1.5f}, {1, 1, 1}), 0},
        {"face to face", Bounds({1, 0.5f, 0}, {1, 1, 1}), 0},
        {"edge to edge", Bounds({1, 0.5f, 1}, {1, 1, 1}), 0},
        {"the very same place (a product of exactly 1)", unit, 0},
        {"half a cell over", Bounds({0.5f, 0.5f, 0}, {1, 1, 1}), 0.5f},
        {"half over on two axes", Bounds({0.5f, 0.5f, 0.5f}, {1, 1, 1}), 0.25f},
        {"a taller box over the same cell (again exactly 1)", Bounds({0, 1, 0}, {1, 2, 1}), 0},
        {"a box two cells long over it", Bounds({0, 0.5f, 0}, {2, 1, 1}), 1.5f},
    };
    for (auto& c : cases) EXPECT_NEAR(BlockRoller::CheckBoundsIntersectValue(unit, c.other), c.expected, 1e-6f) << c.what;
    // A rounding error's worth of overlap stays under the blocking threshold.
    const float tiny = BlockRoller::CheckBoundsIntersectValue(unit, Bounds({0.9999999f, 0.5f, 0}, {1, 1, 1}));
    // The boxes share about 0.0000001 on x and 1 on the other axes. That x overlap is not zero, so
    // it stays in the product and the result is tiny instead of exactly 1.
    EXPECT_LT(tiny, 0.0001f);
}

TEST_F(BlockRollerTest, RollTowardsATakenPlaceWindsBackAndFlashesTheOtherBlock) {
    // Right beside it, the other block is touched at once; with a smaller collider only once the
    // roll is under way, and the roll plays backwards from there.
    for (float colliderSize : {1.0f, 0.8f}) {
        SCOPED_TRACE(colliderSize);
        BlockManager* mgr = MakeManager();
        BlockRoller* a = MakeBlock("A", {0, 0.5f, 0}, RotateDir::Left);
        BlockRoller* b = MakeBlock("B", {1, 0.5f, 0}, RotateDir::Up);
        // At 0.8 the collider's near face stands at x = 0.6, a gap of 0.1 from A's face at 0.5, so
        // A has to turn a little before they touch. At 1.0 both faces are at 0.5 from the start.
        b->GetComponent<BoxCollider>()->set_size({colliderSize, colliderSize, colliderSize});
        auto* flash = b->GetComponent<Tools::MaterialAnimation>();
        int hits = 0, finished = 0;
        bool flashing = false;
        // The flash is read inside the callback because it may be over by the time A has settled.
        a->OnHitWhenRotating.Add([&] {
            ++hits;
            flashing = flash->curSeq.IsActive();
        });
        a->OnRotateFinshed.Add([&] { ++finished; });
        StepFrames(1);
        const Vector3 startPos = a->transform()->position();
        const Quaternion startRot = a->transform()->rotation();
        const double began = world->time();
        a->Rotate();
        SettleBlock(a);
        EXPECT_FALSE(a->IsRotating());
        if (colliderSize < 1.0f) {
            EXPECT_GT(world->time() - began, 0.1) << "it rolled a while, then back";
        }
        // Compared without a tolerance: the start pose has to be restored exactly, or repeated
        // blocked rolls would let the block drift off its cell.
        EXPECT_EQ(a->transform()->position().x, startPos.x) << "back exactly where it started";
        EXPECT_EQ(a->transform()->position().y, startPos.y);
        EXPECT_EQ(a->transform()->position().z, startPos.z);
        EXPECT_TRUE(a->transform()->rotation() == startRot);
        EXPECT_EQ(a->transform()->parent(), nullptr);
        EXPECT_EQ(a->currentRotateCount, 0);
        // A blocked roll must not enter the history, or an undo would take back a roll that never
        // happened.
        EXPECT_TRUE(mgr->rotatedBlockRollers.empty());
        EXPECT_TRUE(mgr->doneList.empty());
        // One blocked roll reports one hit, even though the blocks may stay in contact for several
        // frames.
        EXPECT_EQ(hits, 1);
        EXPECT_TRUE(flashing) << "the other block flashes";
        EXPECT_EQ(finished, 0);
        EXPECT_TRUE(Logged("------B Blocked"));
        EXPECT_TRUE(Logged("OnRewind!"));
        EXPECT_TRUE(Logged("---Hit B ==> iValue ==>"));
        ExpectNear(b->transform()->position(), {1, 0.5f, 0}, 0);
        // The block rolls again once the way is free.
        b->transform()->set_position({5, 0.5f, 5});
        StepFrames(1);
        a->Rotate();
        SettleBlock(a);
        EXPECT_EQ(a->currentRotateCount, 1);
        ExpectNear(a->transform()->position(), {1, 0.5f, 0});
        DestroyImmediate(a->gameObject());
        DestroyImmediate(b->gameObject());
        DestroyImmediate(mgr->gameObject());
        // Without this the second pass could find the messages of the first and succeed on them.
        log->lines.clear();
    }
}

TEST_F(BlockRollerTest, ANeighbourBesideThePathIsPassedAndIgnoredForTheRestOfTheRoll) {
    MakeManager();
    BlockRoller* a = MakeBlock("A", {0, 0.5f, 0}, RotateDir::Left);
    MakeBlock("Side", {0, 0.5f, 1}, RotateDir::Up);      // face to face beside the start
    MakeBlock("Ahead", {1, 0.5f, 1}, RotateDir::Up);     // face to face beside the landing place
    StepFrames(1);
    a->Rotate();
    SettleBlock(a);
    EXPECT_EQ(a->currentRotateCount, 1);
    ExpectNear(a->transform()->position(), {1, 0.5f, 0});
    EXPECT_FALSE(Logged("Blocked"));
    // At most once: a neighbour may never be reported, but one that has been passed must not be
    // reported again in the same roll.
    EXPECT_LE(LoggedCount("------Side Passed"), 1u);
    EXPECT_LE(LoggedCount("------Ahead Passed"), 1u);
}

TEST_F(BlockRollerTest, CountsAgainstTheTargetAndUndo) {
    BlockManager* mgr = MakeManager();
    BlockRoller* b = MakeBlock("B", {0, 0.5f, 0}, RotateDir::Down, 2);
    b->isRotateRightPosition = true;  // the level's value stands until the block rolls
    StepFrames(1);
    EXPECT_EQ(b->currentRotateCount, 0);
    std::vector<bool> right;
    for (int i = 0; i < 3; ++i) {
        b->Rotate();
        SettleBlock(b);
        right.push_back(b->isRotateRightPosition);
    }
    // The counts are 1, 2 and 3 against a target of 2. Only an equal count is right, so rolling
    // too far makes the flag false again. The first false also shows that the value set by hand is
    // replaced.
    EXPECT_EQ(right, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(b->currentRotateCount, 3);
    EXPECT_EQ(mgr->rotatedBlockRollers.size(), 3u);
    // An undo rolls back the other way, about the opposite edge, and takes one second.
    b->BackToLastRotate();
    EXPECT_EQ(b->dir, RotateDir::Up) << "faces the other way while it rolls back";
    // The shadow is hidden by its layer during the undo, and goes back to the default layer once
    // the block has landed.
    EXPECT_EQ(b->NextStepShadow()->gameObject()->layer(), LayerMask::NameToLayer("Invisible"));
    StepSeconds(0.9);
    EXPECT_TRUE(b->IsRotating());
    SettleBlock(b);
    EXPECT_EQ(b->dir, RotateDir::Down);
    EXPECT_EQ(b->currentRotateCount, 2);
    EXPECT_TRUE(b->isRotateRightPosition);
    ExpectNear(b->transform()->position(), {0, 0.5f, 2});
    EXPECT_EQ(b->NextStepShadow()->gameObject()->layer(), LayerMask::NameToLayer("Default"));
    ExpectNear(b->ShadowBounds().center, {0, 0.5f, 3});
    StepSeconds(0.5);
    EXPECT_NEAR(b->NextStepShadow()->GetComponent<MeshRenderer>()->sharedMaterial()->color.a, 0.34901962f, 1e-5f);
    EXPECT_NEAR(mgr->shadowMat->color.a, 0.34901962f, 1e-6f) << "the shared material is left alone";
    EXPECT_TRUE(Logged("---------------Back3"));

    // An undo of a block that has not rolled keeps its count at 0.
    BlockRoller* fresh = MakeBlock("Fresh", {5, 0.5f, 0}, RotateDir::Down, 0);
    StepFrames(1);
    fresh->BackToLastRotate();
    SettleBlock(fresh);
    // The block still moves one cell back, but its count stops at 0 instead of going to -1. With a
    // target of 0 that makes it right.
    EXPECT_EQ(fresh->currentRotateCount, 0);
    EXPECT_TRUE(fresh->isRotateRightPosition);
    ExpectNear(fresh->transform()->position(), {5, 0.5f, -1});
}

TEST_F(BlockRollerTest, ABlockThatCannotFindItsEdgesStaysStandingAndInputReopens) {
    MakeManager();
    BlockRoller* b = MakeBlock("Lost", {0, 0.5f, 0}, RotateDir::Up);
    StepFrames(1);
    b->refVertices.resize(3);  // three ground points at most
    b->Rotate();
    EXPECT_FALSE(b->IsRotating());
    // Long enough for a roll started late to show up as a change of position.
    StepSeconds(1);
    ExpectNear(b->transform()->position(), {0, 0.5f, 0}, 0);
    EXPECT_TRUE(LoggedAt(LogType::Warning, "Lost cannot find the four edges"));
    // Lifted off the ground: no point is at height 0.
    BlockRoller* c = MakeBlock("Floating", {3, 2, 0}, RotateDir::Up);
    StepFrames(1);
    // The cube's centre is at height 2, so its lowest midpoints are at 1.5 and no pivot edge can
    // be found.
    c->Rotate();
    EXPECT_FALSE(c->IsRotating());
}

TEST_F(BlockRollerTest, ShadowIsMadeHiddenWhenAskedAndGoesWithItsBlock) {
    BlockManager* mgr = MakeManager();
    BlockRoller* b = MakeBlock("B", {0, 0.5f, 0}, RotateDir::Up);
    // Set before the first frame, so the shadow is already hidden when it is first looked at. It
    // must exist all the same, for SetShadowActive to have something to show.
    b->isShowShadow = false;
    StepFrames(1);
    Transform* s = b->NextStepShadow();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->gameObject()->name(), "B_shadow");
    EXPECT_FALSE(s->gameObject()->activeSelf());
    b->SetShadowActive(true);
    EXPECT_TRUE(s->gameObject()->activeSelf());
    EXPECT_EQ(s->GetComponent<MeshFilter>()->mesh, b->GetComponent<MeshFilter>()->mesh);
    EXPECT_EQ(s->GetComponent<MeshRenderer>()->sharedMaterial(), mgr->shadowMat);
    // The reference turns false when its transform is destroyed, whereas the plain pointer would
    // be left dangling.
    Ref<Transform> shadow(s);
    // The shadow is a child of the manager and not of the block, so the hierarchy alone would not
    // remove it. Destroy takes effect later, hence the frames before the check.
    Destroy(b->gameObject());
    StepFrames(2);
    EXPECT_FALSE(shadow) << "the shadow under the manager goes with its block";
}

}  // namespace
