#pragma once

namespace app {

struct AppOptions;

// Parses the command line and runs the game; returns the process exit code.
int RunApp(int argc, char** argv);

// The options of the run in progress (null outside RunApp), for start-up hooks such as --level.
const AppOptions* LaunchOptions();

}  // namespace app
