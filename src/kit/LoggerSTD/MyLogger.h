// The kit's one way of writing diagnostics: debug builds only, optionally filtered by a regular expression.
#pragma once

#include <string_view>

namespace Scripts::TamskGameKit::LoggerSTD {

class MyLogger {
public:
    // Writes `message` unchanged at its severity when the build is a debug build and either `filter`
    // is empty or the message contains a match of `filter` (PCRE2 syntax, searched anywhere).
    // A filter that does not compile writes nothing.
    static void Log(std::string_view message, std::string_view filter = "");
    static void LogWarning(std::string_view message, std::string_view filter = "");
    static void LogError(std::string_view message, std::string_view filter = "");

    // True when `message` passes `filter` (empty passes everything; an invalid pattern passes nothing).
    static bool Passes(std::string_view message, std::string_view filter);
};

}  // namespace Scripts::TamskGameKit::LoggerSTD
