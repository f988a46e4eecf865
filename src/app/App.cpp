#include "app/App.h"

#include <cstdio>

namespace app {
int RunApp(int argc, char** argv) {
    std::puts("troopline: the window arrives with the app");
    return 0;
}
}  // namespace app
