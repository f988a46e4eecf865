// Fixed motion patterns for level objects and pooled bullets: a pendulum swing, an endless spin, or a
// straight flight that ends at its range.
#pragma once

#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/tween/Tween.h"

namespace Scripts::TamskGameKit::Tools {

class RegularMovingBody : public engine::Component {
public:
    enum class RegularMovingType { Pendulum = 0, Rotate = 1, Pingpong = 2, Bullet = 3, Other = 4 };
    using BulletEventHandler = engine::Event<void()>;
    static constexpr float kRangeTolerance = 1e-4f;

    bool isAutoStart = true;
    RegularMovingType type = RegularMovingType::Pendulum;
    engine::Vector3 eulerMax{1, 1, 1};
    engine::Vector3 eulerMin{1, 1, 1};
    float eulerDuration = 1.0f;
    float stayTime = 0.5f;
    engine::Vector3 rotateDir{1, 0, 0};
    float rotateDuration = 30.0f;
    engine::Ref<engine::Transform> point1, point2;  // kept for level data; nothing reads them
    float moveSpeed = 0.5f;                          // kept for level data; nothing reads it
    engine::Vector3 dir;
    float maxDistance = 6.0f;
    float bulletSpeed = 6.0f;

    engine::Sequence curMoving;
    BulletEventHandler OnAttachMaxDistance;
    bool isMoving = false;
    float movingDistance = 0.0f;

    void StartMoving();
    void PauseMoving();
    void UnPauseMoving();
    void StopMoving();
    void CompleteMoving();
    void ResetMovingParameter();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    engine::Transform* MTran();

    // The slowest swing or turn (seconds), the fastest bullet (m/s) and the farthest flight (m).
    static constexpr float kMaxDuration = 600.0f;

    static constexpr float kMaxSpeed = 200.0f;

    static constexpr float kMaxDistance = 1000.0f;

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<RegularMovingBody>& t);

private:
    engine::Ref<engine::Transform> mTran_;
};

}  // namespace Scripts::TamskGameKit::Tools
