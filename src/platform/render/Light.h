// Light sources: data the renderer reads (the app lights the scene with the first directional one).
#pragma once

#include "platform/core/GameObject.h"

namespace engine {

enum class LightType { Spot, Directional, Point };

class Light : public Component {
public:
    LightType type = LightType::Point;
    float range = 10.0f;
    float spotAngle = 30.0f;

    float intensity() const { return intensity_; }
    void set_intensity(float v) { intensity_ = v; }
    const Color& color() const { return color_; }
    void set_color(const Color& c) { color_ = c; }

    // Enabled lights on active objects are listed for the renderer.
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(Type<Light>& t);

private:
    friend class RenderLists;
    int32_t listed_ = -1;  // index in the world's light list
    float intensity_ = 1.0f;
    Color color_ = Color::white();
};

}  // namespace engine
