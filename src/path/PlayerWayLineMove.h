// The path runner: moves its object (and the army under it) along the level's way line, one tween
// sequence per stretch, and hands over to the fights where a point asks for one.
#pragma once

#include "army/ModelParent.h"
#include "path/PlayerMoveControl.h"
#include "path/WayPoint.h"
#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/tween/Tween.h"

namespace Scripts::TamskGameKit::UI {
struct RunView;
}
namespace Scripts::TamskGameKit::UI::Panel {
class MainMenuPanel;
}

// Marks the reward chest at the end of the path.
class TreasureBox : public engine::Component {
public:
    engine::Ref<engine::Transform> box;
    static void Reflect(engine::Type<TreasureBox>& t);
};

class PlayerWayLineMove : public engine::Component {
public:
    static inline engine::InstanceSlot<PlayerWayLineMove> _instance;
    static PlayerWayLineMove* Instance() { return _instance; }

    engine::Ref<WayPoint> currentWayPoint;
    float moveSpeed = 5;
    float jumpTime = 0.8f;
    float rotateSpeed = 90;
    engine::Ref<WayLineControl> currentWayLine;
    engine::Sequence seq_MoveToNext;
    engine::Ref<engine::Transform> m_transform;
    engine::Ref<PlayerMoveControl> playerMoveControl;
    engine::Ref<ModelParent> modelParent;
    engine::Ref<Scripts::TamskGameKit::UI::Panel::MainMenuPanel> mainMenuPanel;
    engine::Ref<engine::Transform> treasureBox;
    engine::Vector3 rotateAngle;

    void Awake() override;
    // The game panel's run widgets ask the level's runner where it stands.
    void AnswerRun(Scripts::TamskGameKit::UI::RunView& view);
    void Start() override;
    void OnDestroy() override;

    void Init();
    void startMove();
    void MoveToNextWayLine();
    void StopMove();
    void OnArriveWayPoint();

    // The fastest run (m/s), the longest jump (s) and the fastest turn (degrees a second).
    static constexpr float kMaxMoveSpeed = 50.0f;

    static constexpr float kMaxJumpTime = 10.0f;

    static constexpr float kMaxRotateSpeed = 3600.0f;

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<PlayerWayLineMove>& t);

private:
    engine::Ref<engine::GameObject> startButton_;
};
