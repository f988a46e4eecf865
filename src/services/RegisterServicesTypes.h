#pragma once

#include "platform/core/Reflection.h"

// Registers the services folder's reflected types. Safe to call more than once.
void RegisterServicesTypes(engine::TypeRegistry& r);
