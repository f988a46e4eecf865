// A road hazard that tracks the soldiers in its trigger volume, in order of arrival, turns its gun
// toward the first and fires pooled machine-gun bullets at it every `interval` seconds.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Routine.h"
#include "platform/core/World.h"

namespace Scripts::TamskGameKit::Tools {

class HealthObject;

class ShotTower : public engine::Component {
public:
    static inline const std::string targetTag = "Player";
    // Every bullet takes this many hit points (the `damage` field is not applied).
    static constexpr int kBulletDamage = 2;

    int damage = 2;  // not read
    float interval = 0.2f;
    float distance = 6.0f;        // not read
    float bulletDuration = 1.0f;  // not read
    engine::Ref<engine::Transform> createPos;
    engine::Ref<engine::Transform> recyclePos;  // not read
    engine::Ref<engine::Transform> shotRoot;
    engine::Vector3 offset{0, 0, 1};
    std::vector<engine::Ref<engine::Transform>> enemyGrp;
    engine::Ref<engine::Transform> curEnemy;
    engine::Quaternion bulletRotation;  // not read
    bool isFirst = true;
    // What a player sees of it: the sight line shows while a soldier is tracked (the gun follows it
    // every frame), and the muzzle flash for `flashSeconds` after each shot.
    engine::Ref<engine::GameObject> aimLine;
    engine::Ref<engine::GameObject> muzzleFlash;
    float flashSeconds = 0.12f;

    void Start() override;
    void Update() override;

    void AddTrackEnemy(HealthObject* obj);
    void RemoveTrackEnemy(HealthObject* obj);
    void ReportEnemyDead(HealthObject* obj);
    void StartShotBullet();
    void StopShotBullet();
    void ShotOneBullet();

    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    // The longest wait between two shots, in seconds.
    static constexpr float kMaxInterval = 60.0f;

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<ShotTower>& t);

private:
    engine::Routine ShotBulletIE();
    void EraseEnemy(engine::Transform* t);
    // Forgets soldiers destroyed without dying or leaving (a merge removes both halves silently).
    void DropGoneEnemies();
    engine::Coroutine shotRoutine_;
};

}  // namespace Scripts::TamskGameKit::Tools
