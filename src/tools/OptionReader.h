// Reading command-line options: "--flag value" or "--flag=value", whole numbers and seconds, with
// one-line messages for what is wrong. Shared by the game's command line and the tools'.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tools {

// False with a message naming the flag when `text` is not a whole number in [min, max].
bool ParseWhole(const std::string& flag, const std::string& text, long long min, long long max, long long& out,
                std::string& error);
// False with a message naming the flag when `text` is not a finite number of seconds >= 0.
bool ParseSeconds(const std::string& flag, const std::string& text, double& out, std::string& error);

// One option word and, when it takes one, its value: "--flag value" or "--flag=value".
struct Option {
    const std::vector<std::string>& args;
    size_t& i;
    std::string& error;
    std::string flag, value;
    bool inlineValue = false;

    Option(const std::vector<std::string>& a, size_t& at, std::string& err) : args(a), i(at), error(err), flag(a[at]) {
        if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
            inlineValue = true;
        }
    }
    bool NeedValue(const char* what) {
        if (inlineValue) return true;
        // "--log --debug" is a forgotten value, not a file called "--debug".
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
            error = flag + " needs " + what;
            return false;
        }
        value = args[++i];
        return true;
    }
    // A file or folder: "--log=" names nothing.
    bool NeedPath(const char* what) {
        if (!NeedValue(what)) return false;
        if (!value.empty()) return true;
        error = flag + " needs a non-empty value";
        return false;
    }
    bool NoValue() {
        if (!inlineValue) return true;
        error = flag + " takes no value";
        return false;
    }
};

// The command line of a tool that takes `--help` (or `-h`), `--data-dir DIR`, options of its own and
// plain words. `option(i)` sees every other word that starts with "-": 1 taken (it may move `i` on
// past its value), 0 not one of its own, -1 refused with `error` set. `word(text)` takes a plain word
// or refuses it with `error` set. An option that is nobody's is named with "see troopline TOOL --help".
bool ReadToolCommandLine(const std::vector<std::string>& args, const char* tool, bool& help, std::string& dataDir,
                         std::string& error, const std::function<int(size_t& i)>& option,
                         const std::function<bool(const std::string& text)>& word);

}  // namespace tools
