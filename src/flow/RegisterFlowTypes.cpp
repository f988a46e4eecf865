/*
 * Registers the flow enum, data tables, configuration and components under text names, then sets
 * the hook that supplies colour animation settings from the config resource.
 */
#include "flow/RegisterFlowTypes.h"

#include "flow/GameManager.h"
#include "platform/data/Resources.h"

using namespace engine;
using namespace Scripts::TamskGameKit;

void RegisterFlowTypes(TypeRegistry& r) {
    // GameManager is the last type registered, so finding it means the whole list is in place and
    // a repeated call can leave.
    if (r.Find("GameManager")) return;
    r.Enum<Data::PanelName>("PanelName", {{"Default", Data::PanelName::Default},
                                          {"MainMenu", Data::PanelName::MainMenu},
                                          {"Failure", Data::PanelName::Failure},
                                          {"Victory", Data::PanelName::Victory},
                                          {"ClickedCheck", Data::PanelName::ClickedCheck},
                                          {"Game", Data::PanelName::Game},
                                          {"Settings", Data::PanelName::Settings},
                                          {"Pause", Data::PanelName::Pause}});
    r.Register<Tools::AnimationData>("AnimationData");
    r.Register<Data::PanelDataRow>("PanelDataRow");
    r.Register<Data::PanelData>("PanelData");
    r.Register<Data::LevelSceneDataRow>("LevelSceneDataRow");
    r.Register<Data::LevelSceneData>("LevelSceneData");
    r.Register<Data::GameConfig>("GameConfig");
    r.Register<Scene::BaseScene>("BaseScene");
    r.Register<Scene::OriginScene>("OriginScene");
    r.Register<GameManager>("GameManager");
    // The config is loaded when the hook is called, not during registration; if it cannot be
    // loaded, the settings keep their defaults.
    Tools::ColourAnimationQuestion::shipped = [] {
        Tools::ColourAnimationSettings s;
        if (auto config = engine::Resources::Load<Data::GameConfig>("Data/GameConfig")) {
            s.alphaMat = config->alphaMat;
            // This aliasing pointer points at the list but shares ownership of the config, so the
            // list stays valid while held.
            s.dataList = std::shared_ptr<const std::vector<Tools::AnimationData>>(config, &config->dataList);
        }
        return s;
    };
}
