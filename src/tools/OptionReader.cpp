/*
 * Turns command-line words into checked numbers, a data folder and calls back into the tool that
 * owns the other options. Reading is one pass from left to right whose index is shared by
 * reference with Option and the option callback, so whoever takes a value also steps past it. The
 * first refusal ends the pass, and outputs set before it stay set.
 */
#include "tools/OptionReader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tools {

bool ParseWhole(const std::string& flag, const std::string& text, long long min, long long max, long long& out,
                std::string& error) {
    // strtoll reports overflow through errno and does not clear it, so an old ERANGE would refuse
    // a good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // "12x" stops short of the terminator; empty text reaches it without a digit and needs its own
    // test.
    if (text.empty() || *end != '\0' || errno == ERANGE || v < min || v > max) {
        error = flag + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                ", got '" + text + "'";
        return false;
    }
    out = v;
    return true;
}

bool ParseSeconds(const std::string& flag, const std::string& text, double& out, std::string& error) {
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", which isfinite refuses.
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v) || v < 0) {
        error = flag + " needs a number of seconds (0 or more), got '" + text + "'";
        return false;
    }
    out = v;
    return true;
}

bool ReadToolCommandLine(const std::vector<std::string>& args, const char* tool, bool& help, std::string& dataDir,
                         std::string& error, const std::function<int(size_t& i)>& option,
                         const std::function<bool(const std::string& text)>& word) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--data-dir" || a.rfind("--data-dir=", 0) == 0) {
            Option opt(args, i, error);
            if (!opt.NeedPath("a folder")) return false;
            dataDir = opt.value;
        } else if (a.rfind("-", 0) == 0) {
            const int taken = option(i);
            if (taken < 0) return false;
            if (taken == 0) {
                error = "unknown option " + a + " (see troopline " + tool + " --help)";
                return false;
            }
        } else if (!word(a)) {
            return false;
        }
    }
    return true;
}

}  // namespace tools
