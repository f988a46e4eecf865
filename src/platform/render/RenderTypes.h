#pragma once

#include "platform/core/Reflection.h"

namespace engine {

// Registers meshes, materials, textures, renderers, cameras, particle systems and lights. Idempotent.
void RegisterRenderTypes(TypeRegistry& r);

}  // namespace engine
