/*
 * Keeps a queue of living soldiers inside the trigger volume and shoots at the one in front. The
 * first arrival starts an endless coroutine that tries a shot every interval and does nothing
 * while the queue is empty. Leaving, dying or being destroyed takes a soldier out of the queue,
 * and the next in line becomes the target. For each shot a pooled bullet is given its damage,
 * place and direction, and only then switched on and started. Update turns the gun and shows the
 * sight line apart from the firing.
 */
#include "combat/ShotTower.h"
#include "platform/data/DataCheck.h"

#include <vector>

#include "combat/BulletPool.h"
#include "combat/HealthObject.h"
#include "combat/RegularMovingBody.h"
#include "combat/Trap.h"
#include "platform/physics/Physics.h"
#include "platform/tween/Tween.h"
#include "platform/audio/AudioSystem.h"

namespace Scripts::TamskGameKit::Tools {

using namespace engine;

namespace {
// Gives null for a missing collider, another tag or an object without health, so both trigger
// handlers ignore the same things.
HealthObject* TrackedHealth(Collider* other) {
    if (!other) return nullptr;
    GameObject* go = other->gameObject();
    if (!go->CompareTag(ShotTower::targetTag)) return nullptr;
    return go->GetComponent<HealthObject>();
}
}  // namespace

void ShotTower::Start() {
    if (GameObject* a = aimLine.get()) a->SetActive(false);
    if (GameObject* f = muzzleFlash.get()) f->SetActive(false);
}

void ShotTower::Update() {
    Transform* target = curEnemy.get();
    // The reference may still resolve while its object is being destroyed, so both tests are
    // needed.
    const bool aiming = target && !target->IsBeingDestroyed();
    if (GameObject* a = aimLine.get(); a && a->activeSelf() != aiming) a->SetActive(aiming);
    if (aiming && shotRoot) shotRoot->LookAt(target->position(), Vector3::up());
}

void ShotTower::OnTriggerEnter(Collider* other) {
    HealthObject* health = TrackedHealth(other);
    if (!health || health->healthStatu == HealthStatu::Dead) return;
    AddTrackEnemy(health);
    // Starts the firing loop once, so later arrivals do not add a second one. The flag is not
    // raised again, so after StopShotBullet firing resumes only through StartShotBullet.
    if (isFirst) {
        StartShotBullet();
        isFirst = false;
    }
}

void ShotTower::OnTriggerExit(Collider* other) {
    if (HealthObject* health = TrackedHealth(other)) RemoveTrackEnemy(health);
}

void ShotTower::AddTrackEnemy(HealthObject* obj) {
    obj->OnDead.Add<&ShotTower::ReportEnemyDead>(this);
    enemyGrp.push_back(obj->transform());
    // A newcomer does not take over from a target that is still there.
    if (!curEnemy) curEnemy = enemyGrp.front();
}

void ShotTower::RemoveTrackEnemy(HealthObject* obj) {
    // Unsubscribing first means that a soldier who dies after leaving no longer reports here.
    obj->OnDead.Remove<&ShotTower::ReportEnemyDead>(this);
    Transform* t = obj->transform();
    EraseEnemy(t);
    if (curEnemy.get() == t) curEnemy = enemyGrp.empty() ? Ref<Transform>() : enemyGrp.front();
}

void ShotTower::ReportEnemyDead(HealthObject* obj) {
    Transform* t = obj->transform();
    EraseEnemy(t);
    // When a soldier further back dies, the front is already the target and this leaves it in
    // place.
    curEnemy = enemyGrp.empty() ? Ref<Transform>() : enemyGrp.front();
}

void ShotTower::EraseEnemy(Transform* t) {
    // Compared through get(): clang finds Ref == T* ambiguous under C++20's rewritten comparisons.
    std::erase_if(enemyGrp, [t](const Ref<Transform>& e) { return e.get() == t; });
}

void ShotTower::DropGoneEnemies() {
    // Empty references go first; otherwise the next line could pick one of them as the target.
    std::erase_if(enemyGrp, [](const Ref<Transform>& t) { return !t; });
    if (!curEnemy && !enemyGrp.empty()) curEnemy = enemyGrp.front();
}

void ShotTower::StartShotBullet() { shotRoutine_ = StartCoroutine(ShotBulletIE()); }

void ShotTower::StopShotBullet() {
    StopCoroutine(shotRoutine_);
    shotRoutine_ = {};
}

// The first shot comes at once and the wait follows: an interval of 0.2 gives about five shots a
// second.
Routine ShotTower::ShotBulletIE() {
    while (true) {
        ShotOneBullet();
        co_await Wait::Seconds(interval);
    }
}

void ShotTower::ShotOneBullet() {
    DropGoneEnemies();
    if (enemyGrp.empty() || !curEnemy) return;
    const Vector3 target = curEnemy->position();
    // The gun turns before the muzzle position is read, so a createPos placed under the gun gives
    // its new position.
    if (shotRoot) shotRoot->LookAt(target, Vector3::up());
    BulletPool* pool = BulletPool::Instance();
    if (!pool) return;
    GameObject* bullet = pool->GetBullet(BulletPool::machine_gun_ammunition, false);
    if (!bullet) return;
    // Written on each shot, because a pooled bullet may carry a value from elsewhere.
    if (auto* trap = bullet->GetComponent<Trap>()) trap->damage = kBulletDamage;
    Transform* bt = bullet->transform();
    const Vector3 from = createPos ? createPos->position() : transform()->position();
    bt->set_position(from);
    // The offset is added in world axes: a target at {0, 0, 5} with the default offset is aimed at
    // {0, 0, 6}.
    bt->LookAt(target + offset, Vector3::up());
    auto* body = bullet->GetComponent<RegularMovingBody>();
    // The forward vector has unit length, which the range count in RegularMovingBody relies on.
    if (body) body->dir = bt->forward();
    bullet->SetActive(true);
    if (body) body->StartMoving();
    Audio::Raise("tower_shot");
    if (GameObject* flash = muzzleFlash.get()) {
        // Drops the hide timer of the shot before. With shots 0.05 seconds apart and a flash of
        // 0.12, that timer would cut the new flash short.
        KillTweens(flash);
        flash->SetActive(true);
        Ref<GameObject> shown(flash);
        Tweens::DelayedCall(flashSeconds, [shown] {
            if (GameObject* f = shown.get()) f->SetActive(false);
        }).SetTarget(flash);
    }
}

void ShotTower::Reflect(Type<ShotTower>& t) {
    t.base<Component>()
        .field("damage", &ShotTower::damage)
        .field("interval", &ShotTower::interval)
        .field("distance", &ShotTower::distance)
        .field("bulletDuration", &ShotTower::bulletDuration)
        .field("createPos", &ShotTower::createPos)
        .field("recyclePos", &ShotTower::recyclePos)
        .field("shotRoot", &ShotTower::shotRoot)
        .field("offset", &ShotTower::offset)
        .field("bulletRotation", &ShotTower::bulletRotation)
        .field("aimLine", &ShotTower::aimLine)
        .field("muzzleFlash", &ShotTower::muzzleFlash)
        .field("flashSeconds", &ShotTower::flashSeconds)
        .method("StartShotBullet", &ShotTower::StartShotBullet)
        .method("StopShotBullet", &ShotTower::StopShotBullet)
        .method("ShotOneBullet", &ShotTower::ShotOneBullet)
        .check(&ShotTower::CheckData);
}
void ShotTower::CheckData(DataReport& r) const {
    if (!AboveZeroUpTo(interval, kMaxInterval))
        return r.Field("interval", AboveZeroUpToMessage(interval, kMaxInterval, "ShotTower::kMaxInterval", "the seconds between two shots"));
    if (!createPos) return r.Field("createPos", "not set: where the bullets start");
    if (!shotRoot) return r.Field("shotRoot", "not set: the gun that turns to its target");
    // The trigger events are the tower's only source of targets, so a solid collider will not do.
    if (!HasCollider(gameObject(), true)) return r.OnObject("Collider", "a tower needs a trigger collider: the volume it watches");
}


}  // namespace Scripts::TamskGameKit::Tools
