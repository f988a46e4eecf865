/*
 * Makes the slot's model image through UIModelFactory when the slot is enabled, and keeps it for
 * later enables. If the factory gives none, image stays empty and the next enable tries again.
 */
#include "effects/ModelImage.h"

#include "effects/UIModelFactory.h"
#include "platform/ui/RectTransform.h"

using namespace engine;

namespace Scripts::TamskGameKit::UI::Utils {

void ModelImageSlot::OnEnable() {
    if (image || !model) return;
    GameObject* made = UIModelFactory::Instance().CreateModelImage(model, transform());
    if (!made) return;
    if (auto* rt = made->GetComponent<RectTransform>()) {
        // Anchors on the parent's opposite corners with a zero size delta make the image exactly
        // as large as the slot.
        rt->SetAnchors({0, 0}, {1, 1});
        rt->set_sizeDelta({0, 0});
        rt->set_anchoredPosition({0, 0});
    }
    image = made;
}

void ModelImageSlot::Reflect(Type<ModelImageSlot>& t) { t.base<Component>().field("model", &ModelImageSlot::model); }

}  // namespace Scripts::TamskGameKit::UI::Utils
