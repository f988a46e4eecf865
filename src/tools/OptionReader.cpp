#include "tools/OptionReader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tools {

bool ParseWhole(const std::string& flag, const std::string& text, long long min, long long max, long long& out,
                std::string& error) {
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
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
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v) || v < 0) {
        error = flag + " needs a number of seconds (0 or more), got '" + text + "'";
        return false;
    }
    out = v;
    return true;
}

}  // namespace tools
