/*
 * Keeps a unit's hit points and tells listeners about hits, heals and death. Damage goes through
 * TakeDamage, Seckill included, which lowers hp, raises OnAssaulted and then OnTakeDamage, plays
 * the hurt effect and raises OnDead last. At 0 hp both damage and healing are ignored until
 * SetHealthStatu fills the unit again. The helpers at the end pick the nearest unit that is not
 * dead.
 */
#include "combat/HealthObject.h"

#include "platform/math/Math.h"
#include "platform/audio/AudioSystem.h"

using namespace engine;

namespace Scripts::TamskGameKit::Tools {

void HealthObject::SetHealthStatu(int hp_, int maxHp_) {
    maxHp = maxHp_;
    healthStatu = HealthStatu::Normal;
    hp = hp_;
    for (auto& r : rdrList) {
        Renderer* rdr = r.get();
        if (!rdr) continue;
        auto* anim = rdr->GetComponent<MaterialAnimation>();
        if (!anim) anim = rdr->gameObject()->AddComponent<MaterialAnimation>();
        animList.emplace_back(anim);
    }
}

void HealthObject::TakeDamage(int damage) {
    if (hp == 0) return;
    // Listeners get the asked-for damage, not what was taken: 50 against 30 hit points leaves 0
    // and still reports 50.
    hp = Mathf::Clamp(hp - damage, 0, maxHp);
    OnAssaulted.Invoke(this);
    OnTakeDamage.Invoke(this, damage);
    if (gameObject()->CompareTag("Player")) Audio::Raise("soldier_hurt");
    PlayHurtAnimation();
    // A listener may already have dealt the fatal hit itself; the death is reported once.
    if (hp == 0 && healthStatu != HealthStatu::Dead) {
        // Set before the event so that listeners already find the unit dead, as Enemy::StartAttack
        // tests.
        healthStatu = HealthStatu::Dead;
        OnDead.Invoke(this);
    }
}

void HealthObject::Seckill() {
    if (hp != 0) TakeDamage(hp);
}

void HealthObject::HealHealth(int heal) {
    // Healing cannot revive, and a full unit raises no event. At 90 of 100, a heal of 20 stops at
    // 100, reports 20 and then raises OnHealFull.
    if (hp == 0 || hp == maxHp) return;
    hp = Mathf::Clamp(hp + heal, 0, maxHp);
    OnHeal.Invoke(this, heal);
    if (hp == maxHp) OnHealFull.Invoke(this);
}

void HealthObject::PlayHurtAnimation() {
    for (auto& a : animList)
        if (MaterialAnimation* m = a.get()) m->PlayDefaultAnimation(false);
}

void HealthObject::OnDestroy() {
    OnHealFull.Clear();
    OnHeal.Clear();
    OnDead.Clear();
    OnTakeDamage.Clear();
}

void HealthObject::Reflect(Type<HealthObject>& t) {
    t.base<Component>()
        .field("AutoSet", &HealthObject::AutoSet)
        .field("hp", &HealthObject::hp)
        .field("maxHp", &HealthObject::maxHp)
        .field("healthStatu", &HealthObject::healthStatu)
        .field("rdrList", &HealthObject::rdrList)
        .method("Seckill", &HealthObject::Seckill)
        .method("PlayHurtAnimation", &HealthObject::PlayHurtAnimation)
        .method("TakeDamage", &HealthObject::TakeDamage)
        .method("HealHealth", &HealthObject::HealHealth);
}

bool IsDeadObject(engine::GameObject* go) {
    auto* h = go ? go->GetComponent<HealthObject>() : nullptr;
    return h && h->IsDead();
}

engine::GameObject* NearestLiving(const std::vector<engine::Ref<engine::GameObject>>& units, engine::Vector3 from) {
    engine::GameObject* best = nullptr;
    float bestDist = 0.0f;
    for (const auto& r : units) {
        engine::GameObject* go = r.get();
        // A unit without a HealthObject counts as living, since IsDeadObject answers false for it.
        if (!go || IsDeadObject(go)) continue;
        const float d = engine::Vector3::Distance(go->transform()->position(), from);
        // Strictly nearer, so of two units at equal distance the earlier in the list is kept.
        if (!best || d < bestDist) best = go, bestDist = d;
    }
    return best;
}

engine::GameObject* NearestLiving(const std::vector<engine::Ref<engine::GameObject>>& melee,
                                  const std::vector<engine::Ref<engine::GameObject>>& ranged, engine::Vector3 from) {
    if (engine::GameObject* m = NearestLiving(melee, from)) return m;
    return NearestLiving(ranged, from);
}

}  // namespace Scripts::TamskGameKit::Tools
