// The army's battle operations.
#include "army/ModelParent.h"

#include "army/ModelChild.h"
#include "combat/HealthObject.h"

using namespace engine;

void ModelParent::ReflectBattle(Type<ModelParent>& t) {
    (void)t;  // filled with the fight
}

void ModelParent::MatchMeleeChildAndEnemy() {
    // filled with the fight
}

void ModelParent::MatchRangedSoldierChildAndEnemy() {
    // filled with the fight
}

void ModelParent::MatchChildAndEnemy() {
    // filled with the fight
}

void ModelParent::AttackWall() {
    // filled with the fight
}

void ModelParent::AttackBoss() {
    // filled with the fight
}

Routine ModelParent::MoveToTargertAttack(Ref<Transform> move, Ref<Transform> target, bool isEnemyAttack,
                                         bool isNeedTargetAttack, float moveSpeed) {
    co_return;  // filled with the fight
}

void ModelParent::FindNearestEnemyShoot(GameObject* attacker) {
    // filled with the fight
}

void ModelParent::FindNearestChildShoot(GameObject* attacker, bool isForwardTarget) {
    // filled with the fight
}

bool ModelParent::CheckLastEnemy() {
    return false;  // filled with the fight
}

void ModelParent::GetSameTypeList(CharacterType targetType, ObjList& sameTypeList) {
    // filled with the fight
}

void ModelParent::GetMeleeSoldierList() {
    // filled with the fight
}

void ModelParent::GetRangedSoldierList() {
    // filled with the fight
}

void ModelParent::GetMeleeEnemyList() {
    // filled with the fight
}

void ModelParent::GetRangedEnemyList() {
    // filled with the fight
}
