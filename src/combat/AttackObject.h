// The attacker of a fighting unit (its target and the damage of one strike), and the relay on the
// unit's model that turns attack-animation events into strikes, arrows and bullets.
#pragma once

#include "army/LevelUpdater.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/data/Template.h"

namespace Scripts::TamskGameKit::Tools {

class HealthObject;

class AttackObject : public engine::Component {
public:
    engine::Ref<HealthObject> target;
    int damage = 0;
    float interval = 0.0f;
    engine::Ref<engine::GameObject> bindObject;
    engine::Ref<engine::GameObject> attacker;
    engine::Ref<engine::Transform> muzzle;
    engine::Coroutine autoAttackCoroutine;
    engine::Coroutine moveAndAtkCoroutine;
    int bulletType = 0;
    bool isPlayerBullet = false;
    bool isAttackBoss = false;

    void SetTarget(HealthObject* t) { target = t; }
    void StartAutoAttack(HealthObject* t);
    void StartAutoAttack();
    void StopAutoAttack();
    void StartAutoShoot(engine::Transform* t);
    // One strike: hits the target, or runs the battle's retargeting rules when it is gone or dead.
    void MakeDamage();
    void MakeDamage(int amount);
    // Sends the army on along its path after a won fight.
    void ContinueMove();

    void OnDestroy() override;

    // The most one strike takes, and the longest wait between two strikes on its own (seconds).
    static constexpr int kMaxDamage = 100000;

    static constexpr float kMaxInterval = 60.0f;

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<AttackObject>& t);

private:
    engine::Routine AutoAttackIE();
    engine::Routine AutoShootIE(engine::Ref<engine::Transform> t);
    void ShootOnce(engine::Transform* t);
    // What a strike without a living target does; true when the strike ends without a hit.
    bool Retarget();
};

// How a unit leaves a fight: it faces down the road again and its attack animation ends; `runOn`
// says whether it goes back to running (a soldier does, an enemy stands).
void StopAttackPose(engine::Transform* unit, engine::Animator* anim, bool runOn);

}  // namespace Scripts::TamskGameKit::Tools

// Sits on the unit's model, where the attack animations call it by name.
class AttackAnimCtrl : public engine::Component {
public:
    engine::Ref<engine::Animator> anim;
    engine::Prefab arrowPlayer, arrowEnemy;
    engine::Prefab bulletPlayer, bulletEnemy;
    engine::Ref<engine::Transform> muzzle;
    Scripts::TamskGameKit::Tools::CharacterType characterType = Scripts::TamskGameKit::Tools::CharacterType::MeleeSoldier;
    engine::Ref<Scripts::TamskGameKit::Tools::AttackObject> attackObject;

    void Start() override;

    void Damage();
    void ShootArrow();
    void ShootBullet();

    static void Reflect(engine::Type<AttackAnimCtrl>& t);

private:
    // A projectile from `prefab` at the muzzle toward the target; `onArrive` runs at the end of its flight.
    void Fire(const engine::Prefab& prefab, bool strikeOnArrival);
    Scripts::TamskGameKit::Tools::AttackObject* Attacker();
};
