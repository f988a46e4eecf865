#include "effects/RegisterEffectsTypes.h"

void RegisterEffectsTypes(engine::TypeRegistry& r) {
    (void)r;
}
