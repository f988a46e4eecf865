// The engine's debug log: every line goes to the registered sinks (console, file, capture).
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType { Log, Warning, Error };

struct LogLine {
    LogType type;
    std::string message;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogType type, std::string_view message) = 0;
};

// Coloured console output: warnings yellow, errors red (to stderr).
class ConsoleSink : public LogSink {
public:
    explicit ConsoleSink(bool colour = true) : colour_(colour) {}
    void Write(LogType type, std::string_view message) override;

private:
    bool colour_;
};

// Appends to a file, flushing each line so a crash keeps the log.
class FileSink : public LogSink {
public:
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    bool ok() const { return file_ != nullptr; }
    void Write(LogType type, std::string_view message) override;

private:
    std::FILE* file_ = nullptr;
};

// Keeps every line in memory; tests read it back.
class CaptureSink : public LogSink {
public:
    void Write(LogType type, std::string_view message) override { lines.push_back({type, std::string(message)}); }
    bool Contains(std::string_view text) const;
    size_t Count(std::string_view text) const;
    void Clear() { lines.clear(); }
    std::vector<LogLine> lines;
};

class Debug {
public:
    // On by default in debug builds, off in release; the CLI may switch it.
    static bool isDebugBuild;

    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void Write(LogType type, std::string_view message);

    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    static void ClearSinks();
    // The coloured console is on by default; tests switch it off and capture instead.
    static void SetConsoleEnabled(bool on);
    // Whether plain log lines reach the console too (warnings and errors always do); on by default.
    static void SetConsoleTrace(bool on);
    static bool ConsoleTrace();

private:
    static std::vector<std::shared_ptr<LogSink>>& Sinks();
    static bool consoleEnabled_;
    static bool consoleTrace_;
};

}  // namespace engine
