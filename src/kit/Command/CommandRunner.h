// Runs text commands ("name arg arg;name arg") against handlers registered by name.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace TamskGameKit::Command {

class CommandRunner {
public:
    using Handler = std::function<void(const std::vector<std::string>& args)>;

    static CommandRunner& Instance();

    std::map<std::string, Handler> registerCommandDict;

    bool RegisterCommand(const std::string& command, Handler runner);
    // Every ";"-separated part in order; true when at least one part succeeded.
    bool RunCommand(const std::string& command);
    // One command: name and arguments separated by single spaces, no trimming or quoting.
    // A handler that throws counts as a failed command.
    bool RunSingleCommand(const std::string& command);
};

}  // namespace TamskGameKit::Command
