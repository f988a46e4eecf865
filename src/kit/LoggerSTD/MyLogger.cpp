/*
 * Sends the three severities through one gate, which drops messages outside debug builds or
 * failing the filter and hands the rest to the engine log.
 */
#include "kit/LoggerSTD/MyLogger.h"

#include <string>

#include "kit/Tools/KitText.h"
#include "platform/core/Debug.h"

namespace Scripts::TamskGameKit::LoggerSTD {

namespace {

void Write(engine::LogType type, std::string_view message, std::string_view filter) {
    // Tested first, so other builds never pay for the regular expression search.
    if (!engine::Debug::isDebugBuild) return;
    if (!MyLogger::Passes(message, filter)) return;
    engine::Debug::Write(type, message);
}

}  // namespace

bool MyLogger::Passes(std::string_view message, std::string_view filter) {
    // An empty filter passes at once, without running the regex.
    return filter.empty() || Tools::RegexFound(filter, message);
}

void MyLogger::Log(std::string_view message, std::string_view filter) {
    Write(engine::LogType::Log, message, filter);
}
void MyLogger::LogWarning(std::string_view message, std::string_view filter) {
    Write(engine::LogType::Warning, message, filter);
}
void MyLogger::LogError(std::string_view message, std::string_view filter) {
    Write(engine::LogType::Error, message, filter);
}

}  // namespace Scripts::TamskGameKit::LoggerSTD
