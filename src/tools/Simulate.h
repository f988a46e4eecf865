// `troopline simulate`: plays levels many times with the autoplay bot, one child process per run,
// and writes a CSV, a chart report and a summary of how hard each level plays.
#pragma once

#include <string>
#include <vector>

#include "tools/SimulateReport.h"
#include "tools/ToolOptions.h"

namespace tools {

// The bot's seed of one run: depends only on the command's seed and the run's place, so every run
// can be repeated alone and the CSV does not depend on which process played what.
uint32_t RunSeed(uint32_t seed, int level, const std::string& plan, int run);

// Plays one run in this process (it sets up its own world; meant for a child process), recording
// its replay into `replayFile` unless that is empty.
SimRun PlayOneRun(const std::string& dataRoot, const std::string& saveDir, int level, const std::string& plan, int run,
                  uint32_t seed, double maxSeconds, const std::string& replayFile = "");

// The `troopline simulate` command; `args` are the words after "simulate". 0 when every run was
// played to its end, 1 when a run failed to play, 2 when it cannot run.
int RunSimulateCommand(const std::vector<std::string>& args, const DataRootResolver& resolveDataRoot);

}  // namespace tools
