#pragma once

namespace engine {
class TypeRegistry;
}

// Interface types: the panels and their parts, the gold counter, the level display and the news
// badge. Registered after the game flow's types (the panels name its panel identifiers).
void RegisterInterfaceTypes(engine::TypeRegistry& r);
