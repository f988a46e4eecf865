#pragma once

#include "platform/core/Reflection.h"

// Registers the puzzle folder's reflected types. Safe to call more than once.
void RegisterPuzzleTypes(engine::TypeRegistry& r);
