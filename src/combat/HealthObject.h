// Hit points of everything that can be hurt: damage, heals, the hurt flash and the health events.
#pragma once

#include <vector>

#include "effects/MaterialAnimation.h"
#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/render/Renderer.h"

namespace Scripts::TamskGameKit::Tools {

enum class HealthStatu { Normal = 0, Dead = 1 };

class HealthObject : public engine::Component {
public:
    using HealthDamageEvent = engine::Event<void(HealthObject*, int)>;
    using HealthChangeEvent = engine::Event<void(HealthObject*)>;
    static constexpr int MAX_HP = 999999;

    bool AutoSet = false;
    int hp = 1;
    int maxHp = 1;
    HealthStatu healthStatu = HealthStatu::Normal;
    std::vector<engine::Ref<engine::Renderer>> rdrList;
    std::vector<engine::Ref<MaterialAnimation>> animList;

    engine::Event<void(HealthObject*)> OnAssaulted;
    HealthDamageEvent OnTakeDamage;
    engine::Event<void(HealthObject*)> OnDead;
    HealthDamageEvent OnHeal;
    HealthChangeEvent OnHealFull;
    engine::Event<void()> OnTrapDead;

    void Start() override { SetHealthStatu(hp, maxHp); }
    void OnDestroy() override;

    void SetHealthStatu(int hp, int maxHp);
    void TakeDamage(int damage);
    void Seckill();
    void HealHealth(int heal);
    void PlayHurtAnimation();

    bool IsDead() const { return healthStatu == HealthStatu::Dead; }

    static void Reflect(engine::Type<HealthObject>& t);
};

// Whether `go` carries a health that is dead (a unit without health never dies; null is not dead).
bool IsDeadObject(engine::GameObject* go);

// The nearest of `units` to `from` that is still present and not dead (null when none): how
// soldiers and enemies pick whom to strike.
engine::GameObject* NearestLiving(const std::vector<engine::Ref<engine::GameObject>>& units, engine::Vector3 from);
// The nearest living one of the melee side, else of the ranged side: melee units are struck first.
engine::GameObject* NearestLiving(const std::vector<engine::Ref<engine::GameObject>>& melee,
                                  const std::vector<engine::Ref<engine::GameObject>>& ranged, engine::Vector3 from);

}  // namespace Scripts::TamskGameKit::Tools
