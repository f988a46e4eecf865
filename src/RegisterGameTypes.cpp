/*
 * Passes one type registry through the registration functions of the engine modules, then through
 * those of the kit and the game folders. It keeps no flag of its own, so a repeated call is only
 * as harmless as the functions it calls.
 */
#include "RegisterGameTypes.h"

#include "army/RegisterArmyTypes.h"
#include "combat/RegisterCombatTypes.h"
#include "effects/RegisterEffectsTypes.h"
#include "flow/RegisterFlowTypes.h"
#include "kit/RegisterKitTypes.h"
#include "path/RegisterPathTypes.h"
#include "platform/anim/Animator.h"
#include "platform/core/Reflection.h"
#include "platform/data/Resources.h"
#include "platform/framing/FramingGroup.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderTypes.h"
#include "platform/tween/TweenPath.h"
#include "platform/ui/UI.h"
#include "puzzle/RegisterPuzzleTypes.h"
#include "services/RegisterServicesTypes.h"
#include "ui/RegisterInterfaceTypes.h"

void RegisterGameTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::Get();
    engine::RegisterCoreTypes(r);
    engine::RegisterDataTypes(r);
    engine::RegisterPhysicsTypes(r);
    engine::RegisterRenderTypes(r);
    engine::RegisterUiTypes(r);
    engine::RegisterAnimTypes(r);
    engine::RegisterTweenTypes(r);
    engine::RegisterFramingTypes(r);
    // A new folder with reflected types needs its own call in this list, or its types stay out of
    // the registry when only this function is called.
    RegisterKitTypes(r);
    RegisterFlowTypes(r);
    RegisterInterfaceTypes(r);
    RegisterArmyTypes(r);
    RegisterPathTypes(r);
    RegisterCombatTypes(r);
    RegisterPuzzleTypes(r);
    RegisterEffectsTypes(r);
    RegisterServicesTypes(r);
}
