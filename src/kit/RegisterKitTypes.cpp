/*
 * Enters EventTrigger in a type registry unless that name is already present.
 */
#include "kit/RegisterKitTypes.h"

#include "kit/MyEvent/EventTrigger.h"

void RegisterKitTypes(engine::TypeRegistry& r) {
    if (r.Find("EventTrigger")) return;
    r.Register<Scripts::TamskGameKit::MyEvent::EventTrigger>("EventTrigger");
}
