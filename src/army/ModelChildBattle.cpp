// The soldier's side of a fight: starting and stopping attacks and finding its nearest enemy.
#include "army/ModelChild.h"

#include "army/ModelParent.h"
#include "combat/AttackObject.h"
#include "combat/HealthObject.h"
#include "platform/core/Debug.h"

using namespace engine;
using namespace Scripts::TamskGameKit::Tools;

void ModelChild::ReflectBattle(Type<ModelChild>&) {}

void ModelChild::BindAttackObject() { attackObject = GetComponent<AttackObject>(); }

void ModelChild::StartAttack(HealthObject* attackTarget, bool isRanged) {
    // Falls back to a component lookup while the cached reference is empty, so death is noticed
    // either way. A soldier without health counts as able to fight.
    HealthObject* own = healthObject ? healthObject.get() : GetComponent<HealthObject>();
    if (own && own->healthStatu == HealthStatu::Dead) return;
    if (Animator* a = anim.get()) {
        a->SetBool("StartRun", false);
        a->SetBool("Attack", true);
        a->Play("Attack");
    }
    // Looked up after the pose is set, so the attack animation plays even when no attacker
    // component is found.
    AttackObject* ao = attackObject ? attackObject.get() : GetComponent<AttackObject>();
    if (!ao) return;
    if (!isRanged) {
        ao->StartAutoAttack(attackTarget);
    } else {
        // Shooting takes the target's transform, melee its health object; without a target the
        // shooter is handed null.
        ao->StartAutoShoot(attackTarget ? attackTarget->transform() : nullptr);
        Debug::Log("--------------玩家开启远程攻击");
    }
}

void ModelChild::StopAttack() { StopAttackPose(transform(), anim.get(), true); }

GameObject* ModelChild::FindNearestEnemy() {
    // Searches melee and ranged enemies together, measured from this soldier's position; null when
    // there is no army.
    ModelParent* army = ModelParent::Instance;
    return army ? NearestLiving(army->meleeEnemyList, army->rangedEnemyList, transform()->position()) : nullptr;
}

GameObject* ModelChild::FindNearestEnemy(const std::vector<Ref<GameObject>>& enemyList) {
    // The caller's list alone is searched, so the army is not needed here.
    return NearestLiving(enemyList, transform()->position());
}

void ModelChild::Assaulted(HealthObject* target) {
    Debug::Log("--------Assaulted-------" + (target ? target->gameObject()->name() : std::string()));
}
