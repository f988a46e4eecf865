#include "kit/LoggerSTD/MyLogger.h"

#include <pcre2.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/Debug.h"

namespace Scripts::TamskGameKit::LoggerSTD {

namespace {

struct CodeDeleter {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
using Code = std::shared_ptr<pcre2_code>;

// Compiled filters, so a filtered trace in a hot loop does not recompile each call.
// A pattern that fails to compile is remembered as null. The cache is small and is
// dropped whole when full: filters are few and hand-written.
constexpr size_t kMaxCached = 64;

Code Compile(std::string_view filter) {
    static std::mutex mutex;
    static std::map<std::string, Code, std::less<>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = cache.find(filter); it != cache.end()) return it->second;
    int err = 0;
    PCRE2_SIZE errOffset = 0;
    pcre2_code* raw = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(filter.data()), filter.size(), 0, &err,
                                    &errOffset, nullptr);
    Code code = raw ? Code(raw, CodeDeleter()) : Code();
    if (cache.size() >= kMaxCached) cache.clear();
    cache.emplace(std::string(filter), code);
    return code;
}

void Write(engine::LogType type, std::string_view message, std::string_view filter) {
    if (!engine::Debug::isDebugBuild) return;
    if (!MyLogger::Passes(message, filter)) return;
    engine::Debug::Write(type, message);
}

}  // namespace

bool MyLogger::Passes(std::string_view message, std::string_view filter) {
    if (filter.empty()) return true;
    Code code = Compile(filter);
    if (!code) return false;
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code.get(), nullptr);
    if (!md) return false;
    // A default string_view has a null pointer, which this PCRE2 rejects even at length 0.
    const char* subject = message.data() ? message.data() : "";
    // Any negative result (no match, match limit hit) counts as no match.
    int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(subject), message.size(), 0, 0, md, nullptr);
    pcre2_match_data_free(md);
    return rc >= 0;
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
