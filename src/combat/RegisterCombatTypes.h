#pragma once

#include "platform/core/Reflection.h"

// Registers the combat folder's reflected types. Safe to call more than once.
void RegisterCombatTypes(engine::TypeRegistry& r);
