#pragma once

#include "platform/core/Reflection.h"

// Registers the path folder's reflected types. Safe to call more than once.
void RegisterPathTypes(engine::TypeRegistry& r);
