#pragma once

// Registers every reflected type of the engine, the kit and the game folders with the type
// registry: the one call a tool, a test or the app needs. Idempotent.
void RegisterGameTypes();
