/*
 * Turns contacts into damage and counts them. A trigger contact raises the contact event for any
 * collider, then hurts the other side if the trap is in Trigger mode and that object has the
 * target tag and a health. A solid contact raises the event alone. After each hit the counter may
 * fire the after-trigger event.
 */
#include "combat/Trap.h"

#include "combat/HealthObject.h"
#include "platform/data/DataCheck.h"
#include "platform/physics/Physics.h"
#include "platform/audio/AudioSystem.h"

namespace Scripts::TamskGameKit::Tools {

using namespace engine;

void Trap::ResetTrapParameter() { acitveCount = 0; }

void Trap::OnCollisionEnter(const Collision&) { OnCollisionOrTrigger.Invoke(); }

void Trap::OnTriggerEnter(Collider* other) {
    // Everything about the other side is read before the listeners run: the pool may take this
    // bullet back (inactive) inside them, and the hit must still land.
    GameObject* otherObject = other ? other->gameObject() : nullptr;
    // Held as a Ref, so the test after the event notices if a listener destroyed the soldier.
    Ref<HealthObject> health;
    const bool target = mode == Mode::Trigger && otherObject && otherObject->CompareTag(targetTag);
    if (target) health = otherObject->GetComponent<HealthObject>();
    OnCollisionOrTrigger.Invoke();
    if (target && health) TrapMakeDamage(health.get());
}

// The caller must pass a health that is not null.
void Trap::TrapMakeDamage(HealthObject* obj) {
    Audio::Raise(damageMode == DamageMode::Seckill ? "trap_kill" : "trap_hit");
    if (damageMode == DamageMode::Seckill) obj->Seckill();
    else obj->TakeDamage(damage);
    TrapAfterMakeDamager();
}

void Trap::TrapAfterMakeDamager() {
    ++acitveCount;
    // Fires on every hit from triggerCount on: with 3, on the third, fourth and fifth, until
    // ResetTrapParameter sets the count back to 0.
    if (aftType == AfterTrigger::Value && acitveCount >= triggerCount) AfterTriggerTrap.Invoke();
}

void Trap::Reflect(Type<Trap>& t) {
    t.base<Component>()
        .field("mode", &Trap::mode)
        .field("damageMode", &Trap::damageMode)
        .field("damage", &Trap::damage)
        .field("aftType", &Trap::aftType)
        .field("triggerCount", &Trap::triggerCount)
        .field("AfterTriggerTrap", &Trap::AfterTriggerTrap)
        .field("acitveCount", &Trap::acitveCount)
        .method("ResetTrapParameter", &Trap::ResetTrapParameter)
        .check(&Trap::CheckData);
}

void Trap::CheckData(DataReport& r) const {
    // Seckill ignores damage, so the range matters in Value mode only; triggerCount is likewise
    // checked only when it is used.
    if (damageMode == DamageMode::Value && !InRange(damage, 1, kMaxDamage))
        return r.Field("damage", InRangeMessage(damage, 1, kMaxDamage, "Trap::kMaxDamage",
                                                "the hit points a touch takes (damageMode Value)"));
    if (aftType == AfterTrigger::Value && !InRange(triggerCount, 1, kMaxTriggerCount))
        return r.Field("triggerCount", InRangeMessage(triggerCount, 1, kMaxTriggerCount, "Trap::kMaxTriggerCount",
                                                      "the touches the trap counts before its after-trigger event"));
    const bool trigger = mode == Mode::Trigger;
    if (!HasCollider(gameObject(), trigger))
        return r.OnObject("Collider", std::string("a trap in ") + (trigger ? "Trigger" : "Collision") + " mode needs a " +
                                          (trigger ? "trigger" : "solid") + " collider on its object: the volume it hurts in");
}

}  // namespace Scripts::TamskGameKit::Tools
