/*
 * Keeps typed settings in memory and saves them as a checksummed JSON file with the previous
 * generation beside it. Setters change values_ and set changed_; EndOfFrame or Save then hands a
 * full copy to the writer thread, which writes a temporary file and renames it into place. mutex_
 * guards the handover, the flags and the queued log lines, but not values_ or changed_, so getters
 * and setters belong on one thread. generation_ and currentValid_ are set by Load before the
 * writer starts and by WriteSnapshot afterwards.
 */
#include "platform/data/SettingsStore.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/core/Debug.h"

namespace engine {

namespace {

using json = nlohmann::json;

// A file with another format string counts as corrupt, so changing this makes existing saves be
// renamed aside and the settings start empty.
constexpr const char* kFormat = "troopline-settings-1";
constexpr const char* kCurrentName = "settings.json";
constexpr const char* kPreviousName = "settings.prev.json";
// The temporary files sit in the save folder itself because rename and hard links work only within
// one file system.
constexpr const char* kTmpName = "settings.tmp";
constexpr const char* kPrevTmpName = "settings.prev.tmp";
constexpr long kMaxFileBytes = 64L << 20;

// Table-driven standard CRC-32; the text "123456789" gives cbf43926. Files on disk depend on this
// result, so any change to it makes them fail their checksum.
std::uint32_t Crc32(const std::string& data) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char ch : data) crc = table[(crc ^ ch) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Always eight digits, so 0xab becomes "000000ab"; the ninth byte of the buffer is for the
// terminator.
std::string Hex8(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// Bytes that are not valid UTF-8 are replaced instead of making dump throw; an exception on the
// writer thread would end the process.
std::string Dump(const json& j, int indent = -1) {
    return j.dump(indent, ' ', false, json::error_handler_t::replace);
}

// Hashes the generation, a newline and the compact dump, such as 7 and then {"a":{"int":1}}. The
// file's own indentation does not count, and objects keep their keys sorted, so values parsed back
// from disk give the same text as when they were saved.
std::string ChecksumOf(unsigned long long generation, const json& values) {
    return Hex8(Crc32(std::to_string(generation) + "\n" + Dump(values)));
}

std::string Join(const std::string& folder, const char* name) {
    return (std::filesystem::path(folder) / name).string();
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// values and generation mean something only when kind is Good; detail is filled for Unreadable and
// Corrupt.
struct FileState {
    enum Kind { Good, Missing, Unreadable, Corrupt } kind = Missing;
    std::string detail;
    SettingsStore::Values values;
    unsigned long long generation = 0;

    std::string Describe() const {
        switch (kind) {
            case Good: return "is good";
            case Missing: return "is missing";
            case Unreadable: return "cannot be read (" + detail + ")";
            case Corrupt: return "is corrupt (" + detail + ")";
        }
        return "";
    }
};

FileState Corrupt(std::string detail) {
    FileState s;
    s.kind = FileState::Corrupt;
    s.detail = std::move(detail);
    return s;
}

// One entry of "values": {"int": n}, {"float": x} or {"string": s}; "" when good, else why not.
std::string ParseEntry(const json& e, SettingsStore::Value& out) {
    if (!e.is_object() || e.size() != 1) return "must be an object with one of \"int\", \"float\", \"string\"";
    const std::string& type = e.begin().key();
    const json& v = e.begin().value();
    if (type == "int") {
        // The unsigned case comes first because is_number_integer is true for it as well, and a
        // huge value read as long long could turn negative and pass. 2147483648 is refused here,
        // while -2147483648 passes below.
        if (v.is_number_unsigned()) {
            if (v.get<unsigned long long>() > (unsigned long long)INT_MAX) return "int out of range";
            out = (int)v.get<unsigned long long>();
        } else if (v.is_number_integer()) {
            long long n = v.get<long long>();
            if (n < INT_MIN || n > INT_MAX) return "int out of range";
            out = (int)n;
        } else {
            return "\"int\" must be a whole number";
        }
    } else if (type == "float") {
        if (v.is_number()) {
            out = (float)v.get<double>();
        } else if (v == "nan") {
            out = std::nanf("");
        } else if (v == "inf") {
            out = INFINITY;
        } else if (v == "-inf") {
            out = -INFINITY;
        } else {
            return "\"float\" must be a number, \"nan\", \"inf\" or \"-inf\"";
        }
    } else if (type == "string") {
        if (!v.is_string()) return "\"string\" must be a string";
        out = v.get<std::string>();
    } else {
        return "unknown type " + Quote(type);
    }
    return "";
}

// Reads and checks a file in full before anything of it is used. Each failed check returns a fresh
// Corrupt state, so values from a half-read file never reach the caller.
FileState ReadSettingsFile(const std::string& path, const SettingsFileOps& ops) {
    FileState st;
    std::string text;
    // Relies on read setting errno when it fails, since errno alone decides between missing,
    // corrupt and unreadable.
    if (ops.read(path, text, (size_t)kMaxFileBytes) != 0) {
        if (errno == ENOENT) return st;
        if (errno == EFBIG) return Corrupt("larger than " + std::to_string(kMaxFileBytes) + " bytes");
        st.kind = FileState::Unreadable;
        st.detail = errno == EINVAL ? "not a regular file" : std::strerror(errno);
        return st;
    }
    if (text.empty()) return Corrupt("empty file");

    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        return Corrupt("not valid JSON at byte " + std::to_string(e.byte));
    } catch (const json::exception&) {
        // A number beyond a double (1e999) is a range error, not a parse error.
        return Corrupt("a number is out of range");
    }
    if (!doc.is_object()) return Corrupt("not a JSON object");
    auto format = doc.find("format");
    if (format == doc.end() || *format != kFormat)
        return Corrupt("field \"format\" must be " + Quote(kFormat));
    auto gen = doc.find("generation");
    // The unsigned test refuses both -1 and 1.5.
    if (gen == doc.end() || !gen->is_number_unsigned())
        return Corrupt("field \"generation\" must be a whole number >= 0");
    auto crc = doc.find("crc32");
    if (crc == doc.end() || !crc->is_string()) return Corrupt("field \"crc32\" is missing");
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) return Corrupt("field \"values\" must be an object");

    st.generation = gen->get<unsigned long long>();
    std::string expected = ChecksumOf(st.generation, *values);
    if (crc->get<std::string>() != expected)
        return Corrupt("checksum mismatch: field \"crc32\" is " + Quote(crc->get<std::string>()) +
                       ", the contents give " + Quote(expected));
    // One bad entry rejects the whole file, even with a matching checksum, so that Load falls back
    // to a complete older generation and not to a partial set.
    for (const auto& [key, entry] : values->items()) {
        SettingsStore::Value v;
        std::string why = ParseEntry(entry, v);
        if (!why.empty()) return Corrupt("field " + Quote("values." + key) + " " + why);
        st.values.emplace(key, std::move(v));
    }
    st.kind = FileState::Good;
    return st;
}

std::string Serialize(const SettingsStore::Values& values, unsigned long long generation) {
    json vals = json::object();
    for (const auto& [key, v] : values) {
        if (const int* i = std::get_if<int>(&v)) {
            vals[key] = {{"int", *i}};
        } else if (const float* f = std::get_if<float>(&v)) {
            // Every float fits a double exactly, so the cast back in ParseEntry returns the same
            // value.
            if (std::isfinite(*f))
                vals[key] = {{"float", (double)*f}};
            else
                vals[key] = {{"float", std::isnan(*f) ? "nan" : (*f > 0 ? "inf" : "-inf")}};
        } else {
            vals[key] = {{"string", std::get<std::string>(v)}};
        }
    }
    json doc = json::object();
    doc["format"] = kFormat;
    doc["generation"] = generation;
    // Must come before the move below, which leaves vals empty.
    doc["crc32"] = ChecksumOf(generation, vals);
    doc["values"] = std::move(vals);
    return Dump(doc, 2) + "\n";
}

// Tells a file system that cannot make this hard link from a real failure such as a full disk.
// Only for these errors does WriteSnapshot rename the current file instead of linking it.
bool LinkUnsupported(int err) {
    return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EXDEV || err == EMLINK || err == ENOSYS;
}

}  // namespace

SettingsFileOps SettingsFileOps::Posix() {
    SettingsFileOps ops;
    ops.kind = [](const std::string& path) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            // A dangling link or an empty place; other errors show when the file is used.
            return errno == ENOENT || errno == ENOTDIR ? SettingsFileKind::Missing : SettingsFileKind::Regular;
        return S_ISREG(st.st_mode) ? SettingsFileKind::Regular : SettingsFileKind::Other;
    };
    ops.read = [](const std::string& path, std::string& out, size_t maxBytes) {
        // Non-blocking, so a FIFO in the file's place cannot hang start-up.
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return -1;
        auto fail = [fd](int err) {
            ::close(fd);
            // Set after the close, which may itself change errno; ReadSettingsFile decides by this
            // value.
            errno = err;
            return -1;
        };
        struct stat st;
        // Asks about the open descriptor and not the path, so the file checked is the file read
        // even if the name is replaced meanwhile.
        if (::fstat(fd, &st) != 0) return fail(errno);
        if (!S_ISREG(st.st_mode)) return fail(EINVAL);
        out.clear();
        char buf[8192];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail(errno);
            if (n == 0) break;
            out.append(buf, (size_t)n);
            // Tested after each block, so memory use stays within one 8192-byte block of the
            // limit; a file of exactly maxBytes still passes.
            if (out.size() > maxBytes) return fail(EFBIG);
        }
        ::close(fd);
        return 0;
    };
    ops.open = [](const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); };
    ops.write = [](int fd, const char* data, size_t size) { return ::write(fd, data, size); };
    ops.fsync = [](int fd) { return ::fsync(fd); };
    ops.close = [](int fd) { return ::close(fd); };
    ops.link = [](const std::string& from, const std::string& to) { return ::link(from.c_str(), to.c_str()); };
    ops.rename = [](const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()); };
    ops.unlink = [](const std::string& path) { return ::unlink(path.c_str()); };
    // A rename is an entry in the folder, so the folder must be synced too before the new name is
    // sure to survive a power cut.
    ops.dirfsync = [](const std::string& folder) {
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return -1;
        int r = ::fsync(fd);
        int err = errno;
        ::close(fd);
        errno = err;
        return r;
    };
    return ops;
}

SettingsStore::SettingsStore(std::string folder) : SettingsStore(std::move(folder), SettingsFileOps::Posix()) {}

SettingsStore::SettingsStore(std::string folder, SettingsFileOps ops)
    : folder_(folder.empty() ? std::string(".") : std::move(folder)),
      ops_(std::make_shared<const SettingsFileOps>(std::move(ops))) {
    // Runs before the writer thread exists, so it can set the fields the writer uses without the
    // lock.
    Load();
#ifndef __EMSCRIPTEN__
    writer_ = std::thread([this] { WriterLoop(); });
#endif
}

SettingsStore::~SettingsStore() {
    // Changes made since the last frame end are handed over first. WriterLoop looks for a pending
    // snapshot before it obeys stop_, so the join waits until this one has been tried.
    if (changed_) Hand();
#ifndef __EMSCRIPTEN__
    {
        // stop_ is set under the mutex so that the writer cannot miss it between testing its
        // condition and going to sleep.
        std::lock_guard lk(mutex_);
        stop_ = true;
    }
    workCv_.notify_one();
    writer_.join();
#endif
    FlushWriterLog();
}

std::string SettingsStore::CurrentPath() const { return Join(folder_, kCurrentName); }

std::vector<std::string> SettingsStore::OwnPaths() const {
    return {CurrentPath(), PreviousPath(), Join(folder_, kTmpName), Join(folder_, kPrevTmpName)};
}

namespace {
// Renames `path` to the first free "<path><suffix>[-n]"; that name, or "" with errno set.
std::string MoveAside(const std::string& path, const char* suffix, const SettingsFileOps& ops) {
    // Tries settings.json.damaged, then settings.json.damaged-2 and so on up to -100.
    for (int n = 1; n <= 100; ++n) {
        std::string aside = path + suffix;
        if (n > 1) aside += '-' + std::to_string(n);
        // A taken name is skipped because rename would silently replace the file there, and with
        // it an earlier copy.
        if (ops.kind(aside) != SettingsFileKind::Missing) continue;
        return ops.rename(path, aside) == 0 ? aside : std::string();
    }
    errno = EEXIST;
    return "";
}
}  // namespace

// Returns the line to log, or an empty string when the path is missing or a regular file. It
// leaves logging to the caller because it also runs on the writer thread, where lines are queued.
std::string SettingsStore::SetAside(const std::string& path, const SettingsFileOps& ops) const {
    if (ops.kind(path) != SettingsFileKind::Other) return "";
    const std::string head = "settings: " + path + " is not a regular file";
    std::string aside = MoveAside(path, ".set-aside", ops);
    if (!aside.empty()) return head + "; moved it aside to " + aside;
    return head + " and it could not be moved aside (" + std::strerror(errno) + ")";
}

std::string SettingsStore::PreviousPath() const { return Join(folder_, kPreviousName); }

void SettingsStore::Load() {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
        loadReport_ = "settings: cannot create the save folder " + folder_ + " (" + ec.message() +
                      "); settings will not be kept";
        Debug::LogError(loadReport_);
        return;
    }
    // Nothing but regular files may stand in the store's places, or loading and saving would block.
    for (const std::string& p : OwnPaths()) {
        std::string line = SetAside(p, *ops_);
        if (!line.empty()) Debug::LogError(line);
    }
    const std::string cur = CurrentPath(), prev = PreviousPath();
    FileState c = ReadSettingsFile(cur, *ops_);
    if (c.kind == FileState::Good) {
        values_ = std::move(c.values);
        generation_ = c.generation;
        currentValid_ = true;
        return;
    }
    // The current file is not usable; never keep it as the previous generation.
    currentValid_ = false;
    FileState p = ReadSettingsFile(prev, *ops_);
    // Nothing is reported here, and loadReport_ is not set.
    if (c.kind == FileState::Missing && p.kind == FileState::Missing) return;  // first launch
    std::string head = "settings: current file " + cur + " " + c.Describe();
    // A damaged or unreadable file is kept beside the store for whoever wants to look into it (an
    // unreadable one may hold all the progress, behind a wrong permission); the next save would
    // otherwise write over it.
    auto keepDamaged = [&](const FileState& f, const std::string& path) {
        if (f.kind != FileState::Corrupt && f.kind != FileState::Unreadable) return std::string();
        const bool damaged = f.kind == FileState::Corrupt;
        std::string aside = MoveAside(path, damaged ? ".damaged" : ".unreadable", *ops_);
        if (aside.empty())
            return "; it could not be kept aside (" + std::string(std::strerror(errno)) + ")";
        return std::string(damaged ? "; the damaged file is kept as " : "; the unreadable file is kept as ") + aside;
    };
    if (p.kind == FileState::Good) {
        values_ = std::move(p.values);
        // Numbering goes on from the generation loaded: if 41 was corrupt and 40 is good, the next
        // save writes 41 again. currentValid_ stays false, so that save leaves the good previous
        // file alone.
        generation_ = p.generation;
        loadReport_ = head + "; loaded the previous generation" + keepDamaged(c, cur);
        Debug::LogWarning(loadReport_);
        return;
    }
    if (p.kind == FileState::Missing)
        loadReport_ = head + " and there is no previous generation; starting with empty settings" + keepDamaged(c, cur);
    else
        loadReport_ = head + " and the previous generation " + prev + " " + p.Describe() +
                      "; starting with empty settings" + keepDamaged(c, cur) + keepDamaged(p, prev);
    Debug::LogError(loadReport_);
}

namespace {
const char* TypeName(const SettingsStore::Value& v) {
    return std::holds_alternative<int>(v) ? "an int" : std::holds_alternative<float>(v) ? "a float" : "a string";
}
}  // namespace

// Points into values_, so the result holds only until that key is changed or deleted. Null means
// absent or of another type; there is no conversion, so GetFloat on a key stored as an int gives
// the default.
template <class T>
const T* SettingsStore::Typed(const std::string& key, const char* wanted) const {
    auto it = values_.find(key);
    if (it == values_.end()) return nullptr;
    if (const T* v = std::get_if<T>(&it->second)) return v;
    // A value of another type reads as absent, so the caller's default applies and its next store
    // writes a good value; said once per key.
    if (wrongTypeReported_.insert(key).second)
        Debug::LogError("settings: key " + Quote(key) + " holds " + TypeName(it->second) + ", not " + wanted +
                        "; read as absent");
    return nullptr;
}

int SettingsStore::GetInt(const std::string& key, int def) const {
    const int* v = Typed<int>(key, "an int");
    return v ? *v : def;
}

float SettingsStore::GetFloat(const std::string& key, float def) const {
    const float* v = Typed<float>(key, "a float");
    return v ? *v : def;
}

std::string SettingsStore::GetString(const std::string& key, const std::string& def) const {
    const std::string* v = Typed<std::string>(key, "a string");
    return v ? *v : def;
}

namespace {
// Stores v under key; true when that changed anything. Floats compare by bits so -0 and NaN count.
template <class T>
bool Put(SettingsStore::Values& values, const std::string& key, const T& v) {
    // The result feeds changed_, so setting the same value again causes no write. A value of
    // another type counts as a change and replaces the old type.
    auto it = values.find(key);
    if (it == values.end()) {
        values.emplace(key, v);
        return true;
    }
    if (const T* old = std::get_if<T>(&it->second)) {
        // With == a NaN set every frame would differ from itself each time and cause a write every
        // frame.
        bool same;
        if constexpr (std::is_same_v<T, float>)
            same = std::memcmp(old, &v, sizeof v) == 0;
        else
            same = *old == v;
        if (same) return false;
    }
    it->second = v;
    return true;
}
}  // namespace

// The |= runs Put even when changed_ is already true, and an unchanged value cannot clear an
// earlier change.
void SettingsStore::SetInt(const std::string& key, int v) { changed_ |= Put(values_, key, v); }
void SettingsStore::SetFloat(const std::string& key, float v) { changed_ |= Put(values_, key, v); }
void SettingsStore::SetString(const std::string& key, const std::string& v) { changed_ |= Put(values_, key, v); }

bool SettingsStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

void SettingsStore::DeleteKey(const std::string& key) { changed_ |= values_.erase(key) != 0; }

// Clearing an already empty store is no change and causes no write.
void SettingsStore::DeleteAll() {
    if (values_.empty()) return;
    values_.clear();
    changed_ = true;
}

// Passes the writer a copy of all values. A snapshot the writer has not yet taken is replaced by
// the newer one, which loses nothing because each holds every value.
void SettingsStore::Hand() {
#ifdef __EMSCRIPTEN__
    // The browser build has one thread: the snapshot is written here and now, the same way.
    changed_ = false;
    writeFailed_ = !WriteSnapshot(values_, *ops_);
    FlushWriterLog();
#else
    bool wake;
    {
        std::lock_guard lk(mutex_);
        pending_ = values_;  // copy-assignment reuses the nodes of the snapshot written before
        hasPending_ = true;
        wake = writerWaiting_;
    }
    changed_ = false;
    // A writer that is busy needs no signal: it tests hasPending_ before it sleeps again.
    if (wake) workCv_.notify_one();
#endif
}

void SettingsStore::EndOfFrame() {
    if (changed_) Hand();
    // The flag is only a hint that saves taking the lock each frame. A line missed now is seen at
    // a later frame, and the lines themselves are read under the mutex.
    if (logPending_.load(std::memory_order_relaxed)) FlushWriterLog();
}

void SettingsStore::Save() {
    bool retry;
    {
        std::lock_guard lk(mutex_);
        // A write that failed earlier is tried again even if nothing has changed since, because
        // what is on disk is still old.
        retry = writeFailed_;
        writeFailed_ = false;
    }
    if (changed_ || retry) Hand();
    WaitIdle();
}

void SettingsStore::WaitIdle() {
    {
        std::unique_lock lk(mutex_);
        // Both flags are needed: hasPending_ drops as soon as the writer takes the snapshot, and
        // busy_ covers the time it is being written. The browser build sets neither, so this
        // returns at once.
        idleCv_.wait(lk, [&] { return !hasPending_ && !busy_; });
    }
    FlushWriterLog();
}

void SettingsStore::SetFileOps(SettingsFileOps ops) {
    // Waits first, so that no single save is done partly with the old operations and partly with
    // the new ones.
    WaitIdle();
    std::lock_guard lk(mutex_);
    ops_ = std::make_shared<const SettingsFileOps>(std::move(ops));
}

void SettingsStore::FlushWriterLog() {
    std::vector<std::pair<bool, std::string>> lines;
    {
        std::lock_guard lk(mutex_);
        // The lines are taken out under the lock and logged after it is released, so slow logging
        // does not hold up the writer.
        lines.swap(writerLog_);
        logPending_.store(false, std::memory_order_relaxed);
    }
    for (const auto& [error, l] : lines) {
        if (error) Debug::LogError(l);
        else Debug::LogWarning(l);
    }
}

void SettingsStore::WriterLoop() {
    std::unique_lock lk(mutex_);
    for (;;) {
        writerWaiting_ = true;
        workCv_.wait(lk, [&] { return hasPending_ || stop_; });
        writerWaiting_ = false;
        if (!hasPending_) break;  // stopping with nothing left to write
        // After the swap writing_ belongs to this thread alone and can be read without the lock,
        // while pending_ gets the old map for Hand to copy into.
        std::swap(pending_, writing_);
        hasPending_ = false;
        busy_ = true;
        // Its own reference keeps the operations alive while the lock is released.
        std::shared_ptr<const SettingsFileOps> ops = ops_;
        lk.unlock();
        bool ok = WriteSnapshot(writing_, *ops);
        lk.lock();
        busy_ = false;
        writeFailed_ = !ok;  // every write holds all values, so a later success supersedes a failure
        idleCv_.notify_all();
    }
}

// Writes and syncs a temporary file, keeps the current file as the previous one, then renames the
// new file into place. The order matters: a crash between steps leaves the last saved generation
// under the current or the previous name, and Load finds either. On failure the changed values
// stay in memory for a later save.
bool SettingsStore::WriteSnapshot(const Values& values, const SettingsFileOps& ops) {
    const std::string cur = CurrentPath(), prev = PreviousPath();
    const std::string tmp = Join(folder_, kTmpName), prevTmp = Join(folder_, kPrevTmpName);
    // generation_ itself moves on only after the final rename, so a save that fails before that
    // leaves its number for the next.
    const unsigned long long generation = generation_ + 1;
    const std::string text = Serialize(values, generation);

    // This normally runs on the writer thread, so lines are queued here and logged later by
    // FlushWriterLog.
    auto note = [&](bool error, std::string line) {
        std::lock_guard lk(mutex_);
        writerLog_.emplace_back(error, std::move(line));
        logPending_.store(true, std::memory_order_relaxed);
    };
    auto fail = [&](const char* step, int err) {
        std::string line = "settings: could not save " + cur + ": " + step + " failed (" + std::strerror(err) + ")";
        // The same failure save after save (a full disk) is said once, until a save succeeds.
        if (line != lastFailure_) note(true, line);
        lastFailure_ = line;
        return false;
    };
    // err is taken as an argument before unlink runs, since unlink may change errno.
    auto failAndDropTmp = [&](const char* step, int err) {
        ops.unlink(tmp);
        return fail(step, err);
    };

    for (const std::string& p : OwnPaths()) {
        std::string line = SetAside(p, ops);
        if (!line.empty()) {
            note(true, line);
            if (p == cur) currentValid_ = false;
        }
    }
    bool keepCurrent = currentValid_;
    // Linking a file that has gone would fail, and so would every later save; treating it as
    // nothing to keep lets this one go through.
    if (keepCurrent && ops.kind(cur) == SettingsFileKind::Missing) {
        note(false, "settings: current file " + cur + " has gone; writing it afresh");
        keepCurrent = currentValid_ = false;
    }
    // Without a current file to keep and without a previous one, the new file becomes both.
    const bool pairUp = !keepCurrent && ops.kind(prev) == SettingsFileKind::Missing;

    int fd = ops.open(tmp);
    if (fd < 0) return fail("open", errno);
    // write may take only part of the data: if 4096 of 10000 bytes go out, the next call starts at
    // byte 4096 with 5904 left.
    for (size_t done = 0; done < text.size();) {
        ssize_t n = ops.write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing sets no error, so it is reported as EIO instead of
            // looping forever.
            int err = n < 0 ? errno : EIO;
            ops.close(fd);
            return failAndDropTmp("write", err);
        }
        done += (size_t)n;
    }
    // The data must be on disk before the rename; otherwise a power cut could leave the new name
    // on a file with missing contents.
    if (ops.fsync(fd) != 0) {
        int err = errno;
        ops.close(fd);
        return failAndDropTmp("fsync", err);
    }
    // Some file systems report a failed write only at close, so this result counts as well.
    if (ops.close(fd) != 0) return failAndDropTmp("close", errno);

    // Keep the current generation as the previous one; the current file stays in place.
    bool movedCurrent = false;
    if (keepCurrent) {
        ops.unlink(prevTmp);  // left over from a crash between link and rename
        // The link gives the current file a second name, and the rename swaps that in for the old
        // previous file in one step, so the current name never goes missing.
        if (ops.link(cur, prevTmp) == 0) {
            if (ops.rename(prevTmp, prev) != 0) {
                int err = errno;
                ops.unlink(prevTmp);
                return failAndDropTmp("rename", err);
            }
        } else if (LinkUnsupported(errno)) {
            // Without hard links the current name is empty until the rename below; a crash in
            // between makes Load use the previous file.
            if (ops.rename(cur, prev) != 0) return failAndDropTmp("rename", errno);
            movedCurrent = true;
        } else {
            return failAndDropTmp("link", errno);
        }
    }
    if (ops.rename(tmp, cur) != 0) {
        int err = errno;
        // Tries to put the moved file back. If that fails too, currentValid_ becomes false, so the
        // next save does not try to keep a file that is not there.
        if (movedCurrent) currentValid_ = ops.rename(prev, cur) == 0;
        return failAndDropTmp("rename", err);
    }
    generation_ = generation;
    currentValid_ = true;
    if (pairUp) {
        // Best effort: without hard links the pair comes with the next save.
        ops.unlink(prevTmp);
        // Both names then stand for the same file. The next save's rename over current gives that
        // name a new file and leaves the previous name on this one.
        if (ops.link(cur, prevTmp) == 0 && ops.rename(prevTmp, prev) != 0) ops.unlink(prevTmp);
    }
    // The new file is already in place here, but counting the save as failed makes the next Save
    // write again, under the next number.
    if (ops.dirfsync(folder_) != 0) return fail("folder fsync", errno);
    // Once a save has worked, the same failure is worth a new line if it returns.
    lastFailure_.clear();
    written_.fetch_add(1, std::memory_order_release);
    return true;
}

}  // namespace engine
