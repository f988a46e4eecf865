#pragma once

namespace engine {
class TypeRegistry;
}

// Game flow and level panel types (game manager, scene roots, panels, gold counter).
void RegisterFlowTypes(engine::TypeRegistry& r);
