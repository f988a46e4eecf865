/*
 * Enters the effect components, configuration assets and one enum into the type registry under the
 * names they are looked up by. Four types are checked one by one, and the rest go in as a group
 * behind a single check.
 */
#include "effects/ImpactFeel.h"
#include "effects/RegisterEffectsTypes.h"

#include "effects/AnimatorTool.h"
#include "effects/CFXRoot.h"
#include "effects/CollisionTrigger.h"
#include "effects/DrawArea.h"
#include "effects/DrawPen.h"
#include "effects/MaterialAnimation.h"
#include "effects/ModelImage.h"
#include "effects/ObjectAutoFadeout.h"
#include "effects/RendererColorful.h"
#include "effects/UIModelFactory.h"
#include "effects/UITrigger.h"

void RegisterEffectsTypes(engine::TypeRegistry& r) {
    using namespace Scripts::TamskGameKit;
    // Each check uses the same string as its Register call; if the two differed, the check would
    // no longer notice a type that is already there.
    if (!r.Find("ImpactFeel")) r.Register<Utils::ImpactFeel>("ImpactFeel");
    if (!r.Find("CollisionTrigger")) r.Register<CollisionTrigger>("CollisionTrigger");
    if (!r.Find("UITrigger")) r.Register<UI::Utils::UITrigger>("UITrigger");
    // Registry names leave out the C++ namespace: Tools::MaterialAnimation is found as
    // "MaterialAnimation", so short names must differ across namespaces.
    if (!r.Find("MaterialAnimation")) r.Register<Tools::MaterialAnimation>("MaterialAnimation");
    // ObjectAutoFadeout stands for the whole block: once it is found, nothing below is registered.
    // A type that may already be registered separately needs its own check like the four above,
    // not a place in this group.
    if (!r.Find("ObjectAutoFadeout")) {
        r.Register<Utils::ObjectAutoFadeout>("ObjectAutoFadeout");
        r.Register<RendererColorful>("RendererColorful");
        r.Enum<Utils::CFXRoot::LightType>("CFXRoot.LightType", {{"None", Utils::CFXRoot::LightType::None},
                                                               {"Shack", Utils::CFXRoot::LightType::Shack},
                                                               {"Enhance", Utils::CFXRoot::LightType::Enhance},
                                                               {"Decrease", Utils::CFXRoot::LightType::Decrease}});
        r.Register<Utils::LightShackConfig>("LightShackConfig");
        r.Register<Utils::CFXRoot>("CFXRoot");
        r.Register<Tools::AnimatorTool>("AnimatorTool");
        r.Register<Utils::SimpleAnimatorNPC>("SimpleAnimatorNPC");
        r.Register<DrawArea>("DrawArea");
        r.Register<Assets::Scripts::Tamsk::UI::Data::UIModelFactoryConfig>("UIModelFactoryConfig");
        r.Register<Assets::Scripts::Tamsk::UI::Data::UISignSystemConfig>("UISignSystemConfig");
        r.Register<UI::Utils::ModelImageSlot>("ModelImageSlot");
        r.Register<UI::Utils::DrawPen>("DrawPen");
    }
}
