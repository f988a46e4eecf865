/*
 * Holds the OpenGL function pointers and fills them from the current context through SDL. The
 * pointers start null, so Load must succeed before any of them is called.
 */
#include "runtime/Gl.h"

#include "SDL.h"

namespace app::gl {

#define TROOPLINE_GL_DEFINE(type, name) type name = nullptr;
TROOPLINE_GL_FUNCTIONS(TROOPLINE_GL_DEFINE)
#undef TROOPLINE_GL_DEFINE

namespace {
// Set only after the whole list has resolved, and reset at the start of each Load, so a failed
// reload reads as not loaded.
bool loaded_ = false;
}

bool Load(std::string& error) {
    loaded_ = false;
// #name yields the plain driver name, such as "glClear", although the variable lives in a
// namespace. The return leaves Load itself at the first missing entry, with later pointers not
// updated.
#define TROOPLINE_GL_LOAD(type, name)                                        \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));             \
    if (!name) {                                                             \
        error = "the OpenGL driver lacks " #name;                            \
        return false;                                                        \
    }
    TROOPLINE_GL_FUNCTIONS(TROOPLINE_GL_LOAD)
#undef TROOPLINE_GL_LOAD
    loaded_ = true;
    return true;
}

bool loaded() { return loaded_; }

}  // namespace app::gl
