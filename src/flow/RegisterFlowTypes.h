#pragma once

namespace engine {
class TypeRegistry;
}

// Game flow types (game manager, its tables and configuration, scene roots).
void RegisterFlowTypes(engine::TypeRegistry& r);
