/*
 * Rolls a block over one edge of its bottom face by turning a shared pivot 90 degrees under a
 * tween, and plays the roll backwards when another block occupies the landing place. StartRoll
 * picks the edge that matches dir, hangs the block from the manager's pivot and returns the tween,
 * to which Rotate and BackToLastRotate add their own endings. A second object, the shadow, stands
 * where the next roll would land, and its bounds are what contacts are judged against. DoneRotate
 * puts the block back under its own parent. The manager shuts input before a roll, so the ending
 * here has to open it again.
 */
#include "puzzle/BlockRoller.h"
#include "platform/render/Renderer.h"
#include "platform/physics/Physics.h"
#include "platform/data/DataCheck.h"

#include <cmath>

#include "effects/MaterialAnimation.h"
#include "platform/core/Debug.h"
#include "puzzle/BlockManager.h"
#include "puzzle/ClickCheckPanel.h"
#include "puzzle/PuzzleSolver.h"
#include "platform/audio/AudioSystem.h"

using namespace engine;
using Scripts::TamskGameKit::Manager::BlockManager;
using Scripts::TamskGameKit::UI::Panel::ClickCheckPanel;

namespace Scripts::TamskGameKit::TPhysics {

namespace {
// Reference points whose height is less than this far from zero count as ground points. CheckData
// tests with the same 0.01, written out there, so the two have to change together.
constexpr float kGroundHeight = 0.01f;
constexpr double kSideMargin = 0.01;
constexpr float kUndoDuration = 1.0f;
constexpr float kShadowAlpha = 0.34901962f;  // 89/255
constexpr float kShadowFadeIn = 0.3f;

// A missing transform or an unknown layer name, for which the lookup gives a negative number,
// leaves the layer as it was.
void SetLayer(Transform* t, const char* layer) {
    const int l = LayerMask::NameToLayer(layer);
    if (t && l >= 0) t->gameObject()->set_layer(l);
}

// The manager clears isCanHitRay before it asks for a roll or an undo. Each path that ends or
// refuses one has to come through here, or the puzzle takes no more taps.
void OpenInput() {
    if (ClickCheckPanel* p = ClickCheckPanel::Instance()) p->isCanHitRay = true;
}

// The real undo button back in place of the stand-in shown while a roll runs.
void GiveUndoButtonBack() {
    if (ClickCheckPanel* p = ClickCheckPanel::Instance()) {
        p->SetUndoButtonEnableValueFake(false);
        p->SetUndoButtonEnableValue(true);
    }
}
}  // namespace

// Called from several entry points besides Start, so a block asked for its shadow or its ground
// points before Start still has its components. Repeated calls return at once.
void BlockRoller::Init() {
    if (isInit) return;
    isInit = true;
    meshFilter = GetComponent<MeshFilter>();
    meshRenderer = GetComponent<MeshRenderer>();
    rb = GetComponent<Rigidbody>();
    if (!rb) {
        // The block needs a body of its own for its contacts; one that nothing but the roll moves.
        Rigidbody* body = gameObject()->AddComponent<Rigidbody>();
        body->set_useGravity(false);
        body->set_constraints(RigidbodyConstraints::FreezeAll);
        rb = body;
    }
    rb->set_isKinematic(true);
    if (MeshRenderer* r = meshRenderer.get()) bounds = r->bounds();
    // Read once, while the block still hangs in its own place. Read during a roll it would be the
    // pivot, and DoneRotate would then leave the block hanging there.
    recordRoot = transform()->parent();
}

void BlockRoller::Start() {
    Init();
    CalculateNextRotate();
    // The count starts from zero here, whatever value the field was loaded with.
    currentRotateCount = 0;
}

void BlockRoller::OnDestroy() {
    currentTween.Kill();
    shadowFade_.Kill();
    // The shadow lives under the manager, outside the level: it goes with its block.
    if (Transform* s = shadows.get()) Destroy(s->gameObject());
}

// The pivot is shared by the blocks, so pending finishes run before it is handed out. A block
// still hanging from it would be dragged along when StartRoll moves the pivot to a new edge.
Transform* BlockRoller::TemporaryParent() {
    BlockManager* mgr = BlockManager::Instance();
    if (!tempParent && mgr && mgr->temporaryParent) tempParent = mgr->temporaryParent->transform();
    if (mgr) mgr->ReleaseTemporaryRoot();
    return tempParent.get();
}

// Makes the shadow on first need, and it takes its visibility from isShowShadow. SetShadowActive
// therefore stores the flag before it calls this.
Transform* BlockRoller::NextStepShadow() {
    if (!shadows) {
        shadows = CreateShadow();
        if (Transform* s = shadows.get()) s->gameObject()->SetActive(isShowShadow);
    }
    return shadows.get();
}

Transform* BlockRoller::CreateShadow() {
    Init();
    GameObject* go = GameObject::Create(gameObject()->name() + "_shadow");
    Transform* t = go->transform();
    t->set_position(transform()->position());
    BlockManager* mgr = BlockManager::Instance();
    if (mgr) t->SetParent(mgr->transform(), true);
    auto* filter = go->AddComponent<MeshFilter>();
    if (MeshFilter* own = meshFilter.get()) filter->mesh = own->mesh;
    auto* renderer = go->AddComponent<MeshRenderer>();
    if (mgr && mgr->shadowMat) renderer->set_sharedMaterial(mgr->shadowMat);
    shadow_meshRenderer = renderer;
    shadow_bounds = renderer->bounds();
    return t;
}

void BlockRoller::SetShadowActive(bool value) {
    isShowShadow = value;
    if (Transform* s = NextStepShadow()) s->gameObject()->SetActive(value);
}

// Needs exactly four reference points at ground height and sorts them by side: lowest z, lowest x,
// highest z, highest x. That order is what (int)dir indexes. For a footprint of x 0 to 1 and z 0
// to 2 with points at the edge middles, the centre is (0.5, 1) and the result runs (0.5, 0), (0,
// 1), (0.5, 2), (1, 1) in x and z. On failure out is left untouched.
bool BlockRoller::FindGroundPoints(std::array<Vector3, 4>& out) {
    Init();
    result = {};
    record = {};
    size_t found = 0;
    for (auto& ref : refVertices) {
        Transform* p = ref.get();
        if (!p || std::fabs(p->position().y) >= kGroundHeight) continue;
        if (found == 4) return false;  // more than four points at ground height
        result[found] = p->position();
        record[found] = p;
        ++found;
    }
    if (found != 4) return false;
    Vector3 centre;
    for (const Vector3& v : result) centre = centre + v;
    centre = centre * 0.25f;

    Transform *minZ = nullptr, *minX = nullptr, *maxZ = nullptr, *maxX = nullptr;
    for (auto& ref : record) {
        Transform* p = ref.get();
        const Vector3 v = p->position();
        const double dx = (double)v.x - centre.x, dz = (double)v.z - centre.z;
        // A point within the margin of the centre on one axis stands for neither side of that
        // axis. Four points that share one z thus leave minZ empty and the search fails, instead
        // of giving an edge that is not there.
        if (dz < -kSideMargin && (!minZ || v.z < minZ->position().z)) minZ = p;
        if (dx < -kSideMargin && (!minX || v.x < minX->position().x)) minX = p;
        if (dz > kSideMargin && (!maxZ || v.z > maxZ->position().z)) maxZ = p;
        if (dx > kSideMargin && (!maxX || v.x > maxX->position().x)) maxX = p;
    }
    if (!minZ || !minX || !maxZ || !maxX) return false;
    result = {minZ->position(), minX->position(), maxZ->position(), maxX->position()};
    out = result;
    return true;
}

// Failure is not reported: the caller gets default vectors. Code that has to tell the difference
// calls FindGroundPoints.
std::array<Vector3, 4> BlockRoller::GetFaceGroundVertices() {
    std::array<Vector3, 4> out{};
    FindGroundPoints(out);
    return out;
}

// Puts the shadow on the landing place of the next roll. It has to run again after each change of
// pose or dir, because OnCollisionEnter trusts shadow_bounds. When the ground points cannot be
// found the shadow stays where it was.
void BlockRoller::CalculateNextRotate() {
    std::array<Vector3, 4> ground;
    if (!FindGroundPoints(ground)) return;
    const int d = (int)dir;
    nextPos = ground[(size_t)d];
    Transform* s = NextStepShadow();
    if (!s) return;
    s->SetPositionAndRotation(transform()->position(), transform()->rotation());
    // Edge, axis and sign are picked the same way as for the pivot in StartRoll, so the shadow and
    // the finished roll end in the same place.
    s->RotateAround(nextPos, axis[(size_t)d], (float)sign[(size_t)d] * 90.0f);
    if (MeshRenderer* r = shadow_meshRenderer.get()) shadow_bounds = r->bounds();
}

// The pose is stored before the pivot turns, since DoneRotate(true) returns the block to exactly
// this pose after a blocked roll.
void BlockRoller::StartRotate() {
    isRotate = true;
    if (Rigidbody* body = rb.get()) body->set_isKinematic(false);
    currentPos = transform()->position();
    currentRotate = transform()->rotation();
}

void BlockRoller::RefuseRoll(bool isUndo, const char* why) {
    Debug::LogWarning(std::string("BlockRoller: ") + gameObject()->name() + " " + why + "; it stays standing");
    if (isUndo) {
        // The manager took the roll off the history already: it goes back on, and the real undo
        // button comes back.
        if (BlockManager* mgr = BlockManager::Instance()) mgr->rotatedBlockRollers.emplace_back(this);
        GiveUndoButtonBack();
    }
    OpenInput();
}

// Returns an empty tween when no roll starts, which the callers test before adding an ending. Both
// refusals come before StartRotate, so a refused block is not marked as rolling and is not hung
// from the pivot.
Tween BlockRoller::StartRoll(bool isUndo, float duration) {
    // No OpenInput here: a roll is still under way, and its own ending opens the input.
    if (isRotate) return {};
    std::array<Vector3, 4> ground;
    if (!FindGroundPoints(ground)) {
        RefuseRoll(isUndo, "cannot find the four edges of its bottom face");
        return {};
    }
    Transform* pivot = TemporaryParent();
    if (!pivot) {
        RefuseRoll(isUndo, "has no pivot (no block manager with a temporaryParent)");
        return {};
    }
    StartRotate();
    isUndoRoll_ = isUndo;
    if (isUndo) {
        // Back the way it came: the landing shadow hides until the block faces its own way again.
        dir = FlipAxis(dir);
        SetLayer(NextStepShadow(), "Invisible");
        SetShadowAlpha(0.0f, 0.0f);
        // Though hidden, the shadow moves to the place the undo will land on, so contacts on the
        // way back are measured against that place and not the forward one.
        CalculateNextRotate();
    }
    const int d = (int)dir;
    // The pivot is placed before the block is hung from it. The other way round, this move would
    // carry the block along. Starting from identity lets the end rotation be a plain quarter turn.
    pivot->SetPositionAndRotation(ground[(size_t)d], Quaternion::identity());
    transform()->SetParent(pivot, true);
    const Quaternion end = Quaternion::AngleAxis((float)sign[(size_t)d] * 90.0f, axis[(size_t)d]);
    // InCirc starts slowly and speeds up towards the landing: halfway through the duration the
    // pivot has turned only about 12 of its 90 degrees.
    return TweenRotateQuaternion(pivot, end, duration).SetEase(Ease::InCirc);
}

// The second flip cancels the one in StartRoll, so it has to run exactly once per undo, landed or
// blocked. The shadow is worked out again because DoneRotate placed it for the flipped direction.
void BlockRoller::FaceOwnWayAgain() {
    dir = FlipAxis(dir);
    SetLayer(NextStepShadow(), "Default");
    SetShadowAlpha(kShadowAlpha, kShadowFadeIn);
    CalculateNextRotate();
}

void BlockRoller::Rotate() {
    Tween roll = StartRoll(false, rotation_duration);
    if (!roll) return;
    Audio::Raise("puzzle_roll");
    // The ending holds a Ref and looks the block up again, as the block may be destroyed before
    // the tween ends.
    Ref<BlockRoller> self(this);
    currentTween = roll.OnComplete([self] {
        BlockRoller* b = self.get();
        if (!b) return;
        Debug::Log("OnComplete!");
        b->DoneRotate();
        if (BlockManager* mgr = BlockManager::Instance()) {
            mgr->rotatedBlockRollers.emplace_back(b);
            Debug::Log("---------------" + std::to_string(mgr->rotatedBlockRollers.size()));
        }
        ++b->currentRotateCount;
        // The count has to match exactly, so rolling too far is wrong again. With a target of 2,
        // the first roll gives 1 and false, the second 2 and true, the third 3 and false.
        b->isRotateRightPosition = b->currentRotateCount == b->targetRotateCount;
        // Input opens before the event is raised. The manager's win check listens to that event
        // and shuts input again on a win, which a later OpenInput would cancel.
        OpenInput();
        b->OnRotateFinshed.Invoke();
    });
}

void BlockRoller::SetShadowAlpha(float alpha, float duration) {
    MeshRenderer* r = shadow_meshRenderer.get();
    if (!r) return;
    // An older fade is stopped first, or two tweens would write the same alpha.
    shadowFade_.Kill();
    // The renderer's own copy: the shared shadow material stays as it is for the other blocks.
    std::weak_ptr<Material> weak = r->material();
    if (duration <= 0.0f) {
        if (auto m = weak.lock()) m->color.a = alpha;
        return;
    }
    const float from = weak.lock() ? weak.lock()->color.a : alpha;
    // The fade holds the material weakly, so it neither keeps it alive nor writes to it once it is
    // gone.
    shadowFade_ = Tweens::Float(from, alpha, duration, [weak](float a) {
                      if (auto m = weak.lock()) m->color.a = a;
                  }).SetTarget(r);
}

// Rolls the block back over the opposite edge, in a fixed time instead of rotation_duration. The
// manager has already taken the entry off the history, so a landed undo adds nothing to it.
void BlockRoller::BackToLastRotate() {
    Tween roll = StartRoll(true, kUndoDuration);
    if (!roll) return;
    Ref<BlockRoller> self(this);
    currentTween = roll.OnComplete([self] {
        BlockRoller* b = self.get();
        if (!b) return;
        Debug::Log("OnComplete!");
        b->DoneRotate();
        if (b->currentRotateCount > 0) --b->currentRotateCount;
        // An undo can also bring a block right: with a target of 2, going back from 3 rolls to 2
        // sets the flag, so the win check runs after undos too.
        b->isRotateRightPosition = b->currentRotateCount == b->targetRotateCount;
        b->FaceOwnWayAgain();
        BlockManager* mgr = BlockManager::Instance();
        Debug::Log("---------------Back" + std::to_string(mgr ? mgr->rotatedBlockRollers.size() : 0));
        // The button and the input come back before the event, because a win raised by it switches
        // both off again.
        GiveUndoButtonBack();
        OpenInput();
        b->OnRotateFinshed.Invoke();
    });
}

// The common end of a landed roll, a rewound one and one cut short through the manager's doneList.
// With isRewind the stored pose is set first, and the change of parent then keeps it in the world.
void BlockRoller::DoneRotate(bool isRewind) {
    if (isRewind) transform()->SetPositionAndRotation(currentPos, currentRotate);
    isRotate = false;
    if (Rigidbody* body = rb.get()) body->set_isKinematic(true);
    transform()->SetParent(recordRoot.get(), true);
    CalculateNextRotate();
    // Blocks that were let pass were judged against this roll's landing place, so the next roll
    // has to test them afresh.
    ignoreDict.clear();
}

// The overlap on each axis is the sum of the half sizes less the distance of the centres, and a
// gap on one axis gives 0 at once. Axes that merely touch are left out of the product: overlaps of
// 0, 0.5 and 0.5 give 0.25.
float BlockRoller::CheckBoundsIntersectValue(const Bounds& bd1, const Bounds& bd2) {
    float o[3];
    for (int i = 0; i < 3; ++i) {
        const float d = std::fabs(bd1.center[i] - bd2.center[i]);
        const float s = std::fabs(bd1.extents[i] + bd2.extents[i]);
        if (d > s) return 0.0f;
        o[i] = s - d;
    }
    float v = o[0] == 0.0f ? 1.0f : o[0];
    if (o[1] != 0.0f) v *= o[1];
    if (o[2] != 0.0f) v *= o[2];
    return v == 1.0f ? 0.0f : v;
}

// Flipping twice gives the first direction back, which the undo relies on.
RotateDir BlockRoller::FlipAxis(RotateDir d) {
    switch (d) {
        case RotateDir::Up: return RotateDir::Down;
        case RotateDir::Right: return RotateDir::Left;
        case RotateDir::Down: return RotateDir::Up;
        case RotateDir::Left: return RotateDir::Right;
    }
    return d;
}

void BlockRoller::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject;
    if (!other || !other->CompareTag("RollerBlock")) return;
    // This block is standing and was run into. It raises its event and leaves the decision to the
    // block that rolls.
    if (!isRotate) {
        OnHitWhenStay.Invoke();
        Debug::Log("---------------rotatedBlockRollers" + other->name());
        return;
    }
    if (ignoreDict.count(other->GetInstanceID())) return;
    auto* otherRenderer = other->GetComponent<MeshRenderer>();
    if (!otherRenderer) return;
    const Bounds otherBounds = otherRenderer->bounds();
    // This number goes to the log alone. PuzzleSolver::Blocks below decides whether the roll is
    // stopped.
    const float v = CheckBoundsIntersectValue(otherBounds, shadow_bounds);
    Debug::Log("---Hit " + other->name() + " ==> iValue ==>" + std::to_string(v));
    if (!PuzzleSolver::Blocks(shadow_bounds, otherBounds)) {
        Debug::Log("------" + other->name() + " Passed");
        // A block that does not bar the landing place is remembered, so further contacts with it
        // in this roll skip the test.
        ignoreDict[other->GetInstanceID()] = true;
        return;
    }
    Stopped(other);
}

// Stops the roll and sends the block back to where it stood. The roll's normal ending is not
// reached, so the count stays as it was and a blocked forward roll does not enter the history.
void BlockRoller::Stopped(GameObject* other) {
    Debug::Log("------" + other->name() + " Blocked");
    if (auto* flash = other->GetComponent<Tools::MaterialAnimation>()) flash->PlayDefaultAnimation(false);
    Audio::Raise("roll_blocked");
    OnHitWhenRotating.Invoke();
    currentTween.Pause();
    Ref<BlockRoller> self(this);
    // If the pivot is asked for before the rewind ends, TemporaryParent runs this entry and the
    // block leaves the pivot in time.
    if (BlockManager* mgr = BlockManager::Instance()) mgr->doneList.emplace_back([self] {
            if (BlockRoller* b = self.get()) b->DoneRotate();
        });
    if (Rigidbody* body = rb.get()) body->set_isKinematic(true);
    auto rewound = [self] {
        BlockRoller* b = self.get();
        if (!b) return;
        Debug::Log("OnRewind!");
        // The rewind finishes the block itself, so the pending finish is dropped first and cannot
        // run a second time later.
        if (BlockManager* mgr = BlockManager::Instance()) mgr->doneList.clear();
        b->DoneRotate(true);
        b->currentTween.Kill();
        if (b->isUndoRoll_) {
            // An undo that could not land: the block faces its own way again and the roll it
            // tried to take back stays in the history.
            b->isUndoRoll_ = false;
            b->FaceOwnWayAgain();
            if (BlockManager* mgr = BlockManager::Instance()) mgr->rotatedBlockRollers.emplace_back(b);
            GiveUndoButtonBack();
        }
        OpenInput();
    };
    // Stopped before the tween has moved the block (a block right beside it, found in the first
    // physics step): there is nothing to play backwards, and a tween at its start would never
    // report that it got back there.
    if (currentTween.Elapsed() <= 0.0f) {
        rewound();
        return;
    }
    // With auto kill off, the tween lasts until the rewind ending kills it. That ending is
    // attached before playback turns round.
    currentTween.SetAutoKill(false);
    currentTween.OnRewind(rewound);
    currentTween.PlayBackwards();
}

// True when two of the three coordinates are exactly equal, that is for an edge along one axis.
// From (0, 0, 0) to (0, 0, 1) passes; the face diagonal to (1, 0, 1) shares only y and fails.
bool BlockRoller::Vector3MatchLine(const Vector3& a, const Vector3& b) {
    return (a.x == b.x && a.y == b.y) || (a.z == b.z && (a.x == b.x || a.y == b.y));
}

GameObject* BlockRoller::CreateMiddelPointInstance(const Vector3& p1, const Vector3& p2, int index) {
    const Vector3 m = (p1 + p2) * 0.5f;
    const std::array<float, 3> key = {m.x, m.y, m.z};
    // Neighbouring triangles share edges, so the same middle turns up more than once. Repeats give
    // null and make no object.
    if (m_Vertices.count(key)) return nullptr;
    GameObject* go = GameObject::Create("Vertice " + std::to_string(index));
    go->transform()->set_position(m + bounds.center);
    m_Vertices[key] = true;
    // As a child of the block the point turns with it, so after a roll other points stand at
    // ground height.
    go->transform()->SetParent(transform(), true);
    return go;
}

// Makes a reference point in the middle of each axis-aligned mesh edge. A plain cube of 12
// triangles gives 36 edge visits: the 12 on diagonals are refused, and the other 24 fall on 12
// middles, four of them around the bottom face.
void BlockRoller::DrawVertices() {
    Init();
    MeshFilter* filter = meshFilter.get();
    if (!filter || !filter->mesh) {
        Debug::LogWarning("BlockRoller: " + gameObject()->name() + " has no mesh to make reference points from");
        return;
    }
    const auto& v = filter->mesh->vertices();
    const auto& tri = filter->mesh->triangles();
    std::vector<Ref<Transform>> made;
    auto edge = [&](int i, int a, int b) {
        if (a < 0 || b < 0 || a >= (int)v.size() || b >= (int)v.size()) return;
        if (!Vector3MatchLine(v[(size_t)a], v[(size_t)b])) return;
        if (GameObject* go = CreateMiddelPointInstance(v[(size_t)a], v[(size_t)b], i)) made.emplace_back(go->transform());
    };
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
        const int a = tri[i], b = tri[i + 1], c = tri[i + 2];
        edge((int)i, a, b);
        edge((int)i, c, b);
        edge((int)i, a, c);
    }
    // In editor mode the points are still created, but the list that rolls read is left alone.
    if (!isEditorMode) refVertices = std::move(made);
}

void BlockRoller::Reflect(Type<BlockRoller>& t) {
    t.base<Component>()
        .field("isEditorMode", &BlockRoller::isEditorMode)
        .field("isShowShadow", &BlockRoller::isShowShadow)
        .field("rotation_duration", &BlockRoller::rotation_duration)
        .field("dir", &BlockRoller::dir)
        .field("refVertices", &BlockRoller::refVertices)
        .field("targetRotateCount", &BlockRoller::targetRotateCount)
        .field("currentRotateCount", &BlockRoller::currentRotateCount)
        .field("isRotateRightPosition", &BlockRoller::isRotateRightPosition)
        .method("DrawVertices", &BlockRoller::DrawVertices)
        .method("Rotate", &BlockRoller::Rotate)
        .method("BackToLastRotate", &BlockRoller::BackToLastRotate)
        .check(&BlockRoller::CheckData);
}
// Checks x and z, not height, with a tolerance of 0.02 of a cell. A border 1.5 cells out becomes
// 2.0 and passes; one at 1.0 becomes 1.5, half a cell from a whole number, and fails.
bool BlockRoller::OnGrid(const Bounds& box) {
    // A cell's borders lie half a cell off the tiles' centres, which stand on whole cells.
    auto border = [](float v) {
        const float cells = v / PuzzleSolver::kCell + 0.5f;
        return std::fabs(cells - std::round(cells)) < 0.02f;
    };
    return border(box.min().x) && border(box.max().x) && border(box.min().z) && border(box.max().z);
}

// Reports the first problem found and stops, so later checks can build on earlier ones: the bounds
// are read once the renderer is known to exist.
void BlockRoller::CheckData(DataReport& r) const {
    GameObject* go = gameObject();
    if (go->tag() != "RollerBlock") return r.OnObject("tag", "a block carries the tag \"RollerBlock\" (got \"" + go->tag() + "\"): what a roll's landing test finds");
    if (!AboveZeroUpTo(rotation_duration, kMaxRotationDuration))
        return r.Field("rotation_duration", AboveZeroUpToMessage(rotation_duration, kMaxRotationDuration, "BlockRoller::kMaxRotationDuration",
                                                                 "the seconds one roll takes"));
    if (!InRange(targetRotateCount, 0, kMaxRotateCount))
        return r.Field("targetRotateCount", InRangeMessage(targetRotateCount, 0, kMaxRotateCount, "BlockRoller::kMaxRotateCount",
                                                           "the rolls that bring the block onto its pad"));
    auto* rdr = go->GetComponent<MeshRenderer>();
    if (!rdr || !go->GetComponent<MeshFilter>())
        return r.OnObject("MeshRenderer", "a block needs a mesh filter and renderer: its shape and its shadow");
    if (const Bounds box = rdr->bounds(); !OnGrid(box))
        return r.OnObject("position", "the block stands off the puzzle's grid (its footprint runs from x " + DataNumber(box.min().x) + " to " +
                                          DataNumber(box.max().x) + ", z " + DataNumber(box.min().z) + " to " + DataNumber(box.max().z) +
                                          "): blocks roll from cell to cell of " + DataNumber(PuzzleSolver::kCell) + " m");
    if (!go->GetComponent<Rigidbody>()) return r.OnObject("Rigidbody", "a block needs a rigid body for its contacts");
    if (!HasCollider(go, false)) return r.OnObject("Collider", "a block needs a solid collider for its contacts");
    int ground = 0;
    for (size_t i = 0; i < refVertices.size(); ++i) {
        Transform* t = refVertices[i].get();
        if (!t) return r.Field("refVertices[" + std::to_string(i) + "]", "an empty entry: each entry is a corner of the block");
        if (std::fabs(t->position().y) < 0.01f) ++ground;
    }
    // Counts the ground points but does not test that they lie on four different sides, which
    // FindGroundPoints also demands.
    if (ground != 4)
        return r.Field("refVertices", "exactly four reference points stand at ground height (got " + std::to_string(ground) +
                                          "): the block cannot find the edges it rolls over");
}


}  // namespace Scripts::TamskGameKit::TPhysics
