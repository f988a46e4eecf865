// Command texts from arbitrary bytes: every part runs or fails, and handlers see exactly their arguments.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/Command/CommandRunner.h"
#include "platform/core/Debug.h"

using TamskGameKit::Command::CommandRunner;

// Runs the input as one command text against counting handlers, one of them under the empty name,
// and a handler that can throw, then compares the tallies with the returned result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = (engine::Debug::SetConsoleEnabled(false), engine::Debug::isDebugBuild = true, true);
    (void)init;
    std::string text(reinterpret_cast<const char*>(data), size);
    CommandRunner runner;
    size_t calls = 0, argChars = 0;
    auto count = [&](const std::vector<std::string>& args) {
        ++calls;
        for (auto& a : args) {
            if (a.find(' ') != std::string::npos || a.find(';') != std::string::npos) std::abort();
            argChars += a.size();
        }
    };
    runner.RegisterCommand("a", count);
    runner.RegisterCommand("add", count);
    runner.RegisterCommand("", count);
    // Nothing here catches this exception, so RunCommand has to contain it.
    runner.RegisterCommand("x", [](const std::vector<std::string>& args) {
        if (args.size() > 3) throw std::runtime_error("too many");
    });
    bool ok = runner.RunCommand(text);
    if (text.empty() && (ok || calls)) std::abort();
    // Arguments are pieces of the text, so together they cannot be longer than it.
    if (argChars > text.size()) std::abort();
    // One counted call obliges the whole text to report success, even if another part fails.
    if (calls && !ok) std::abort();
    return 0;
}
