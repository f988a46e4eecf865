// UI services of the kit: model images (a 3-D model drawn by its own far-away camera into a render
// texture shown by a raw image) and badges on UI elements (a red point, a "new" mark).
#pragma once

#include <map>
#include <memory>

#include "platform/data/Asset.h"
#include "platform/data/Template.h"
#include "platform/render/Texture.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace Assets::Scripts::Tamsk::UI::Data {

class UIModelFactoryConfig : public engine::Asset {
public:
    engine::Prefab rawImage;
    engine::Prefab modelCamera;
    std::shared_ptr<engine::RenderTexture> renderTexture;

    static void Reflect(engine::Type<UIModelFactoryConfig>& t);
};

class UISignSystemConfig : public engine::Asset {
public:
    engine::Prefab newSign;
    engine::Prefab newSignStaticGreen;
    engine::Prefab redPointSign;

    static void Reflect(engine::Type<UISignSystemConfig>& t);
};

}  // namespace Assets::Scripts::Tamsk::UI::Data

namespace Scripts::TamskGameKit::UI::Utils {

class UIModelFactory {
public:
    static constexpr const char* kConfigPath = "Data/UIModelFactoryConfig";
    static inline int cameraLayer = 31;

    UIModelFactory();
    static UIModelFactory& Instance();

    std::shared_ptr<Assets::Scripts::Tamsk::UI::Data::UIModelFactoryConfig> config;
    engine::Ref<engine::Transform> cameraRoot;
    int currentCount = 0;
    float distance = 5.0f;
    // Model template -> its model camera object.
    std::map<engine::Prefab, engine::Ref<engine::GameObject>> modelDict;

    engine::Transform* CameraRoot();
    // A new raw image under `UIparent` showing `model`; none (with a log line) without the templates.
    engine::GameObject* CreateModelImage(const engine::Prefab& model, engine::Transform* UIparent);
};

class UISignSystem {
public:
    static constexpr const char* kConfigPath = "Data/UISignSystemConfig";

    UISignSystem();
    static UISignSystem& Instance();

    std::shared_ptr<Assets::Scripts::Tamsk::UI::Data::UISignSystemConfig> config;

    engine::GameObject* CreateRedPointInUI(engine::Transform* parent, const engine::Prefab& prefeb = nullptr);
    engine::GameObject* CreateNewInUI(engine::Transform* parent, const engine::Prefab& prefeb = nullptr);
    engine::GameObject* CreateStaticNewImgInUI(engine::Transform* parent, const engine::Prefab& prefeb = nullptr);

private:
    engine::GameObject* Create(engine::Transform* parent, const engine::Prefab& prefeb, const engine::Prefab& fallback,
                               const char* what);
};

}  // namespace Scripts::TamskGameKit::UI::Utils
