#pragma once

namespace app {
// Registers every reflected type of the engine and the game with the type registry. Idempotent.
void RegisterAllTypes();
}
