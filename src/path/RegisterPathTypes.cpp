#include "path/RegisterPathTypes.h"

void RegisterPathTypes(engine::TypeRegistry& r) {
    (void)r;
}
