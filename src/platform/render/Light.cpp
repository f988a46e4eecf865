/*
 * Lists a light in its world's RenderLists while it is enabled, passing listed_ as its slot both
 * to add and to remove it, and registers the light's settings for reflection.
 */
#include "platform/render/Light.h"

#include "platform/core/World.h"
#include "platform/render/DrawList.h"

namespace engine {

void Light::OnEnable() { world().Service<RenderLists>().Add(this, listed_); }
void Light::OnDisable() { world().Service<RenderLists>().Remove(this, listed_); }

void Light::Reflect(Type<Light>& t) {
    t.base<Component>()
        .field("type", &Light::type)
        .property<float>("intensity", &Light::intensity, &Light::set_intensity)
        .property<Color>("color", &Light::color, &Light::set_color)
        .field("range", &Light::range)
        .field("spotAngle", &Light::spotAngle);
}

}  // namespace engine
