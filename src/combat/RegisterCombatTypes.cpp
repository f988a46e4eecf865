#include "combat/RegisterCombatTypes.h"

void RegisterCombatTypes(engine::TypeRegistry& r) {
    (void)r;
}
