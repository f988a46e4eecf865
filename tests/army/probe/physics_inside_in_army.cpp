// Must not compile: a game file reaching into the physics records; the game sees Physics.h only.
#include "platform/physics/internal/PhysicsInternal.h"
