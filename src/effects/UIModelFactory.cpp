/*
 * Creates model images and badges for the UI from templates in two configuration assets. For each
 * model template the factory sets up one camera with its own render texture and model instance;
 * later requests for that template only add another raw image on the same texture. The badge
 * methods differ only in the template they fall back on and share one Create. Missing templates
 * give a warning and a null result.
 */
#include "effects/UIModelFactory.h"

#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/render/Camera.h"
#include "platform/ui/Graphic.h"

using namespace engine;
using Assets::Scripts::Tamsk::UI::Data::UIModelFactoryConfig;
using Assets::Scripts::Tamsk::UI::Data::UISignSystemConfig;

namespace Assets::Scripts::Tamsk::UI::Data {

void UIModelFactoryConfig::Reflect(Type<UIModelFactoryConfig>& t) {
    t.field("rawImage", &UIModelFactoryConfig::rawImage)
        .field("modelCamera", &UIModelFactoryConfig::modelCamera)
        .field("renderTexture", &UIModelFactoryConfig::renderTexture);
}

void UISignSystemConfig::Reflect(Type<UISignSystemConfig>& t) {
    t.field("newSign", &UISignSystemConfig::newSign)
        .field("newSignStaticGreen", &UISignSystemConfig::newSignStaticGreen)
        .field("redPointSign", &UISignSystemConfig::redPointSign);
}

}  // namespace Assets::Scripts::Tamsk::UI::Data

namespace Scripts::TamskGameKit::UI::Utils {

namespace {
// An inactive child is skipped with everything below it, so that branch keeps its old layers.
void SetLayerRecursively(GameObject* go, int layer) {
    go->set_layer(layer);
    for (int i = 0; i < go->transform()->childCount(); ++i) {
        GameObject* c = go->transform()->GetChild(i)->gameObject();
        if (c->activeSelf()) SetLayerRecursively(c, layer);
    }
}
}  // namespace

// ---- UIModelFactory ----------------------------------------------------------------------------

UIModelFactory::UIModelFactory() : config(Resources::Load<UIModelFactoryConfig>(kConfigPath)) {}

// Call only while a World is current; the instance belongs to that World's services.
UIModelFactory& UIModelFactory::Instance() { return World::Current()->Service<UIModelFactory>(); }

Transform* UIModelFactory::CameraRoot() {
    if (!cameraRoot) {
        GameObject* root = GameObject::Create("CameraRoot");
        // The root has to outlive scene loads because the cached model cameras hang under it.
        DontDestroyOnLoad(root);
        root->transform()->set_position({1000, 1000, 1000});
        cameraRoot = root->transform();
    }
    return cameraRoot.get();
}

GameObject* UIModelFactory::CreateModelImage(const Prefab& model, Transform* UIparent) {
    if (!config || !config->rawImage || !config->modelCamera || !config->renderTexture || !model) {
        Debug::LogWarning(std::string("UIModelFactory: no model image without ") +
                          (!model ? "a model template" : std::string("the templates of ") + kConfigPath));
        return nullptr;
    }
    auto it = modelDict.find(model);
    // An entry whose camera object is gone does not count; a new camera is then built and replaces
    // it.
    if (it != modelDict.end() && it->second) {
        GameObject* image = Instantiate(config->rawImage, UIparent);
        if (!image) return nullptr;
        Camera* cam = it->second->GetComponent<Camera>();
        // Images of one model share the camera's texture, so they show the same picture.
        if (auto* raw = image->GetComponent<RawImage>(); raw && cam) raw->texture = cam->targetTexture;
        return image;
    }
    GameObject* camObj = Instantiate(config->modelCamera, CameraRoot());
    if (!camObj) return nullptr;
    // Stored before the image is made, so the camera can be reused even if the image fails.
    modelDict[model] = camObj;
    // The cameras stand in a row to keep their models apart: with distance 5, the third one, at
    // currentCount 2, is shifted by 10 along x.
    camObj->transform()->set_localPosition(camObj->transform()->localPosition() +
                                           Vector3(distance * (float)currentCount, 0, 0));
    GameObject* image = Instantiate(config->rawImage, UIparent);
    // Each camera gets its own copy; with a shared texture the cameras would draw over each other.
    auto texture = std::make_shared<RenderTexture>(*config->renderTexture);
    if (Camera* cam = camObj->GetComponent<Camera>()) cam->targetTexture = texture;
    if (image)
        if (auto* raw = image->GetComponent<RawImage>()) raw->texture = texture;
    // The camera template's first child serves as the mount for the model; without children, the
    // camera object itself does.
    Transform* holder = camObj->transform()->childCount() > 0 ? camObj->transform()->GetChild(0) : camObj->transform();
    if (GameObject* shown = Instantiate(model, holder)) {
        // Applied after the model is in place, so its active parts all move to the layer set in
        // cameraLayer.
        SetLayerRecursively(shown, cameraLayer);
        // Scale and position from the model template are overridden, while its rotation is kept.
        shown->transform()->set_localScale({1, 1, 1});
        shown->transform()->set_localPosition({0, 0, 0});
    }
    ++currentCount;
    return image;
}

// ---- UISignSystem ------------------------------------------------------------------------------

UISignSystem::UISignSystem() : config(Resources::Load<UISignSystemConfig>(kConfigPath)) {}

UISignSystem& UISignSystem::Instance() { return World::Current()->Service<UISignSystem>(); }

GameObject* UISignSystem::Create(Transform* parent, const Prefab& prefeb, const Prefab& fallback, const char* what) {
    // The caller's template wins over the configured one; the text in what serves only the
    // warning.
    const Prefab& t = prefeb ? prefeb : fallback;
    if (!t) {
        Debug::LogWarning(std::string("UISignSystem: no ") + what + " template in " + kConfigPath);
        return nullptr;
    }
    return Instantiate(t, parent);
}

GameObject* UISignSystem::CreateRedPointInUI(Transform* parent, const Prefab& prefeb) {
    // Without a configuration the fallback is null, so a caller's own template still works. The
    // two methods below follow the same rule.
    return Create(parent, prefeb, config ? config->redPointSign : nullptr, "redPointSign");
}

GameObject* UISignSystem::CreateNewInUI(Transform* parent, const Prefab& prefeb) {
    return Create(parent, prefeb, config ? config->newSign : nullptr, "newSign");
}

GameObject* UISignSystem::CreateStaticNewImgInUI(Transform* parent, const Prefab& prefeb) {
    return Create(parent, prefeb, config ? config->newSignStaticGreen : nullptr, "newSignStaticGreen");
}

}  // namespace Scripts::TamskGameKit::UI::Utils
