#include "combat/RegisterCombatTypes.h"

#include "combat/HealthObject.h"

void RegisterCombatTypes(engine::TypeRegistry& r) {
    using namespace Scripts::TamskGameKit::Tools;
    if (!r.FindEnum(typeid(HealthStatu)))
        r.Enum<HealthStatu>("HealthStatu", {{"Normal", HealthStatu::Normal}, {"Dead", HealthStatu::Dead}});
    if (!r.Find("HealthObject")) r.Register<HealthObject>("HealthObject");
}
