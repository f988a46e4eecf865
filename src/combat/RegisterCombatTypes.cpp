/*
 * Adds the combat enums and components to a type registry under fixed string names. Each entry is
 * looked up first and skipped when it is already there. The public function covers the health
 * status and the components that are not hazards, then passes the same registry to a local helper
 * for the rest. In both, enums go in ahead of components, so the field types of a class such as
 * Trap are known by the time it is registered.
 */
#include "combat/RegisterCombatTypes.h"

#include "combat/AttackObject.h"
#include "combat/BlockHPBar.h"
#include "combat/BossLook.h"
#include "combat/BulletPool.h"
#include "combat/Enemy.h"
#include "combat/HealthObject.h"
#include "combat/RegularMovingBody.h"
#include "combat/ShotTower.h"
#include "combat/Trap.h"

namespace {
// Road hazards: patterned motion, traps, the bullet pool and shot towers.
void RegisterHazardTypes(engine::TypeRegistry& r) {
    using namespace Scripts::TamskGameKit::Tools;
    using MovingType = RegularMovingBody::RegularMovingType;
    // Enums are looked up by their C++ type, components further down by name, so renaming an
    // enum's string does not defeat its guard.
    if (!r.FindEnum(typeid(MovingType)))
        r.Enum<MovingType>("RegularMovingType", {{"Pendulum", MovingType::Pendulum},
                                                 {"Rotate", MovingType::Rotate},
                                                 {"Pingpong", MovingType::Pingpong},
                                                 {"Bullet", MovingType::Bullet},
                                                 {"Other", MovingType::Other}});
    if (!r.FindEnum(typeid(Trap::Mode)))
        r.Enum<Trap::Mode>("Trap.Mode", {{"Collision", Trap::Mode::Collision}, {"Trigger", Trap::Mode::Trigger}});
    if (!r.FindEnum(typeid(Trap::DamageMode)))
        r.Enum<Trap::DamageMode>("Trap.DamageMode",
                                 {{"Value", Trap::DamageMode::Value}, {"Seckill", Trap::DamageMode::Seckill}});
    if (!r.FindEnum(typeid(Trap::AfterTrigger)))
        r.Enum<Trap::AfterTrigger>("Trap.AfterTrigger",
                                   {{"None", Trap::AfterTrigger::None}, {"Value", Trap::AfterTrigger::Value}});
    // The name tested and the name registered must stay identical on each line: if they differed,
    // a second call would miss the first entry and register the class again.
    if (!r.Find("RegularMovingBody")) r.Register<RegularMovingBody>("RegularMovingBody");
    if (!r.Find("Trap")) r.Register<Trap>("Trap");
    if (!r.Find("BulletPool")) r.Register<BulletPool>("BulletPool");
    if (!r.Find("ShotTower")) r.Register<ShotTower>("ShotTower");
}
}  // namespace

void RegisterCombatTypes(engine::TypeRegistry& r) {
    using namespace Scripts::TamskGameKit::Tools;
    if (!r.FindEnum(typeid(HealthStatu)))
        r.Enum<HealthStatu>("HealthStatu", {{"Normal", HealthStatu::Normal}, {"Dead", HealthStatu::Dead}});
    if (!r.Find("HealthObject")) r.Register<HealthObject>("HealthObject");
    if (!r.Find("AttackObject")) r.Register<AttackObject>("AttackObject");
    if (!r.Find("AttackAnimCtrl")) r.Register<AttackAnimCtrl>("AttackAnimCtrl");
    if (!r.Find("Enemy")) r.Register<Enemy>("Enemy");
    if (!r.Find("BlockHPBar")) r.Register<BlockHPBar>("BlockHPBar");
    if (!r.Find("BossTier")) r.Register<BossTier>("BossTier");
    if (!r.Find("BossLook")) r.Register<BossLook>("BossLook");
    RegisterHazardTypes(r);
}
