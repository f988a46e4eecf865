// Makes an object vanish on its own: after a delay its materials fade to transparent, then the
// object is destroyed.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "platform/render/Material.h"
#include "platform/tween/Tween.h"

namespace Scripts::TamskGameKit::Utils {

class ObjectAutoFadeout : public engine::Component {
public:
    float Fade_Out_Delay = 2.0f;
    float Fade_Out_Time = 0.5f;
    std::vector<std::shared_ptr<engine::Material>> matList;

    void Awake() override;
    void OnDestroy() override;

    // Gathers the materials and starts the delay and fade again with the current times.
    void Begin();
    // Adds a fade-out to a live object with these times (code that kills a unit uses it).
    static ObjectAutoFadeout* Add(engine::GameObject* go, float delay, float time);

    static void Reflect(engine::Type<ObjectAutoFadeout>& t);

private:
    engine::Sequence seq_;
};

}  // namespace Scripts::TamskGameKit::Utils
