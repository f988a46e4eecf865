#pragma once

#include "platform/core/Reflection.h"

// Registers the army folder's reflected types. Safe to call more than once.
void RegisterArmyTypes(engine::TypeRegistry& r);
