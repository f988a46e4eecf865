/*
 * Forwards to the game's own registration function, so callers need only this header.
 */
#include "app/Registration.h"

#include "RegisterGameTypes.h"

namespace app {

void RegisterAllTypes() { RegisterGameTypes(); }

}  // namespace app
