#pragma once

#include "platform/core/Reflection.h"

// Registers the kit's reflected types (components bound from data). Safe to call more than once.
void RegisterKitTypes(engine::TypeRegistry& r);
