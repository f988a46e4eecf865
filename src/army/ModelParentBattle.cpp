// The army's fight operations: pairing soldiers with enemies, the wall and boss attacks, the
// approach walk and the nearest-unit searches.
#include <algorithm>

#include "army/ModelParent.h"

#include "army/ModelChild.h"
#include "combat/AttackObject.h"
#include "combat/Enemy.h"
#include "combat/HealthObject.h"
#include "platform/core/Debug.h"

using namespace engine;
using namespace Scripts::TamskGameKit::Tools;

void ModelParent::ReflectBattle(Type<ModelParent>& t) {
    t.field("wall", &ModelParent::wall).field("boss", &ModelParent::boss);
}

namespace {
// A null object or one without a HealthObject gives null, so a search result can be passed
// straight in.
HealthObject* HealthOf(GameObject* go) { return go ? go->GetComponent<HealthObject>() : nullptr; }
GameObject* At(const std::vector<Ref<GameObject>>& list, size_t i) { return i < list.size() ? list[i].get() : nullptr; }
// Keeps the walk's handle on the walker itself, replacing any earlier one. A walker without an
// AttackObject still walks, with no handle kept. The walker must not be null.
void StoreApproach(GameObject* walker, Coroutine c) {
    if (auto* ao = walker->GetComponent<AttackObject>()) ao->moveAndAtkCoroutine = c;
}
}  // namespace

// Appends and leaves clearing to the caller. Matches keep their childList order, which becomes the
// index order of the melee pairing; objects without a LevelUpdater are passed over.
void ModelParent::GetSameTypeList(CharacterType targetType, std::vector<Ref<GameObject>>& sameTypeList) {
    for (const auto& r : childList) {
        GameObject* go = r.get();
        // Soldiers already gone or fallen take no part in the next fight.
        if (!go || IsDeadObject(go)) continue;
        auto* lu = go->GetComponent<LevelUpdater>();
        if (lu && lu->type == targetType) sameTypeList.push_back(r);
    }
}

void ModelParent::GetMeleeSoldierList() {
    meleeSoldierList.clear();
    GetSameTypeList(CharacterType::MeleeSoldier, meleeSoldierList);
}
void ModelParent::GetRangedSoldierList() {
    rangedSoldierList.clear();
    GetSameTypeList(CharacterType::RangedSoldier, rangedSoldierList);
}
// Unlike the two soldier getters, the enemy getters do not clear first, so entries already in the
// list, such as the wall put there by AttackWall, stay in it.
void ModelParent::GetMeleeEnemyList() { GetSameTypeList(CharacterType::MeleeEnemy, meleeEnemyList); }
void ModelParent::GetRangedEnemyList() { GetSameTypeList(CharacterType::RangedEnemy, rangedEnemyList); }

// An enemy counts as present while its reference still resolves, so one that is dead but not yet
// destroyed keeps this false. Empty lists give true.
bool ModelParent::CheckLastEnemy() {
    auto none = [](const std::vector<Ref<GameObject>>& l) {
        return std::none_of(l.begin(), l.end(), [](const Ref<GameObject>& r) { return (bool)r; });
    };
    return none(meleeEnemyList) && none(rangedEnemyList);
}

// Melee goes first because it refreshes both melee lists, and the ranged searches read those lists
// to decide whether there is anyone to shoot at.
void ModelParent::MatchChildAndEnemy() {
    MatchMeleeChildAndEnemy();
    MatchRangedSoldierChildAndEnemy();
}

// Pairs the two sides by index and sends the surplus of the larger side to whatever its
// nearest-unit search returns. With 2 soldiers and 3 enemies, soldiers 0 and 1 walk to enemies 0
// and 1, and enemy 2 searches for a soldier.
void ModelParent::MatchMeleeChildAndEnemy() {
    GetMeleeSoldierList();
    GetMeleeEnemyList();
    // Enemies destroyed before the fight are not fought.
    std::vector<Ref<GameObject>> enemies;
    // Filtering into a local list closes the gaps: with 4 entries of which one is dead, E is 3 and
    // each index below it holds a live enemy. meleeEnemyList itself is left whole.
    for (const auto& r : meleeEnemyList)
        if (r && !IsDeadObject(r.get())) enemies.push_back(r);
    const size_t S = meleeSoldierList.size(), E = enemies.size();
    if (S == 0 || E == 0) return;
    // The nearest-unit searches may return null; such a unit starts no walk.
    auto walk = [this](GameObject* mover, GameObject* target, bool isEnemyAttack, bool isNeedTargetAttack, float rate) {
        if (!mover || !target) return;
        StoreApproach(mover, StartCoroutine(MoveToTargertAttack(mover->transform(), target->transform(), isEnemyAttack,
                                                                isNeedTargetAttack, rate)));
    };
    if (E > S) {
        // Here only the soldier of a pair walks, so its walk must start the waiting enemy's attack
        // as well as its own.
        for (size_t i = 0; i < S; ++i) walk(At(meleeSoldierList, i), At(enemies, i), false, true, 1.5f);
        for (size_t i = S; i < E; ++i) {
            GameObject* e = At(enemies, i);
            auto* enemy = e ? e->GetComponent<Enemy>() : nullptr;
            if (enemy) walk(e, enemy->FindNearestChild(), true, true, 1.5f);
        }
    } else {
        // Equal numbers also come here. Both halves of a pair walk towards each other, the soldier
        // at three times the enemy's rate, and each walk starts its own unit's attack on arrival,
        // so neither asks for the target's.
        for (size_t i = 0; i < E; ++i) {
            walk(At(meleeSoldierList, i), At(enemies, i), false, false, 3.0f);
            walk(At(enemies, i), At(meleeSoldierList, i), true, false, 1.0f);
        }
        for (size_t i = E; i < S; ++i) {
            GameObject* s = At(meleeSoldierList, i);
            auto* soldier = s ? s->GetComponent<ModelChild>() : nullptr;
            if (soldier) walk(s, soldier->FindNearestEnemy(), false, true, 1.5f);
        }
    }
}

void ModelParent::MatchRangedSoldierChildAndEnemy() {
    GetRangedSoldierList();
    GetRangedEnemyList();
    // Ranged units on one side are enough to go on, since the guards in the searches below also
    // count melee opponents.
    if (rangedSoldierList.empty() && rangedEnemyList.empty()) return;
    // The loops run over copies, so a rebuild of the member lists during an attack call cannot
    // invalidate the iteration.
    const auto soldiers = rangedSoldierList;
    for (const auto& r : soldiers)
        if (GameObject* s = r.get()) FindNearestEnemyShoot(s);
    const auto enemies = rangedEnemyList;
    for (const auto& r : enemies)
        if (GameObject* e = r.get(); e && !IsDeadObject(e)) FindNearestChildShoot(e, true);
}

// Needs the enemy lists filled beforehand: with both empty it returns before searching. The
// attacker turns on the spot and starts its attack at once, with no approach walk.
void ModelParent::FindNearestEnemyShoot(GameObject* attacker) {
    if (meleeEnemyList.empty() && rangedEnemyList.empty()) return;
    auto* soldier = attacker ? attacker->GetComponent<ModelChild>() : nullptr;
    if (!soldier) return;
    GameObject* e = soldier->FindNearestEnemy();
    if (!e) return;
    const Vector3 dir = e->transform()->position() - attacker->transform()->position();
    // Two units at the same spot give a zero direction, which cannot be normalised; the old facing
    // is then kept.
    if (dir.sqrMagnitude() > 1e-8f) attacker->transform()->set_forward(dir.normalized());
    soldier->StartAttack(HealthOf(e), false);
}

// With isForwardTarget false the enemy attacks without turning, as AttackWall asks of the units
// bound to the wall.
void ModelParent::FindNearestChildShoot(GameObject* attacker, bool isForwardTarget) {
    if (meleeSoldierList.empty() && rangedSoldierList.empty()) return;
    auto* enemy = attacker ? attacker->GetComponent<Enemy>() : nullptr;
    if (!enemy) return;
    GameObject* c = enemy->FindNearestChild();
    if (!c) return;
    if (isForwardTarget) {
        const Vector3 dir = c->transform()->position() - attacker->transform()->position();
        if (dir.sqrMagnitude() > 1e-8f) attacker->transform()->set_forward(dir.normalized());
    }
    enemy->StartAttack(HealthOf(c), false);
}

namespace {
// Every soldier of the army, melee ones first, with both soldier lists rebuilt.
ModelParent::ObjList AllSoldiersForFight(ModelParent& army) {
    army.GetMeleeSoldierList();
    army.GetRangedSoldierList();
    ModelParent::ObjList all = army.meleeSoldierList;
    all.insert(all.end(), army.rangedSoldierList.begin(), army.rangedSoldierList.end());
    return all;
}
}  // namespace

void ModelParent::AttackWall() {
    Enemy* w = wall.get();
    // Rebuilt before the bound units shoot, because FindNearestChildShoot gives up when both
    // soldier lists are empty. This happens even when there is no wall.
    const auto soldiers = AllSoldiersForFight(*this);
    if (!w) return;
    // The wall becomes the sole melee enemy, which lets the guard in FindNearestEnemyShoot pass
    // and keeps CheckLastEnemy false for as long as the wall object exists.
    meleeEnemyList.clear();
    meleeEnemyList.emplace_back(w->gameObject());
    HealthObject* wallHealth = HealthOf(w->gameObject());
    for (const auto& r : soldiers)
        if (GameObject* s = r.get())
            if (auto* soldier = s->GetComponent<ModelChild>()) soldier->StartAttack(wallHealth, false);
    const auto bound = w->lifeBindList;
    for (const auto& h : bound)
        if (HealthObject* unit = h.get()) FindNearestChildShoot(unit->gameObject(), false);
}

void ModelParent::AttackBoss() {
    Enemy* b = boss.get();
    const auto soldiers = AllSoldiersForFight(*this);
    if (!b) return;
    meleeEnemyList.clear();
    meleeEnemyList.emplace_back(b->gameObject());
    HealthObject* bossHealth = HealthOf(b->gameObject());
    const Vector3 at = b->transform()->position();
    for (const auto& r : soldiers) {
        GameObject* s = r.get();
        auto* soldier = s ? s->GetComponent<ModelChild>() : nullptr;
        if (!soldier) continue;
        soldier->StartAttack(bossHealth, false);
        const Vector3 dir = at - s->transform()->position();
        if (dir.sqrMagnitude() > 1e-8f) s->transform()->set_rotation(Quaternion::LookRotation(dir));
    }
    // With no soldier to face, the boss starts nothing.
    if (GameObject* c = b->FindNearestChild()) b->StartAttack(HealthOf(c), false);
}

void ModelParent::JoinLateSoldiers() {
    // The old lists record who is already fighting, so they are copied before the getters clear
    // them. With {A, B} before and {A, B, C} after, only C is started; the rebuilt lists are the
    // record for the next call.
    const auto before = meleeSoldierList, beforeRanged = rangedSoldierList;
    GetMeleeSoldierList();
    GetRangedSoldierList();
    auto was = [](const std::vector<Ref<GameObject>>& l, const Ref<GameObject>& r) {
        return std::find(l.begin(), l.end(), r) != l.end();
    };
    const auto melee = meleeSoldierList, ranged = rangedSoldierList;
    for (const auto& r : ranged)
        if (!was(beforeRanged, r))
            if (GameObject* s = r.get()) FindNearestEnemyShoot(s);
    for (const auto& r : melee) {
        if (was(before, r)) continue;
        GameObject* s = r.get();
        auto* soldier = s ? s->GetComponent<ModelChild>() : nullptr;
        GameObject* e = soldier ? soldier->FindNearestEnemy() : nullptr;
        if (e) StoreApproach(s, StartCoroutine(MoveToTargertAttack(s->transform(), e->transform(), false, true, 1.5f)));
    }
}

// Closes the distance frame by frame, then starts the attacks. isEnemyAttack tells which side is
// walking, and so which component to look for on each end; isNeedTargetAttack makes the target
// attack the walker too.
Routine ModelParent::MoveToTargertAttack(Ref<Transform> walker, Ref<Transform> goal, bool isEnemyAttack,
                                         bool isNeedTargetAttack, float moveSpeed) {
    Ref<Animator> anim(walker ? walker->GetComponentInChildren<Animator>() : nullptr);
    bool walked = false;
    while (true) {
        if (!walker || !goal) co_return;
        // A dead walker leaves the loop rather than the coroutine, so its run flag is still
        // cleared below; the later death check withholds its own attack.
        if (IsDeadObject(walker->gameObject()) || Vector3::Distance(walker->position(), goal->position()) <= 1.5f) break;
        co_await Wait::Frame();
        // Either unit may have been destroyed during the wait, so both are tested again before
        // use.
        if (!walker || !goal) co_return;
        if (Animator* a = anim.get()) a->SetBool("StartRun", true), walked = true;
        const float dt = Time::deltaTime();
        Transform* w = walker.get();
        const Vector3 to = goal->position();
        // Covers a share of the remaining distance, so the walk slows as it nears: at dt 0.02 and
        // rate 1.5, a gap of 10 shrinks by 0.3 in one frame. The clamp keeps a long frame from
        // passing the goal.
        w->set_position(Vector3::Lerp(w->position(), to, Mathf::Clamp01(dt * moveSpeed)));
        const Vector3 dir = to - w->position();
        const Vector3 f = w->forward();
        const Vector3 turned = f + (dir - f) * Mathf::Clamp01(dt * 3.0f);
        // Blending towards a direction behind the walker can cancel out to a zero vector; the
        // facing then stays as it is for this frame.
        if (turned.sqrMagnitude() > 1e-8f) w->set_forward(turned.normalized());
    }
    Debug::Log("---------------被攻击目标");
    if (!walker) co_return;
    // The walk is over: the attack animation may run again.
    if (walked)
        if (Animator* a = anim.get()) a->SetBool("StartRun", false);
    GameObject* w = walker->gameObject();
    GameObject* t = goal ? goal->gameObject() : nullptr;
    if (isEnemyAttack) {
        if (auto* enemy = w->GetComponent<Enemy>(); enemy && !IsDeadObject(w)) enemy->StartAttack(HealthOf(t), false);
        if (isNeedTargetAttack && t && !IsDeadObject(t))
            if (auto* soldier = t->GetComponent<ModelChild>()) soldier->StartAttack(HealthOf(w), false);
    } else {
        if (auto* soldier = w->GetComponent<ModelChild>(); soldier && !IsDeadObject(w)) soldier->StartAttack(HealthOf(t), false);
        if (isNeedTargetAttack && t && !IsDeadObject(t))
            if (auto* enemy = t->GetComponent<Enemy>()) enemy->StartAttack(HealthOf(w), false);
    }
}
