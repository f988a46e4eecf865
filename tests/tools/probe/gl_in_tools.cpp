// Must not compile: the GL backend is the runtime, beside the tools, not below them.
#include "runtime/Gl.h"
