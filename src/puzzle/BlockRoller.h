// One block of the block-roll puzzle: it tips over one edge of its bottom face, always the same way.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderer.h"
#include "platform/tween/Tween.h"

namespace Scripts::TamskGameKit::TPhysics {

enum class RotateDir { Up = 0, Right = 1, Down = 2, Left = 3 };

using BlockRollerDelegate = engine::Event<void()>;

class BlockRoller : public engine::Component {
public:
    bool isEditorMode = false;
    bool isShowShadow = true;
    float rotation_duration = 0.5f;
    RotateDir dir = RotateDir::Up;
    std::vector<engine::Ref<engine::Transform>> refVertices;
    BlockRollerDelegate OnHitWhenRotating;
    BlockRollerDelegate OnHitWhenStay;
    BlockRollerDelegate OnRotateFinshed;
    int targetRotateCount = 0;
    int currentRotateCount = 0;
    bool isRotateRightPosition = false;

    void Start() override;
    void OnDestroy() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    void Rotate();
    void BackToLastRotate();
    void SetShadowActive(bool value);
    // The bottom-edge midpoints in the order min-z, min-x, max-z, max-x.
    std::array<engine::Vector3, 4> GetFaceGroundVertices();
    void CalculateNextRotate();
    engine::Transform* CreateShadow();
    engine::Transform* TemporaryParent();
    engine::Transform* NextStepShadow();
    void DrawVertices();
    static bool Vector3MatchLine(const engine::Vector3& pos1, const engine::Vector3& pos2);
    engine::GameObject* CreateMiddelPointInstance(const engine::Vector3& p1, const engine::Vector3& p2, int index);

    static float CheckBoundsIntersectValue(const engine::Bounds& bd1, const engine::Bounds& bd2);
    static RotateDir FlipAxis(RotateDir d);

    // Read by tools and tests: whether a roll (forward, winding back or undo) is under way, and the
    // box the next forward roll would fill.
    bool IsRotating() const { return isRotate; }
    const engine::Bounds& ShadowBounds() const { return shadow_bounds; }

    static constexpr std::array<engine::Vector3, 4> axis = {engine::Vector3(1, 0, 0), engine::Vector3(0, 0, 1),
                                                            engine::Vector3(-1, 0, 0), engine::Vector3(0, 0, -1)};
    static constexpr std::array<int, 4> sign = {-1, 1, -1, 1};

    // The slowest roll (seconds) and the most rolls a block's target may ask for.
    static constexpr float kMaxRotationDuration = 10.0f;

    static constexpr int kMaxRotateCount = 64;

    // Whether a footprint sits on whole cells of the board (PuzzleSolver::kCell).
    static bool OnGrid(const engine::Bounds& box);
    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<BlockRoller>& t);

private:
    void Init();
    void StartRotate();
    void DoneRotate() { DoneRotate(false); }
    void DoneRotate(bool isRewind);
    // The ground-point search; false when the block cannot find exactly one edge on each side.
    bool FindGroundPoints(std::array<engine::Vector3, 4>& out);
    // A roll that cannot start: input opens again (an undo also gets its buttons and history back).
    void RefuseRoll(bool isUndo, const char* why);
    // The common start of a roll and of its undo: the block hangs on the pivot at the edge it turns
    // over; the returned tween turns it (none when the roll was refused or one already runs).
    engine::Tween StartRoll(bool isUndo, float duration);
    // After an undo, ended or stopped: the block's own direction and its landing shadow again.
    void FaceOwnWayAgain();
    void Stopped(engine::GameObject* other);
    void SetShadowAlpha(float alpha, float duration);

    engine::Ref<engine::MeshFilter> meshFilter;
    engine::Ref<engine::MeshRenderer> meshRenderer;
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::MeshRenderer> shadow_meshRenderer;
    engine::Ref<engine::Transform> recordRoot;
    engine::Bounds bounds;
    engine::Bounds shadow_bounds;
    engine::Ref<engine::Transform> tempParent;
    engine::Ref<engine::Transform> shadows;
    engine::Vector3 nextPos;
    engine::Vector3 currentPos;
    engine::Quaternion currentRotate;
    bool isInit = false;
    bool isRotate = false;
    bool isUndoRoll_ = false;  // the running roll is an undo
    std::map<std::array<float, 3>, bool> m_Vertices;
    engine::Tween currentTween;
    std::map<int, bool> ignoreDict;  // by instance id of the touched block
    std::array<engine::Vector3, 4> result{};
    std::array<engine::Ref<engine::Transform>, 4> record{};
    engine::Tween shadowFade_;
};

}  // namespace Scripts::TamskGameKit::TPhysics
