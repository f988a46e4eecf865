// Render textures: a camera draws into one (model images in the UI); the app owns the GPU side.
// Image textures are Texture2D, loaded from PNG files by Resources.
#pragma once

#include <memory>

#include "platform/data/Asset.h"

namespace engine {

class RenderTexture : public Texture {
public:
    int depth = 24;

    RenderTexture() : RenderTexture(256, 256) {}
    RenderTexture(int w, int h, int depthBits = 24) : depth(depthBits) {
        width = w;
        height = h;
    }
    // A new texture with the same settings and no GPU copy yet.
    RenderTexture(const RenderTexture& other) : RenderTexture(other.width, other.height, other.depth) {
        assetName = other.assetName;
    }

    static void Reflect(Type<RenderTexture>& t);
};

}  // namespace engine
