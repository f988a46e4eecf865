// Textures as the render components see them; the app owns every GPU object behind them.
#pragma once

#include "platform/data/Asset.h"

namespace engine {

class Texture : public Asset {
public:
    int width = 0;
    int height = 0;

    static void Reflect(Type<Texture>& t);
};

// A texture a camera draws into (model images in the UI).
class RenderTexture : public Texture {
public:
    int depth = 24;

    RenderTexture() = default;
    RenderTexture(int w, int h, int depthBits = 24) {
        width = w;
        height = h;
        depth = depthBits;
    }
    // A new texture with the same settings; the GPU side is made separately by the app.
    RenderTexture(const RenderTexture& other) : Texture() {
        width = other.width;
        height = other.height;
        depth = other.depth;
        assetName = other.assetName;
    }

    static void Reflect(Type<RenderTexture>& t);
};

}  // namespace engine
