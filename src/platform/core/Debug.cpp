/*
 * Sends log lines to the console and to the registered sinks. Log, LogWarning and LogError all end
 * in Debug::Write, which holds one mutex while it prints the line and hands it to each sink in
 * turn. Adding and removing sinks takes the same mutex, so the list does not change under a writer
 * on another thread.
 */
#include "platform/core/Debug.h"

#include <algorithm>
#include <cstdio>

namespace engine {

#ifdef NDEBUG
bool Debug::isDebugBuild = false;
#else
bool Debug::isDebugBuild = true;
#endif
bool Debug::consoleEnabled_ = true;
bool Debug::consoleTrace_ = true;

void ConsoleSink::Write(LogType type, std::string_view message) {
    std::FILE* out = type == LogType::Log ? stdout : stderr;
    const char* pre = "";
    const char* post = "";
    if (colour_) {
        if (type == LogType::Warning) pre = "\033[33m", post = "\033[0m";
        if (type == LogType::Error) pre = "\033[31m", post = "\033[0m";
    }
    // A string_view need not end in a zero byte, so the length is passed along.
    std::fprintf(out, "%s%.*s%s\n", pre, (int)message.size(), message.data(), post);
}

// Append mode keeps earlier content. If the file can't be opened, file_ is null and Write drops
// its lines.
FileSink::FileSink(const std::string& path) { file_ = std::fopen(path.c_str(), "a"); }
FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}
void FileSink::Write(LogType type, std::string_view message) {
    if (!file_) return;
    const char* tag = type == LogType::Log ? "" : (type == LogType::Warning ? "[warning] " : "[error] ");
    std::fprintf(file_, "%s%.*s\n", tag, (int)message.size(), message.data());
    std::fflush(file_);
}

bool CaptureSink::Contains(std::string_view text) const { return Count(text) > 0; }
// Counts matching lines, not occurrences: "a" is counted once in "banana". An empty text matches
// every line.
size_t CaptureSink::Count(std::string_view text) const {
    return (size_t)std::count_if(lines.begin(), lines.end(),
                                 [&](const LogLine& l) { return l.message.find(text) != std::string::npos; });
}

std::vector<std::shared_ptr<LogSink>>& Debug::Sinks() {
    // Built on first use, so other static initialisers can already log or add sinks.
    static std::vector<std::shared_ptr<LogSink>> sinks;
    return sinks;
}

void Debug::Log(std::string_view m) { Write(LogType::Log, m); }
void Debug::LogWarning(std::string_view m) { Write(LogType::Warning, m); }
void Debug::LogError(std::string_view m) { Write(LogType::Error, m); }

// Lines may come from a background thread (the settings writer); one line is written at a time.
static std::recursive_mutex& LogMutex() {
    // Recursive because a sink may log or change the sink list from inside its own Write; a plain
    // mutex would deadlock there.
    static std::recursive_mutex m;
    return m;
}

void Debug::Write(LogType type, std::string_view message) {
#ifdef __EMSCRIPTEN__
    static ConsoleSink console(false);  // a browser's console prints escape codes as they are
#else
    static ConsoleSink console;
#endif
    std::lock_guard<std::recursive_mutex> lock(LogMutex());
    if (consoleEnabled_ && (type != LogType::Log || consoleTrace_)) console.Write(type, message);
    // Copy: a sink may remove itself while writing.
    auto sinks = Sinks();
    // The copied pointers also keep a sink alive until the loop ends, even if it was removed
    // meanwhile.
    for (auto& s : sinks) s->Write(type, message);
}

void Debug::AddSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard<std::recursive_mutex> lock(LogMutex());
    Sinks().push_back(std::move(sink));
}
void Debug::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard<std::recursive_mutex> lock(LogMutex());
    auto& s = Sinks();
    // Drops every registration of this sink; one added twice receives each line twice until then.
    s.erase(std::remove(s.begin(), s.end(), sink), s.end());
}
void Debug::ClearSinks() {
    std::lock_guard<std::recursive_mutex> lock(LogMutex());
    Sinks().clear();
}
void Debug::SetConsoleEnabled(bool on) { consoleEnabled_ = on; }
void Debug::SetConsoleTrace(bool on) { consoleTrace_ = on; }
bool Debug::ConsoleTrace() { return consoleTrace_; }

}  // namespace engine
