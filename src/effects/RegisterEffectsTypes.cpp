#include "effects/RegisterEffectsTypes.h"

#include "effects/CollisionTrigger.h"
#include "effects/MaterialAnimation.h"
#include "effects/UITrigger.h"

void RegisterEffectsTypes(engine::TypeRegistry& r) {
    using namespace Scripts::TamskGameKit;
    if (!r.Find("CollisionTrigger")) r.Register<CollisionTrigger>("CollisionTrigger");
    if (!r.Find("UITrigger")) r.Register<UI::Utils::UITrigger>("UITrigger");
    if (!r.Find("MaterialAnimation")) r.Register<Tools::MaterialAnimation>("MaterialAnimation");
}
