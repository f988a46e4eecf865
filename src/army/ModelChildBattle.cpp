// The soldier's side of the battle.
#include "army/ModelChild.h"

#include "army/ModelParent.h"

using namespace engine;

void ModelChild::ReflectBattle(Type<ModelChild>& t) {
    (void)t;  // filled with the fight
}

void ModelChild::BindAttackObject() {
    // filled with the fight: attackObject = GetComponent<AttackObject>();
}

void ModelChild::StartAttack(HealthObject* attackTarget, bool isRanged) {
    // filled with the fight
}

void ModelChild::StopAttack() {
    // filled with the fight
}

GameObject* ModelChild::FindNearestEnemy() {
    return nullptr;  // filled with the fight
}

GameObject* ModelChild::FindNearestEnemy(const std::vector<Ref<GameObject>>& enemyList) {
    return nullptr;  // filled with the fight
}

void ModelChild::Assaulted(HealthObject* target) {
    // filled with the fight
}
