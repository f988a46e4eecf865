/*
 * Picks a palette colour on Awake and writes it into a shader property of the renderer's material.
 * Awake has to run first, as it finds the renderer and the property id that both SetMaterialColor
 * overloads depend on. An empty palette, a missing renderer or a bad index logs a warning and
 * changes no colour.
 */
#include "effects/RendererColorful.h"

#include "platform/core/Debug.h"

using namespace engine;

void RendererColorful::Awake() {
    rdr = GetComponent<Renderer>();
    pro_id = Shader::PropertyToID(colorKey);
    if (colors.empty()) {
        Debug::LogWarning("RendererColorful on " + gameObject()->name() + ": the palette is empty, no colour is set");
        return;
    }
    // -1 asks for a random entry; the pick is stored back, so colorIndex afterwards tells which
    // colour was used.
    if (colorIndex == -1) colorIndex = World::Current()->RandomIndex((int)colors.size());
    SetMaterialColor(colorIndex);
}

void RendererColorful::SetMaterialColor(Color color) {
    Renderer* r = rdr.get();
    if (!r) {
        Debug::LogWarning("RendererColorful on " + gameObject()->name() + ": no renderer on the object");
        return;
    }
    if (std::shared_ptr<Material> m = r->material()) m->SetColor(pro_id, color);
}

// With the default five colours, 0 to 4 are valid; 5 or -1 only logs, as the random choice is made
// in Awake alone.
void RendererColorful::SetMaterialColor(int index) {
    if (index < 0 || index >= (int)colors.size()) {
        Debug::LogWarning("RendererColorful on " + gameObject()->name() + ": colour index " + std::to_string(index) +
                          " is outside the palette of " + std::to_string(colors.size()));
        return;
    }
    SetMaterialColor(colors[(size_t)index]);
}

// The cast picks the index overload, since the bare name of an overloaded method is ambiguous
// here.
void RendererColorful::Reflect(Type<RendererColorful>& t) {
    t.base<Component>()
        .field("colorKey", &RendererColorful::colorKey)
        .field("colors", &RendererColorful::colors)
        .field("colorIndex", &RendererColorful::colorIndex)
        .method("SetMaterialColor", static_cast<void (RendererColorful::*)(int)>(&RendererColorful::SetMaterialColor));
}
