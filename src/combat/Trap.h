// Hurts the army's soldiers that touch it: level hazards and every pooled bullet carry one.
#pragma once

#include <string>

#include "platform/core/Event.h"
#include "platform/core/World.h"

namespace Scripts::TamskGameKit::Tools {

class HealthObject;

class Trap : public engine::Component {
public:
    // Damage is dealt only in Trigger mode; with Collision a trigger contact still raises
    // OnCollisionOrTrigger but hurts nobody.
    enum class Mode { Collision = 0, Trigger = 1 };
    enum class DamageMode { Value = 0, Seckill = 1 };
    enum class AfterTrigger { None = 0, Value = 1 };
    using TrapEventHandler = engine::Event<void()>;

    static inline const std::string targetTag = "Player";
    // The most a trap takes in one touch, and the most touches it counts before it acts.
    static constexpr int kMaxDamage = 100000;
    static constexpr int kMaxTriggerCount = 1000;

    Mode mode = Mode::Trigger;
    DamageMode damageMode = DamageMode::Value;
    // Applied only under DamageMode::Value; Seckill takes all remaining hp whatever this holds.
    int damage = 1;
    AfterTrigger aftType = AfterTrigger::None;
    // Compared with acitveCount only when aftType is Value.
    int triggerCount = 1;
    engine::BindableEvent AfterTriggerTrap;

    // Raised for any contact, target or not, and before damage, while AfterTriggerTrap comes after
    // it.
    TrapEventHandler OnCollisionOrTrigger;
    int acitveCount = 0;

    void ResetTrapParameter();
    // Dereferences obj without a check, so callers must pass a live health.
    void TrapMakeDamage(HealthObject* obj);
    void TrapAfterMakeDamager();

    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider* other) override;

    void CheckData(engine::DataReport& report) const;
    static void Reflect(engine::Type<Trap>& t);
};

}  // namespace Scripts::TamskGameKit::Tools
