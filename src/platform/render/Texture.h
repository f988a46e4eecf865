// Render textures: a camera draws into one (model images in the UI); the app owns the GPU side.
// Image textures are Texture2D, loaded from PNG files by Resources.
#pragma once

#include <memory>

#include "platform/data/Asset.h"

namespace engine {

class RenderTexture : public Asset {
public:
    int width = 256;
    int height = 256;
    int depth = 24;
    // Whatever the renderer keeps for its GPU copy; never copied or saved.
    mutable std::shared_ptr<void> native;

    RenderTexture() = default;
    RenderTexture(int w, int h, int depthBits = 24) : width(w), height(h), depth(depthBits) {}
    // A new texture with the same settings and no GPU copy yet.
    RenderTexture(const RenderTexture& other) : Asset(), width(other.width), height(other.height), depth(other.depth) {
        assetName = other.assetName;
    }

    static void Reflect(Type<RenderTexture>& t);
};

}  // namespace engine
