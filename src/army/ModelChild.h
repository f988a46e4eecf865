// A soldier, in the army or still a stray: its health from its kind and level, its place on the
// ground, recruiting strays it touches and the merge walk; and its side of the battle.
#pragma once

#include <vector>

#include "army/LevelUpdater.h"
#include "combat/HealthObject.h"
#include "effects/MaterialAnimation.h"
#include "platform/anim/Animator.h"
#include "platform/core/Routine.h"
#include "platform/data/Template.h"
#include "platform/physics/Physics.h"

class ModelParent;
namespace Scripts::TamskGameKit::Tools {
class AttackObject;
}

class ModelChild : public engine::Component {
public:
    using HealthObject = Scripts::TamskGameKit::Tools::HealthObject;
    using LevelUpdater = Scripts::TamskGameKit::Tools::LevelUpdater;
    using AttackObject = Scripts::TamskGameKit::Tools::AttackObject;
    using MaterialAnimation = Scripts::TamskGameKit::Tools::MaterialAnimation;

    engine::Ref<ModelParent> parent;
    bool isOnQuene = false;
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::Animator> anim;
    engine::Ref<HealthObject> healthObject;
    engine::Ref<LevelUpdater> m_levelUpdater;
    engine::Ref<AttackObject> attackObject;
    float mergerSpeed = 0.0f;
    std::vector<engine::Ref<MaterialAnimation>> materialAnimations;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnDestroy() override;

    void Init();
    void ChangModelColor();
    engine::Routine MergeMove(engine::Ref<engine::Transform> moveTrans, engine::Ref<engine::Transform> targetTrans,
                              engine::Prefab updater);

    // ---- battle ----
    void StartAttack(HealthObject* attackTarget, bool isRanged = false);
    void StopAttack();
    engine::GameObject* FindNearestEnemy();
    engine::GameObject* FindNearestEnemy(const std::vector<engine::Ref<engine::GameObject>>& enemyList);
    void Dead(HealthObject* health);
    void Assaulted(HealthObject* target);

    bool IsDead() const;

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<ModelChild>& t);
    static void ReflectBattle(engine::Type<ModelChild>& t);

private:
    // Looks up the attacker component (the battle's own type).
    void BindAttackObject();
    // The pairs of the merge walks this soldier hosts (one contact step may start several), put back
    // into the army if a walk cannot finish: the host may itself be merged away meanwhile.
    struct HostedWalk {
        int id;
        engine::Ref<engine::Transform> move, target;
    };
    std::vector<HostedWalk> hostedWalks_;
    int walkSerial_ = 0;
    void ForgetWalk(int id);
};
