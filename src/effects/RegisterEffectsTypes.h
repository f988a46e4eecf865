#pragma once

#include "platform/core/Reflection.h"

// Registers the effects folder's reflected types. Safe to call more than once.
void RegisterEffectsTypes(engine::TypeRegistry& r);
