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
    // `--levels Level7-Level9`: ends given by name, found in the level table once the data folder is known.
    std::string levelFromName, levelToName;
    int runs = 10;
    std::vector<std::string> plans{"win", "lose", "random"};
    unsigned seed = 1;
    int jobs = 0;  // 0: every core
    std::string outDir = "simulation";
    std::string dataDir;
    double maxSeconds = 600;  // game seconds before a run counts as timed out
    // `--shard K/N`: only the K-th (1-based) of N disjoint parts of the runs; 0: all of them.
    int shardIndex = 0;
    int shardCount = 0;
    // `--shard-from-env`: K and N from a batch scheduler's variables (`--shard-count N` where the
    // scheduler does not tell the count).
    bool shardFromEnv = false;
    int shardCountGiven = 0;
    bool help = false;
    // Internal: one run in a child process, writing its CSV row to `result`.
    int childRun = -1;
    std::string result;
};
bool ParseSimulateCommandLine(const std::vector<std::string>& args, SimulateOptions& out, std::string& error);
const char* SimulateUsageText();

// Reads an environment variable; null when it is not set.
using EnvLookup = std::function<const char*(const char* name)>;
// The shard of a job array, 1-based `k` of `n`: Slurm's SLURM_ARRAY_TASK_ID (counted from
// SLURM_ARRAY_TASK_MIN in steps of SLURM_ARRAY_TASK_STEP) of SLURM_ARRAY_TASK_COUNT, or Kubernetes'
// JOB_COMPLETION_INDEX (from 0) of `countGiven`. `countGiven` 0: none given. False with a line
// naming the variable when they do not make a shard.
bool ShardFromEnvironment(const EnvLookup& env, int countGiven, int& k, int& n, std::string& error);

// `troopline simulate merge DIR... [--out DIR]`.
struct SimulateMergeOptions {
    std::vector<std::string> shardDirs;
    std::string outDir = "simulation";
    bool help = false;
};
bool ParseSimulateMergeCommandLine(const std::vector<std::string>& args, SimulateMergeOptions& out, std::string& error);
const char* SimulateMergeUsageText();

}  // namespace tools
