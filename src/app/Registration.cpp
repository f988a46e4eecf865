#include "app/Registration.h"

#include "army/RegisterArmyTypes.h"
#include "flow/RegisterFlowTypes.h"
#include "kit/RegisterKitTypes.h"
#include "platform/anim/Animator.h"
#include "platform/core/Reflection.h"
#include "platform/data/Resources.h"
#include "platform/framing/TargetGroup.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderTypes.h"
#include "platform/tween/TweenPath.h"
#include "platform/ui/UI.h"
#include "services/RegisterServicesTypes.h"

namespace app {

void RegisterAllTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::Get();
    engine::RegisterCoreTypes(r);
    engine::RegisterDataTypes(r);
    engine::RegisterPhysicsTypes(r);
    engine::RegisterRenderTypes(r);
    engine::RegisterUiTypes(r);
    engine::RegisterAnimTypes(r);
    engine::RegisterTweenTypes(r);
    engine::RegisterFramingTypes(r);
    RegisterKitTypes(r);
    RegisterFlowTypes(r);
    RegisterArmyTypes(r);
    RegisterServicesTypes(r);
}

}  // namespace app
