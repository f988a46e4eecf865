// `troopline simulate`: plays levels many times with the autoplay bot, one child process per run,
// and writes a CSV, a chart report and a summary of how hard each level plays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// One played run; -1 in an army column: the army never got there (or the level has no such stop).
struct SimRun {
    int level = 0;  // 1-based row of the level table
    std::string kind;  // runner (an army runs a path), puzzle (block-roll), other; empty: never loaded
    std::string plan;  // win, lose, random
    int run = 0;
    uint32_t seed = 0;  // the bot's seed for this run
    std::string outcome;  // win, lose, timeout, error
    double seconds = 0;   // game seconds from the tap to the end of the level
    int armyStart = -1;
    int armyAtFight = -1;  // at the `Attack` point
    int armyAtWall = -1;
    int armyAtBoss = -1;
    int soldiersLost = 0;
    int gold = 0;  // gold earned by the run
};

const char* SimCsvHeader();
std::string SimCsvRow(const SimRun& r);
bool ParseSimCsvRow(const std::string& line, SimRun& out);

// The bot's seed of one run: depends only on the command's seed and the run's place, so every run
// can be repeated alone and the CSV does not depend on which process played what.
uint32_t RunSeed(uint32_t seed, int level, const std::string& plan, int run);

// Plays one run in this process (it sets up its own world; meant for a child process).
SimRun PlayOneRun(const std::string& dataRoot, const std::string& saveDir, int level, const std::string& plan, int run,
                  uint32_t seed, double maxSeconds);

// The summary table (one row per level and plan), as plain text.
std::string SimSummaryTable(const std::vector<SimRun>& runs);
// Three charts in one SVG: win rate per level and plan, the difficulty curve, time per level.
std::string SimReportSvg(const std::vector<SimRun>& runs);
// A self-contained page: the charts, the summary table and how the runs were made.
std::string SimReportHtml(const std::vector<SimRun>& runs, const std::string& about);

// The `troopline simulate` command; `args` are the words after "simulate". 0 when every run was
// played to its end, 1 when a run failed to play, 2 when it cannot run.
int RunSimulateCommand(const std::vector<std::string>& args);

}  // namespace app
