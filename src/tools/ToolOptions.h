// Command lines of the tools: `troopline check` and `troopline simulate`.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tools {

// Finds the data root (the folder holding Resources/) for a `--data-dir` value, empty when none was
// given; false with a one-line reason. The app hands its own search to the tools.
using DataRootResolver = std::function<bool(const std::string& requested, std::string& out, std::string& error)>;

// `troopline check [--data-dir DIR] [FILE...]`.
struct CheckOptions {
    std::vector<std::string> files;  // empty: the shipped level table and its levels
    std::string dataDir;             // empty: the built-in search
    bool help = false;
};
bool ParseCheckCommandLine(const std::vector<std::string>& args, CheckOptions& out, std::string& error);
const char* CheckUsageText();

// `troopline simulate [--levels A-B] [--runs N] [--plan win|lose|random] [--seed S] [--jobs J] [--out DIR]`.
struct SimulateOptions {
    int levelFrom = 1;
    int levelTo = -1;  // < 0: the last level of the table
    int runs = 10;
    std::vector<std::string> plans{"win", "lose", "random"};
    unsigned seed = 1;
    int jobs = 0;  // 0: every core
    std::string outDir = "simulation";
    std::string dataDir;
    double maxSeconds = 600;  // game seconds before a run counts as timed out
    bool help = false;
    // Internal: one run in a child process, writing its CSV row to `result`.
    int childRun = -1;
    std::string result;
};
bool ParseSimulateCommandLine(const std::vector<std::string>& args, SimulateOptions& out, std::string& error);
const char* SimulateUsageText();

}  // namespace tools
