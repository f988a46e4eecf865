// Gives a renderer one colour of a small palette (at random or by index), written into a named
// colour property of its own material.
#pragma once

#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/render/Renderer.h"

class RendererColorful : public engine::Component {
public:
    std::string colorKey = "_BaseColor";
    std::vector<engine::Color> colors = std::vector<engine::Color>(5, engine::Color(0, 0, 0, 0));
    int colorIndex = -1;
    engine::Ref<engine::Renderer> rdr;
    int pro_id = -1;

    void Awake() override;

    void SetMaterialColor(engine::Color color);
    void SetMaterialColor(int index);

    static void Reflect(engine::Type<RendererColorful>& t);
};
