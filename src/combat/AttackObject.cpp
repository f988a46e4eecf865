/*
 * Carries out a unit's strikes and decides what follows when its target is dead or gone. Strikes
 * come from animation events relayed by AttackAnimCtrl or from the AutoAttackIE timer, and both
 * end in MakeDamage, which hits a living target or hands over to Retarget. Retarget either closes
 * the fight, stopping the unit's coroutines, or looks for the next opponent through ModelParent.
 * StartAutoShoot is a separate loop that launches pooled bullets without dealing damage itself.
 * Units and projectiles may vanish during a wait or a flight, so coroutines and callbacks hold
 * Refs and test them again.
 */
#include "combat/AttackObject.h"
#include "platform/data/DataCheck.h"

#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "combat/BulletPool.h"
#include "combat/Enemy.h"
#include "combat/HealthObject.h"
#include "kit/LoggerSTD/MyLogger.h"
#include "path/PlayerMoveControl.h"
#include "path/PlayerWayLineMove.h"
#include "platform/core/Debug.h"
#include "platform/tween/Tween.h"
#include "platform/audio/AudioSystem.h"

using namespace engine;
using Scripts::TamskGameKit::LoggerSTD::MyLogger;

namespace Scripts::TamskGameKit::Tools {

namespace {
// A null target counts as not alive, so callers need no separate test.
bool Alive(HealthObject* h) { return h && h->healthStatu != HealthStatu::Dead; }
}  // namespace

// Despite the name it starts no timer: it sets the target, and strikes then come from the
// animation or from the overload below. Null clears the target.
void AttackObject::StartAutoAttack(HealthObject* t) {
    Debug::Log("------------StartAutoAttack：--攻击者--" + gameObject()->name() + "---攻击目标---" +
               (t ? t->gameObject()->name() : std::string()));
    target = t;
    // isAttackBoss is set here and not reset when the target changes; Retarget reads it after the
    // win to keep the unit from marching on.
    if (t)
        if (auto* lu = t->GetComponent<LevelUpdater>(); lu && lu->extra == "Boss") isAttackBoss = true;
}

// The handle remembers one coroutine, so call StopAutoAttack before starting again; otherwise the
// earlier loop can no longer be stopped through it.
void AttackObject::StartAutoAttack() {
    if (GameObject* b = bindObject.get()) b->SetActive(true);
    autoAttackCoroutine = StartCoroutine(AutoAttackIE());
}

// May be called when nothing is running: the handle is tested and then cleared, so a second call
// has nothing to stop.
void AttackObject::StopAutoAttack() {
    if (autoAttackCoroutine) StopCoroutine(autoAttackCoroutine);
    autoAttackCoroutine = {};
    if (GameObject* b = bindObject.get()) b->SetActive(false);
}

// Strikes first and waits afterwards: with an interval of 0.5 the hits fall at 0, 0.5 and 1.0 s.
// The loop has no end of its own and relies on being stopped from outside or by Retarget.
Routine AttackObject::AutoAttackIE() {
    while (true) {
        MakeDamage();
        co_await Wait::Seconds(interval);
    }
}

void AttackObject::StartAutoShoot(Transform* t) {
    target = t ? t->GetComponent<HealthObject>() : nullptr;
    // This coroutine's handle is not kept, so StopAutoAttack does not end it; StopAllCoroutines in
    // Retarget does.
    StartCoroutine(AutoShootIE(Ref<Transform>(t)));
}

// Takes the Ref by value because the coroutine outlives its caller. When the target is destroyed
// the Ref reads null and the following rounds do nothing.
Routine AttackObject::AutoShootIE(Ref<Transform> t) {
    while (true) {
        ShootOnce(t.get());
        co_await Wait::Seconds(interval);
    }
}

void AttackObject::ShootOnce(Transform* t) {
    if (!t) return;
    auto* pool = BulletPool::Instance();
    if (!pool) return;
    GameObject* bullet = pool->GetBullet(bulletType, isPlayerBullet);
    if (!bullet) return;
    const Vector3 aim = t->position();
    const Vector3 dir = aim - transform()->position();
    // A direction of almost no length cannot be normalized into a heading, so a bullet within
    // 0.0001 units of its aim keeps its facing.
    if (dir.sqrMagnitude() > 1e-8f) bullet->transform()->set_forward(dir.normalized());
    bullet->SetActive(true);
    // A bullet that reaches the end of its flight without touching anything goes back to the pool;
    // one the pool took back early (a contact) is no longer ours to move.
    Ref<GameObject> b(bullet);
    Tween flight = TweenMove(bullet->transform(), aim, 2.0f);
    // The callback holds a copy of the tween's handle so that it can end its own flight. Otherwise
    // the flight would go on dragging a bullet that the pool may already have handed out again.
    flight.OnUpdate([b, flight]() mutable {
        GameObject* g = b.get();
        if (g && !g->activeSelf()) flight.Kill();
    });
    flight.OnComplete([b] {
        GameObject* g = b.get();
        if (!g || !g->activeSelf()) return;
        // The pool is looked up again, as it may have gone during the two seconds of flight.
        if (auto* p = BulletPool::Instance()) p->ReleaseBullet(g);
    });
}

void AttackObject::MakeDamage() {
    HealthObject* t = target.get();
    if (!Alive(t)) {
        // True means the fight is over and there is nobody to hit. Otherwise the target is read
        // again, because retargeting may have set a new one that this same strike should reach.
        if (Retarget()) return;
        t = target.get();
    }
    if (t) t->TakeDamage(damage);
}

// Applies the amount directly to the current target, without the living check or the retargeting
// of the overload above.
void AttackObject::MakeDamage(int amount) {
    if (HealthObject* t = target.get()) t->TakeDamage(amount);
}

// The object's tag picks the side. A side with no opponents left stops its coroutines and returns
// true; otherwise the unit looks for its next opponent and the result is false, even when a new
// one was found.
bool AttackObject::Retarget() {
    ModelParent* army = ModelParent::Instance;
    if (!army) return false;
    GameObject* self = gameObject();
    auto* kind = GetComponent<LevelUpdater>();
    if (self->CompareTag("Player")) {
        auto* soldier = GetComponent<ModelChild>();
        if (!soldier) return false;
        if (army->CheckLastEnemy()) {
            Debug::Log("-------------------没有敌人了");
            // Ends the strike timer and any walk toward an enemy; the handles are then cleared so
            // that OnDestroy does not stop dead coroutines.
            StopAllCoroutines();
            moveAndAtkCoroutine = {};
            autoAttackCoroutine = {};
            soldier->StopAttack();
            if (auto* h = GetComponent<HealthObject>()) h->HealHealth(100);
            Invoke("ContinueMove", 0.5f);
            Debug::Log("-------------" + self->name());
            if (isAttackBoss) {
                MyLogger::Log(self->name() + " 准备停止攻击.");
                // Has to come after the Invoke and StopAttack above: it takes back the scheduled
                // march and the running pose, so a unit that fought the boss stays where it is.
                CancelInvoke("ContinueMove");
                if (Animator* a = soldier->anim.get()) a->SetBool("StartRun", false);
            }
            return true;
        }
        if (!kind) return false;
        if (kind->type == CharacterType::RangedSoldier) {
            army->FindNearestEnemyShoot(self);
        } else if (kind->type == CharacterType::MeleeSoldier) {
            // Melee has to walk up before it can strike. The walk runs as a coroutine whose handle
            // is kept, so OnDestroy can end it.
            if (GameObject* e = soldier->FindNearestEnemy())
                moveAndAtkCoroutine =
                    StartCoroutine(army->MoveToTargertAttack(transform(), e->transform(), false, false, 1.5f));
        }
        return false;
    }
    if (self->CompareTag("Enemy")) {
        auto* enemy = GetComponent<Enemy>();
        if (army->CheckLastChild()) {
            Debug::Log("---------11111111111111111111");
            StopAllCoroutines();
            moveAndAtkCoroutine = {};
            autoAttackCoroutine = {};
            if (enemy) enemy->StopAttack();
            return true;
        }
        if (!enemy || !kind) return false;
        // Soldiers that joined after the fight began are not in the lists yet.
        if (!enemy->FindNearestChild()) army->JoinLateSoldiers();
        // The branches below search afresh, so soldiers who have just been added by
        // JoinLateSoldiers can be picked.
        if (kind->type == CharacterType::RangedEnemy) {
            Debug::Log("-----------远程敌人再次进行远程攻击--");
            army->FindNearestChildShoot(self, true);
        } else if (kind->type == CharacterType::MeleeEnemy && kind->extra == "Boss") {
            // A boss is a MeleeEnemy too, so this case must be tested before the plain melee one.
            // It goes straight to StartAttack, without the MoveToTargertAttack walk.
            if (GameObject* c = enemy->FindNearestChild())
                if (auto* h = c->GetComponent<HealthObject>()) enemy->StartAttack(h, false);
            Debug::Log("-------------boss--------------");
        } else if (kind->type == CharacterType::MeleeEnemy) {
            if (GameObject* c = enemy->FindNearestChild())
                moveAndAtkCoroutine =
                    StartCoroutine(army->MoveToTargertAttack(transform(), c->transform(), true, false, 1.5f));
        }
        return false;
    }
    return false;
}

// Retarget schedules and cancels this by its name as a string, so a rename has to cover those
// calls and the entry in Reflect.
void AttackObject::ContinueMove() {
    // A straggler's call must not walk the army out of a fight that is still going on.
    if (ModelParent* army = ModelParent::Instance; army && !army->CheckLastEnemy()) return;
    if (PlayerWayLineMove* runner = PlayerWayLineMove::Instance()) {
        runner->MoveToNextWayLine();
        if (PlayerMoveControl* steering = runner->playerMoveControl.get()) steering->set_enabled(true);
    }
    // Slides the unit back to local z 0 within a second, undoing what it advanced or fell back
    // from its parent during the fight.
    TweenLocalMoveZ(transform(), 0.0f, 1.0f);
}

// Stops the timer and the walk, so neither resumes on a destroyed unit.
void AttackObject::OnDestroy() {
    StopAutoAttack();
    if (moveAndAtkCoroutine) {
        StopCoroutine(moveAndAtkCoroutine);
        moveAndAtkCoroutine = {};
    }
}

// MakeDamage and StartAutoAttack are overloaded, so each registration needs a cast to say which
// signature is meant.
void AttackObject::Reflect(Type<AttackObject>& t) {
    t.base<Component>()
        .field("target", &AttackObject::target)
        .field("damage", &AttackObject::damage)
        .field("interval", &AttackObject::interval)
        .field("bindObject", &AttackObject::bindObject)
        .field("attacker", &AttackObject::attacker)
        .field("muzzle", &AttackObject::muzzle)
        .field("bulletType", &AttackObject::bulletType)
        .field("isPlayerBullet", &AttackObject::isPlayerBullet)
        .field("isAttackBoss", &AttackObject::isAttackBoss)
        .method("StartAutoAttack", static_cast<void (AttackObject::*)()>(&AttackObject::StartAutoAttack))
        .method("StopAutoAttack", &AttackObject::StopAutoAttack)
        .method("StartAutoShoot", &AttackObject::StartAutoShoot)
        .method("MakeDamage", static_cast<void (AttackObject::*)()>(&AttackObject::MakeDamage))
        .method("MakeDamage", static_cast<void (AttackObject::*)(int)>(&AttackObject::MakeDamage))
        .method("ContinueMove", &AttackObject::ContinueMove)
        .check(&AttackObject::CheckData);
}
void AttackObject::CheckData(DataReport& r) const {
    if (!InRange(damage, 0, kMaxDamage))
        return r.Field("damage", InRangeMessage(damage, 0, kMaxDamage, "AttackObject::kMaxDamage", "the hit points one strike takes"));
    // 0 is kept by units that never strike on their own.
    if (!InRange(interval, 0, kMaxInterval))
        return r.Field("interval", InRangeMessage(interval, 0, kMaxInterval, "AttackObject::kMaxInterval",
                                                  "the seconds between two strikes when it strikes on its own"));
}

// The unit is turned even when it has no animator; only the two animation flags depend on one.
void StopAttackPose(engine::Transform* unit, engine::Animator* anim, bool runOn) {
    unit->set_forward(engine::Vector3(0, 0, 1));
    if (anim) {
        anim->SetBool("StartRun", runOn);
        anim->SetBool("Attack", false);
    }
}

}  // namespace Scripts::TamskGameKit::Tools

using namespace Scripts::TamskGameKit::Tools;

void AttackAnimCtrl::Start() {
    attackObject = GetComponentInParent<AttackObject>();
}

// Repeats the lookup while the cached reference is empty, so an animation event arriving before
// Start still finds its attacker. Gives null when there is no AttackObject above.
AttackObject* AttackAnimCtrl::Attacker() {
    if (!attackObject) attackObject = GetComponentInParent<AttackObject>();
    return attackObject.get();
}

// Also the delayed second half of ShootBullet, which invokes it by name.
void AttackAnimCtrl::Damage() {
    if (AttackObject* a = Attacker()) {
        Audio::Raise("sword_hit");
        a->MakeDamage();
    }
}

void AttackAnimCtrl::ShootArrow() {
    AttackObject* a = Attacker();
    if (!a) return;
    // A cleared target (the wall fell) must still reach the retargeting, or an army of archers
    // would stand before the fallen wall for ever.
    if (!a->target) {
        a->MakeDamage();
        return;
    }
    // RangedSoldier fires the player's arrow and other types fire the enemy's. The true flag makes
    // the arrow strike when it lands.
    Fire(characterType == CharacterType::RangedSoldier ? arrowPlayer : arrowEnemy, true);
}

void AttackAnimCtrl::ShootBullet() {
    AttackObject* a = Attacker();
    if (!a) return;
    if (!a->target) {
        a->MakeDamage();
        return;
    }
    Fire(characterType == CharacterType::RangedSoldier ? bulletPlayer : bulletEnemy, false);
    // The 0.3 s matches the flight time in Fire, so the hit falls as the bullet lands; change both
    // together. Fire gets false because a strike on arrival would count the damage twice.
    Invoke("Damage", 0.3f);
}

void AttackAnimCtrl::Fire(const Prefab& prefab, bool strikeOnArrival) {
    AttackObject* a = Attacker();
    HealthObject* t = a ? a->target.get() : nullptr;
    if (!prefab || !t) return;
    Audio::Raise(strikeOnArrival ? "arrow" : "tower_shot");
    Transform* from = muzzle ? muzzle.get() : transform();
    // The projectile belongs to the level, so a flight still under way ends with it.
    Transform* level = transform()->root();
    // If the unit is itself the root, the shot gets no parent, since it would otherwise be carried
    // along by the shooter's movement.
    GameObject* shot = Instantiate(prefab, from->position(), Quaternion::identity(),
                                   level != a->transform() ? level : nullptr);
    if (!shot) return;
    // The aim is fixed at launch, 0.5 above the target's position, so the shot does not follow a
    // target that moves.
    const Vector3 aim = t->transform()->position() + Vector3(0, 0.5f, 0);
    const Vector3 dir = t->transform()->position() - transform()->position();
    if (dir.sqrMagnitude() > 1e-8f) shot->transform()->set_forward(dir.normalized());
    Ref<GameObject> s(shot);
    Ref<AttackObject> by(a);
    TweenMove(shot->transform(), aim, 0.3f).OnComplete([s, by, strikeOnArrival] {
        // An arrow whose archer is gone strikes nothing.
        if (strikeOnArrival)
            if (AttackObject* who = by.get()) who->MakeDamage();
        if (GameObject* g = s.get()) Destroy(g);
    });
}

// The three methods are registered because animation events, and the Invoke in ShootBullet, reach
// them by name.
void AttackAnimCtrl::Reflect(Type<AttackAnimCtrl>& t) {
    t.base<Component>()
        .field("anim", &AttackAnimCtrl::anim)
        .field("arrowPlayer", &AttackAnimCtrl::arrowPlayer)
        .field("arrowEnemy", &AttackAnimCtrl::arrowEnemy)
        .field("bulletPlayer", &AttackAnimCtrl::bulletPlayer)
        .field("bulletEnemy", &AttackAnimCtrl::bulletEnemy)
        .field("muzzle", &AttackAnimCtrl::muzzle)
        .field("characterType", &AttackAnimCtrl::characterType)
        .method("Damage", &AttackAnimCtrl::Damage)
        .method("ShootArrow", &AttackAnimCtrl::ShootArrow)
        .method("ShootBullet", &AttackAnimCtrl::ShootBullet);
}
