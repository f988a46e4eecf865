// What a test cannot do in the web build (the suite under node): it is skipped there, saying why.
#pragma once

#include <gtest/gtest.h>

#ifdef __EMSCRIPTEN__
#define TROOPLINE_SKIP_ON_WEB(why) GTEST_SKIP() << "web build: " << (why)
#else
#define TROOPLINE_SKIP_ON_WEB(why) static_cast<void>(0)
#endif
