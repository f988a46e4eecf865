// Must not compile: the tools run without a window, so SDL is not on their include root.
#include "SDL.h"
