// Runs the built troopline executable as a child process, for whole-program tests.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ProcessResult {
    int exitCode = -1;  // 128 + signal when killed by one
    std::string out;
    std::string err;
};

// Environment changes for the child: a value sets the variable, nullopt removes it.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// `workDir` receives the captured output files.
ProcessResult RunTroopline(const std::vector<std::string>& args, const EnvChanges& env, const std::string& workDir);
// Any program, found on PATH as a shell would.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args, const EnvChanges& env,
                         const std::string& workDir);

// The whole file, or "" when it cannot be read.
std::string ReadAll(const std::string& path);
// How many times `what` stands in `text`, not overlapping.
size_t Count(const std::string& text, const std::string& what);

// Keeps the child away from any display: no X, no Wayland, an SDL video driver that does not exist.
EnvChanges NoDisplay();

}  // namespace testing_support
