/*
 * Exposes a light's settings to reflection; intensity and color go through accessors because their
 * fields are private, the rest bind directly.
 */
#include "platform/render/Light.h"

namespace engine {

void Light::Reflect(Type<Light>& t) {
    t.base<Component>()
        .field("type", &Light::type)
        .property<float>("intensity", &Light::intensity, &Light::set_intensity)
        .property<Color>("color", &Light::color, &Light::set_color)
        .field("range", &Light::range)
        .field("spotAngle", &Light::spotAngle);
}

}  // namespace engine
