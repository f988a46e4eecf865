/*
 * Adds GAInit to the registry unless that name is taken.
 */
#include "services/RegisterServicesTypes.h"

#include "services/GAInit.h"

void RegisterServicesTypes(engine::TypeRegistry& r) {
    if (r.Find("GAInit")) return;
    r.Register<GAInit>("GAInit");
}
