// Must not compile: the GL backend belongs to the app, above the tools.
#include "app/Gl.h"
