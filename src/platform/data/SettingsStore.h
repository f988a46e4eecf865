// Key-value settings store (ints, floats, strings) kept in two generations on disk and written by a
// background thread, so a crash loses at most the changes of the last frame and never mixes two saves.
//
// File "settings.json" (readable JSON):
//   { "format": "troopline-settings-1", "generation": 7, "crc32": "1c291ca3",
//     "values": { "CurrentGold": {"int": 100}, "Volume": {"float": 0.5}, "Name": {"string": "x"} } }
// "crc32" is the CRC-32 of the generation in decimal, a newline and the compact dump of "values";
// a truncated file fails to parse, an edited or garbled one fails the checksum. Floats are written
// with round-trip precision (non-finite ones as "nan", "inf", "-inf"). Bytes of a string that are not
// valid UTF-8 are stored as U+FFFD.
//
// Writing a snapshot: write "settings.tmp", fsync it, hard-link the current file as "settings.prev.tmp"
// and rename that over "settings.prev.json", rename the tmp file over "settings.json", fsync the folder.
// The current file is a complete generation at every moment, and the previous one is whatever was
// current before. Where hard links are not supported the current file is renamed to the previous one,
// which leaves a moment with only the previous generation on disk; loading falls back to it.
//
// A damaged current file (and a damaged previous one, when neither is good) is renamed to
// "<name>.damaged" at load, so saving never writes over what it held.
//
// Healing: anything that is not a regular file where one of the four files belongs (a folder, a
// FIFO...) is renamed aside ("settings.json.set-aside") with an error, at load and before every
// write, so it never blocks loading or saving. When the current file has gone (deleted while the game
// runs) the next write says so once and writes it afresh; the previous generation is kept if it is
// there, else the new file becomes the previous one too, so a pair exists again.
//
// All members are for the main thread only (the writer thread shares nothing but the pending snapshot).
// The browser build has no threads: there each snapshot is written on the main thread when handed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <sys/types.h>

namespace engine {

enum class SettingsFileKind { Missing, Regular, Other };

// The file operations the store uses; tests replace them to inject faults or to model a disk that
// loses power. Each returns -1 and sets errno on failure, like its POSIX namesake.
struct SettingsFileOps {
    // What is at `path` (following links); never blocks, whatever the entry is.
    std::function<SettingsFileKind(const std::string& path)> kind;
    // Reads a whole regular file into `out` without blocking on other kinds of file: 0, or -1 with
    // errno (ENOENT when missing, EFBIG beyond `maxBytes`, EINVAL when it is not a regular file).
    std::function<int(const std::string& path, std::string& out, size_t maxBytes)> read;
    std::function<int(const std::string& path)> open;  // create or truncate for writing; returns a fd
    std::function<ssize_t(int fd, const char* data, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(const std::string& from, const std::string& to)> link;
    std::function<int(const std::string& from, const std::string& to)> rename;
    std::function<int(const std::string& path)> unlink;
    std::function<int(const std::string& folder)> dirfsync;

    static SettingsFileOps Posix();
};

class SettingsStore {
public:
    using Value = std::variant<int, float, std::string>;
    using Values = std::map<std::string, Value>;

    // Loads from folder (created if missing). Current file "settings.json", previous generation
    // "settings.prev.json".
    explicit SettingsStore(std::string folder);
    SettingsStore(std::string folder, SettingsFileOps ops);
    ~SettingsStore();  // flushes pending snapshot and joins the writer
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // A key has one type; reading it as another type gives the default (reported once per key).
    int GetInt(const std::string& key, int def = 0) const;
    float GetFloat(const std::string& key, float def = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& def = "") const;
    void SetInt(const std::string& key, int v);
    void SetFloat(const std::string& key, float v);
    void SetString(const std::string& key, const std::string& v);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Hands the current values to the writer now (if changed, or if the last write failed) and
    // waits until they are on disk.
    void Save();
    // End of every frame: if anything changed, hand a snapshot to the writer (only the newest pending
    // snapshot is written). Never waits for the disk.
    void EndOfFrame();
    // Waits until the writer has nothing left to do.
    void WaitIdle();

    const std::string& folder() const { return folder_; }
    // "" when the current file was good (or neither file exists yet); otherwise what loading found.
    const std::string& loadReport() const { return loadReport_; }
    const Values& values() const { return values_; }
    // How many generations have been written so far (a browser flushes its storage after each).
    unsigned long long writtenGenerations() const { return written_.load(std::memory_order_acquire); }

    // Replaces the writer's file operations (waits for the writer first).
    void SetFileOps(SettingsFileOps ops);

    std::string CurrentPath() const;
    std::string PreviousPath() const;

private:
    template <class T>
    const T* Typed(const std::string& key, const char* wanted) const;
    void Load();
    void Hand();
    void WriterLoop();
    bool WriteSnapshot(const Values& values, const SettingsFileOps& ops);
    void FlushWriterLog();
    // Renames a non-regular entry at `path` out of the way; "" when nothing was there, else the
    // line to report.
    std::string SetAside(const std::string& path, const SettingsFileOps& ops) const;
    std::vector<std::string> OwnPaths() const;

    std::string folder_;
    std::string loadReport_;
    Values values_;
    bool changed_ = false;
    mutable std::set<std::string> wrongTypeReported_;

    // Shared with the writer thread, guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable workCv_;
    std::condition_variable idleCv_;
    Values pending_;
    bool hasPending_ = false;
    bool busy_ = false;
    bool writerWaiting_ = false;
    bool stop_ = false;
    bool writeFailed_ = false;
    // The log is not thread-safe: the main thread writes these, errors and warnings.
    std::vector<std::pair<bool, std::string>> writerLog_;
    std::atomic<bool> logPending_{false};
    std::atomic<unsigned long long> written_{0};
    std::shared_ptr<const SettingsFileOps> ops_;

    // Writer thread only (set before it starts).
    Values writing_;
    unsigned long long generation_ = 0;
    bool currentValid_ = false;  // whether settings.json holds a good generation worth keeping
    std::string lastFailure_;    // a failure repeated save after save is logged once

    std::thread writer_;
};

}  // namespace engine
