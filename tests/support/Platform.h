// What a test cannot do in the web build (the suite under node): it is skipped there, saying why.
#pragma once

#include <gtest/gtest.h>

// The reasons that come up more than once.
inline constexpr const char* kWebCannotSpawn =
    "simulate plays each run in a process of its own (posix_spawn), which node's build cannot start";
inline constexpr const char* kWebHasNoWindow = "needs a window and a GL context, which node has not";

#ifdef __EMSCRIPTEN__
#define TROOPLINE_SKIP_ON_WEB(why) GTEST_SKIP() << "web build: " << (why)
#else
#define TROOPLINE_SKIP_ON_WEB(why) static_cast<void>(0)
#endif
