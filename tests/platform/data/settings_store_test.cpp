/*
 * Runs SettingsStore against real temporary folders and checks what a second store reads back from
 * disk. Most tests write "generations", six keys derived from one counter, so a reload that mixes
 * two saves, or loses part of one, is recognised at once. Saving is disturbed in three ways:
 * replaced file operations that block, fail or die at a chosen step, settings files edited on disk
 * between two stores, and a child process killed at a random moment. The child is this same
 * binary, diverted by environment variables during static initialisation, before main runs.
 */
#include "platform/data/SettingsStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SettingsFolder.h"
#include "platform/core/Debug.h"
#include "support/Platform.h"

// POSIX leaves the declaration of this variable to the program. The kill test copies its child's
// environment from it.
extern char** environ;

namespace {

using engine::SettingsFileOps;
using engine::SettingsStore;
using namespace settings_test;

// One whole generation: every key holds the same counter g.
void WriteGeneration(SettingsStore& s, int g) {
    for (const char* k : {"i0", "i1", "i2", "i3"}) s.SetInt(k, g);
    // GenerationOf repeats this exact float expression, so its comparison needs no tolerance.
    // Change both together.
    s.SetFloat("f", (float)g + 0.1f);
    s.SetString("s", "gen " + std::to_string(g));
}

// The counter when the values are exactly one generation, nothing otherwise.
std::optional<int> GenerationOf(const SettingsStore::Values& v) {
    // With the size fixed at six and all six names found below, no extra key can slip through.
    if (v.size() != 6) return std::nullopt;
    auto i0 = v.find("i0");
    // The type is checked before std::get, which would throw if the key held a float or a string.
    if (i0 == v.end() || !std::holds_alternative<int>(i0->second)) return std::nullopt;
    int g = std::get<int>(i0->second);
    for (const char* k : {"i1", "i2", "i3"}) {
        auto it = v.find(k);
        // Variant comparison covers the held type as well as the value, so a float 3 does not pass
        // for the int 3.
        if (it == v.end() || it->second != SettingsStore::Value(g)) return std::nullopt;
    }
    auto f = v.find("f");
    auto s = v.find("s");
    if (f == v.end() || f->second != SettingsStore::Value((float)g + 0.1f)) return std::nullopt;
    if (s == v.end() || s->second != SettingsStore::Value("gen " + std::to_string(g))) return std::nullopt;
    return g;
}

// Loads a single settings file on its own, as the current file of a fresh folder.
std::optional<int> GenerationOfFileAlone(const fs::path& file) {
    // The file under test is copied in under the current file's name with no previous file beside
    // it. A damaged file therefore cannot be masked by the fallback: it leaves a non-empty report
    // and the result is nothing.
    TempDir alone;
    fs::copy_file(file, alone.path / "settings.json");
    SettingsStore s(alone.path.string());
    if (!s.loadReport().empty()) return std::nullopt;
    return GenerationOf(s.values());
}

class SettingsStoreTest : public SettingsFolderTest {
protected:
    // Saves generations 1 and 2, so both files exist and the current one holds 2.
    void SaveTwoGenerations() {
        // The store is local, so it is destroyed before the calling test opens its own on the same
        // folder.
        SettingsStore s(folder());
        WriteGeneration(s, 1);
        s.Save();
        WriteGeneration(s, 2);
        s.Save();
    }
};

// ---- values and types ------------------------------------------------------------------------

TEST_F(SettingsStoreTest, ValuesRoundTripExactlyThroughTheFile) {
    // Picks values that a text format easily loses: the int limits, floats without a short decimal
    // form, negative zero, a denormal, infinity, characters that need escaping, an empty string
    // and an empty key.
    const std::vector<std::pair<std::string, SettingsStore::Value>> cases = {
        {"CurrentLevel", 3},
        {"int max", INT_MAX},
        {"int min", INT_MIN},
        {"tenth", 0.1f},
        {"third", 1.0f / 3.0f},
        {"negative zero", -0.0f},
        {"denormal", std::numeric_limits<float>::denorm_min()},
        {"float max", std::numeric_limits<float>::max()},
        {"infinity", -std::numeric_limits<float>::infinity()},
        {"array text", std::string("[10,-3,0]")},
        {"quotes and lines", std::string("a \"b\"\n\tc\\")},
        {"empty", std::string()},
        {"unicode", std::string("不存在键值为 ü")},
        {"", 7},
    };
    {
        // The inner scope closes the writing store, so the reader below sees just what reached the
        // file.
        SettingsStore s(folder());
        for (const auto& [k, v] : cases) {
            if (auto* i = std::get_if<int>(&v)) s.SetInt(k, *i);
            if (auto* f = std::get_if<float>(&v)) s.SetFloat(k, *f);
            if (auto* t = std::get_if<std::string>(&v)) s.SetString(k, *t);
        }
        // NaN stays out of the table because the table compares bits, and for NaN only the fact of
        // being one is checked.
        s.SetFloat("nan", std::nanf(""));
        s.Save();
    }
    SettingsStore r(folder());
    EXPECT_EQ(r.loadReport(), "");
    for (const auto& [k, v] : cases) {
        SCOPED_TRACE(k);
        // Without this check the empty string would pass even if it had been lost, since an absent
        // key also reads as "".
        ASSERT_TRUE(r.HasKey(k));
        if (auto* i = std::get_if<int>(&v)) {
            EXPECT_EQ(r.GetInt(k), *i);
        } else if (auto* f = std::get_if<float>(&v)) {
            // Compares bits because -0.0f == 0.0f is true, so a lost sign would go unnoticed with
            // plain equality.
            EXPECT_EQ(std::bit_cast<uint32_t>(r.GetFloat(k)), std::bit_cast<uint32_t>(*f));
        } else {
            EXPECT_EQ(r.GetString(k), std::get<std::string>(v));
        }
    }
    EXPECT_TRUE(std::isnan(r.GetFloat("nan")));
    // Readable text: keys and values appear as written.
    std::string text = ReadText(current());
    EXPECT_NE(text.find("\"CurrentLevel\""), std::string::npos);
    EXPECT_NE(text.find("[10,-3,0]"), std::string::npos);
}

TEST_F(SettingsStoreTest, KeyHasOneTypeAndOtherTypesReadAsDefault) {
    SettingsStore s(folder());
    s.SetInt("k", 5);
    EXPECT_EQ(s.GetInt("k", -1), 5);
    // This is the first read with the wrong type, and the one that produces the log line checked
    // at the end.
    EXPECT_EQ(s.GetFloat("k", 2.5f), 2.5f);
    EXPECT_EQ(s.GetString("k", "def"), "def");
    s.SetString("k", "text");  // a set replaces the type
    EXPECT_EQ(s.GetInt("k", -1), -1);
    EXPECT_EQ(s.GetString("k"), "text");
    s.SetFloat("k", 1.5f);
    EXPECT_EQ(s.GetFloat("k"), 1.5f);
    EXPECT_EQ(s.GetString("k", "def"), "def");
    EXPECT_EQ(s.GetInt("absent"), 0);
    EXPECT_EQ(s.GetFloat("absent"), 0.0f);
    EXPECT_EQ(s.GetString("absent"), "");
    EXPECT_FALSE(s.HasKey("absent"));
    // Each wrong-typed key is reported once, with its key and both types.
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_EQ(log->lines[0].type, engine::LogType::Error);
    // The message names float because GetFloat was the first mismatch. The later mismatches on
    // "k", even after its type changed, add no line, and neither do the reads of "absent".
    EXPECT_EQ(log->lines[0].message, "settings: key \"k\" holds an int, not a float; read as absent");
}

TEST_F(SettingsStoreTest, DeletesArePersisted) {
    {
        SettingsStore s(folder());
        s.SetInt("a", 1);
        s.SetInt("b", 2);
        s.SetString("c", "x");
        s.Save();
        // The key is already on disk from the first Save, so the second Save has to remove it
        // there and not just in memory.
        s.DeleteKey("a");
        s.DeleteKey("never there");
        EXPECT_FALSE(s.HasKey("a"));
        s.Save();
    }
    {
        SettingsStore s(folder());
        EXPECT_FALSE(s.HasKey("a"));
        EXPECT_EQ(s.GetInt("b"), 2);
        s.DeleteAll();
        EXPECT_FALSE(s.HasKey("b"));
        s.Save();
    }
    SettingsStore s(folder());
    // A store emptied on purpose reloads as empty with a clean report; it is not mistaken for a
    // lost or damaged file.
    EXPECT_TRUE(s.values().empty());
    EXPECT_EQ(s.loadReport(), "");
}

// ---- writer ----------------------------------------------------------------------------------

// Real file operations that count opens and can hold the writer inside open().
struct GatedOps {
    // Guards only the open flag. The two atomics are read by the test without the lock.
    std::mutex m;
    std::condition_variable cv;
    bool open = true;
    std::atomic<int> opens{0};
    std::atomic<bool> writerInside{false};

    SettingsFileOps Make() {
        SettingsFileOps ops = SettingsFileOps::Posix();
        auto realOpen = ops.open;
        // The lambda keeps a pointer to this object, so the gate must outlive the store. The tests
        // declare the gate first, which makes it the last to be destroyed. The real open is copied
        // out beforehand because this assignment replaces it.
        ops.open = [this, realOpen](const std::string& p) {
            ++opens;
            // Raised before the wait, so a test that sees it true while the gate is shut knows
            // that the writer has reached open().
            writerInside = true;
            std::unique_lock lk(m);
            cv.wait(lk, [&] { return open; });
            writerInside = false;
            return realOpen(p);
        };
        return ops;
    }
    void Set(bool o) {
        {
            // The flag changes under the mutex so that the writer cannot check it, miss the
            // notification and then sleep for good.
            std::lock_guard lk(m);
            open = o;
        }
        cv.notify_all();
    }
};

TEST_F(SettingsStoreTest, EndOfFrameWritesOnlyWhenSomethingChanged) {
    GatedOps gate;
    SettingsStore s(folder());
    s.SetFileOps(gate.Make());
    s.EndOfFrame();
    s.WaitIdle();
    // A new store with no changes must not touch the disk, even when the frame ends.
    EXPECT_EQ(gate.opens, 0);
    s.SetInt("CurrentGold", 100);
    s.EndOfFrame();
    s.WaitIdle();
    // One save makes one call to open, so this counter stands for the number of saves.
    EXPECT_EQ(gate.opens, 1);
    s.SetInt("CurrentGold", 100);  // same value: nothing to write
    s.EndOfFrame();
    s.Save();
    EXPECT_EQ(gate.opens, 1);
    EXPECT_EQ(SettingsStore(folder()).GetInt("CurrentGold"), 100);
}

TEST_F(SettingsStoreTest, FramesNeverWaitForTheDiskAndOnlyTheNewestSnapshotIsWritten) {
    TROOPLINE_SKIP_ON_WEB("no writer thread: the snapshot is written on the main thread, so a disk that never answers holds the frame");
    GatedOps gate;
    SettingsStore s(folder());
    s.SetFileOps(gate.Make());
    // Shut before the first change, so the very first write is the one that gets stuck.
    gate.Set(false);
    s.SetInt("frame", 0);
    s.EndOfFrame();
    while (!gate.writerInside) std::this_thread::yield();
    // The writer is stuck on the disk; frames go on and replace the pending snapshot.
    for (int frame = 1; frame <= 200; ++frame) {
        s.SetInt("frame", frame);
        s.EndOfFrame();
    }
    // Getting here at all shows that EndOfFrame does not wait: with the gate shut, a waiting call
    // would hang in the loop. The one open belongs to frame 0.
    EXPECT_EQ(gate.opens, 1);
    gate.Set(true);
    s.WaitIdle();
    // Two opens in total: the held write of frame 0 and one write of frame 200. Snapshots 1 to 199
    // were replaced while pending and never reached the disk.
    EXPECT_EQ(gate.opens, 2);
    EXPECT_EQ(SettingsStore(folder()).GetInt("frame"), 200);
}

TEST_F(SettingsStoreTest, DestructorWritesWhatChanged) {
    {
        SettingsStore s(folder());
        s.SetInt("CurrentLevel", 4);  // no EndOfFrame, no Save
    }
    EXPECT_EQ(SettingsStore(folder()).GetInt("CurrentLevel"), 4);
}

// ---- fault injection -------------------------------------------------------------------------

enum class Step { None, Open, Write, Fsync, Link, Rename, DirFsync };
enum class Mode {
    Error,  // the step fails, the store carries on
    Crash,  // the process dies at the step: every later operation fails too, nothing is cleaned up
    Torn,   // the write puts half of the file down, then the process dies
};

struct FaultPlan {
    Step step = Step::None;
    // Counted from 1, and only calls of the planned step count.
    int nth = 1;  // which call of that step fails
    Mode mode = Mode::Error;
    bool noHardLinks = false;
};

struct FaultState {
    FaultPlan plan;
    // One counter for each Step value, indexed by the enum, so a new step needs a larger array.
    int calls[7] = {};
    bool dead = false;

    // -1 with errno when the call is to fail.
    bool Fails(Step s) {
        // Once dead, each step fails whatever the plan says. The comma expression sets errno and
        // then yields true.
        if (dead) return errno = EIO, true;
        // The short circuit keeps other steps from being counted. With {Rename, 2} the first
        // rename brings the counter to 1 and passes, the second brings it to 2 and fails, and a
        // third would pass again in Error mode.
        if (s != plan.step || ++calls[(int)s] != plan.nth) return false;
        if (plan.mode != Mode::Error) dead = true;
        errno = s == Step::Write ? ENOSPC : EIO;
        return true;
    }
};

// Each lambda holds its own copy of the shared pointer and of the real operations, so they stay
// valid for as long as the store keeps them, while the test can still reach the state.
SettingsFileOps FaultyOps(std::shared_ptr<FaultState> st) {
    SettingsFileOps real = SettingsFileOps::Posix();
    SettingsFileOps ops = real;
    ops.open = [=](const std::string& p) { return st->Fails(Step::Open) ? -1 : real.open(p); };
    ops.write = [=](int fd, const char* d, size_t n) -> ssize_t {
        // The first half of the data really reaches the file, for example 100 of 200 bytes.
        // Setting dead then makes the Fails call below return true, so the caller sees an error
        // with EIO. The plan's nth plays no part here: the first write is the one torn.
        if (st->plan.mode == Mode::Torn && !st->dead && st->plan.step == Step::Write) {
            real.write(fd, d, n / 2);
            st->dead = true;
        }
        return st->Fails(Step::Write) ? -1 : real.write(fd, d, n);
    };
    ops.fsync = [=](int fd) { return st->Fails(Step::Fsync) ? -1 : real.fsync(fd); };
    ops.close = [=](int fd) {
        real.close(fd);  // the kernel closes a dead process's files too
        return st->dead ? (errno = EIO, -1) : 0;
    };
    ops.link = [=](const std::string& a, const std::string& b) {
        if (st->Fails(Step::Link)) return -1;
        // EPERM stands for a file system without hard links. The NoHardLinks case expects the save
        // to succeed all the same, unlike a link that fails with EIO, which ends the save with an
        // error.
        if (st->plan.noHardLinks) return errno = EPERM, -1;
        return real.link(a, b);
    };
    ops.rename = [=](const std::string& a, const std::string& b) { return st->Fails(Step::Rename) ? -1 : real.rename(a, b); };
    // There is no Step for unlink: it fails only after death, so a simulated crash leaves its
    // leftover files lying in the folder.
    ops.unlink = [=](const std::string& p) { return st->dead ? (errno = EIO, -1) : real.unlink(p); };
    ops.dirfsync = [=](const std::string& f) { return st->Fails(Step::DirFsync) ? -1 : real.dirfsync(f); };
    return ops;
}

struct FaultCase {
    const char* name;
    FaultPlan plan;
    int expected;           // generation found on reload: 2 = old, 3 = new
    const char* logged;     // step named in the error line, or "" for none
    const char* report;     // part of the load report, or "" for a clean load
    // A crash at the second rename leaves the current file in place when the previous one was kept
    // by a hard link. Without links the current file is gone at that point, so the reload reports
    // it missing.
    bool needsHardLinks = false;  // the outcome differs where the folder cannot hold hard links
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SettingsStoreFaultTest : public SettingsStoreTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SettingsStoreFaultTest, ReloadYieldsExactlyTheOldOrTheNewGeneration) {
    const FaultCase& c = GetParam();
    if (c.needsHardLinks) TROOPLINE_SKIP_ON_WEB("no hard links in emscripten's file system (the NoHardLinks cases stand for it)");
    // Starts from current 2 and previous 1, which makes generation 3 the new one and 2 the old one
    // in the table.
    SaveTwoGenerations();
    auto st = std::make_shared<FaultState>();
    st->plan = c.plan;
    {
        SettingsStore s(folder());
        s.SetFileOps(FaultyOps(st));
        WriteGeneration(s, 3);
        s.Save();
        if (*c.logged)
            EXPECT_TRUE(log->Contains("settings: could not save " + current().string() + ": " + c.logged + " failed ("))
                << (log->lines.empty() ? "" : log->lines.back().message);
        else
            EXPECT_TRUE(log->lines.empty());

        // Opened while s is still alive, because the destructor of s also writes unsaved changes
        // and could hide the state that the fault left behind.
        SettingsStore reload(folder());
        EXPECT_EQ(GenerationOf(reload.values()), c.expected);
        if (*c.report)
            EXPECT_NE(reload.loadReport().find(c.report), std::string::npos) << reload.loadReport();
        else
            EXPECT_EQ(reload.loadReport(), "");
        // The previous file, when present, is one whole older generation.
        if (fs::exists(previous())) {
            auto prev = GenerationOfFileAlone(previous());
            ASSERT_TRUE(prev.has_value());
            EXPECT_LE(*prev, c.expected);  // equal when it stopped between keeping and replacing
        }

        // Crash and Torn are left out: there the process counts as dead, so no later Save exists
        // to retry.
        if (c.plan.mode == Mode::Error) {
            // A failed write is retried by the next Save, with no new change needed.
            s.SetFileOps(SettingsFileOps::Posix());
            s.Save();
            SettingsStore retried(folder());
            EXPECT_EQ(GenerationOf(retried.values()), 3);
            EXPECT_EQ(retried.loadReport(), "");
            std::optional<int> prev = GenerationOfFileAlone(previous());
            ASSERT_TRUE(prev.has_value());
            // Normally 2. It can be 3 after FolderFsyncFails, where generation 3 had already
            // replaced the current file before the error, so the retry may keep that one as the
            // previous file.
            EXPECT_TRUE(*prev == 2 || *prev == 3) << *prev;
        }
    }
}

constexpr bool kNoLinks = true;
// The first rename puts the previous file in place and the second replaces the current one. Faults
// up to and including the second rename therefore leave generation 2, and a failed folder fsync,
// which comes later, leaves 3. Without hard links, a mere error at the second rename still expects
// a clean report, so the current file must be back in place, whereas a crash there leaves it
// missing.
const FaultCase kFaultCases[] = {
    {"OpenFails", {Step::Open, 1, Mode::Error}, 2, "open", ""},
    {"WriteFails", {Step::Write, 1, Mode::Error}, 2, "write", ""},
    {"FsyncFails", {Step::Fsync, 1, Mode::Error}, 2, "fsync", ""},
    {"LinkFails", {Step::Link, 1, Mode::Error}, 2, "link", ""},
    {"KeepingPreviousFails", {Step::Rename, 1, Mode::Error}, 2, "rename", ""},
    {"RenameOverCurrentFails", {Step::Rename, 2, Mode::Error}, 2, "rename", ""},
    {"FolderFsyncFails", {Step::DirFsync, 1, Mode::Error}, 3, "folder fsync", ""},
    {"CrashAtOpen", {Step::Open, 1, Mode::Crash}, 2, "open", ""},
    {"CrashAtWrite", {Step::Write, 1, Mode::Crash}, 2, "write", ""},
    {"TornWrite", {Step::Write, 1, Mode::Torn}, 2, "write", ""},
    {"CrashAtFsync", {Step::Fsync, 1, Mode::Crash}, 2, "fsync", ""},
    {"CrashAtLink", {Step::Link, 1, Mode::Crash}, 2, "link", ""},
    {"CrashKeepingPrevious", {Step::Rename, 1, Mode::Crash}, 2, "rename", ""},
    {"CrashAtRenameOverCurrent", {Step::Rename, 2, Mode::Crash}, 2, "rename", "", true},
    {"CrashAtFolderFsync", {Step::DirFsync, 1, Mode::Crash}, 3, "folder fsync", ""},
    {"NoHardLinks", {Step::None, 1, Mode::Error, kNoLinks}, 3, "", ""},
    {"NoHardLinksRenameOverCurrentFails", {Step::Rename, 2, Mode::Error, kNoLinks}, 2, "rename", ""},
    {"NoHardLinksCrashAtRenameOverCurrent", {Step::Rename, 2, Mode::Crash, kNoLinks}, 2, "rename",
     "is missing; loaded the previous generation"},
};

// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Steps, SettingsStoreFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- damaged files ---------------------------------------------------------------------------

struct DamageCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. The
    // text is passed by value, so the undamaged original survives for comparison.
    std::string (*damage)(std::string text);
    const char* detail;  // what the report must say about the current file
};

// Returns the text unchanged when the pattern is absent. The damage test catches that by asserting
// that the damaged text differs.
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The edits that leave valid JSON and an intact layout, such as turning an int 3 into 4 or
// renaming "i3", can be noticed only through the checksum. The others expect a more specific
// reason, and 1e999 is reported as out of range, not as a checksum mismatch.
const DamageCase kDamageCases[] = {
    {"Empty", [](std::string) { return std::string(); }, "is corrupt (empty file)"},
    {"TruncatedToHalf", [](std::string t) { return t.substr(0, t.size() / 2); }, "is corrupt (not valid JSON at byte"},
    {"LastBraceCut", [](std::string t) { return t.substr(0, t.rfind('}')); }, "is corrupt (not valid JSON at byte"},
    {"ValueGarbled", [](std::string t) { return ReplaceFirst(t, "\"gen 3\"", "\"gen 4\""); }, "is corrupt (checksum mismatch"},
    {"NumberGarbled", [](std::string t) { return ReplaceFirst(t, "\"int\": 3", "\"int\": 4"); }, "is corrupt (checksum mismatch"},
    {"KeyDropped", [](std::string t) { return ReplaceFirst(t, "\"i3\"", "\"i9\""); }, "is corrupt (checksum mismatch"},
    {"NumberOverflow", [](std::string t) { return ReplaceFirst(t, "\"int\": 3", "\"int\": 1e999"); },
     "is corrupt (a number is out of range)"},
    {"Garbage", [](std::string t) { return std::string("\x01\xff garbage \x7f", 12); }, "is corrupt (not valid JSON"},
    {"WrongFormat", [](std::string t) { return ReplaceFirst(t, "troopline-settings-1", "other"); },
     "is corrupt (field \"format\" must be \"troopline-settings-1\")"},
    {"ChecksumMissing", [](std::string t) { return ReplaceFirst(t, "\"crc32\"", "\"crc\""); },
     "is corrupt (field \"crc32\" is missing)"},
    {"NotAnObject", [](std::string) { return std::string("[1,2,3]"); }, "is corrupt (not a JSON object)"},
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class SettingsStoreDamageTest : public SettingsStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(SettingsStoreDamageTest, DamagedCurrentFileFallsBackToThePreviousGeneration) {
    const DamageCase& c = GetParam();
    {
        SettingsStore s(folder());
        // Generation 3 must end up in the current file, since the damage table searches for "gen
        // 3" and an int of 3.
        WriteGeneration(s, 2);
        s.Save();
        WriteGeneration(s, 3);
        s.Save();
    }
    std::string good = ReadText(current());
    std::string bad = c.damage(good);
    ASSERT_NE(bad, good);
    WriteText(current(), bad);
    {
        SettingsStore s(folder());
        EXPECT_EQ(GenerationOf(s.values()), 2);
        const std::string expected = "settings: current file " + current().string() + " " + c.detail;
        // rfind with position 0 tests for a prefix: it can match only at the very start of the
        // report.
        EXPECT_EQ(s.loadReport().rfind(expected, 0), 0u) << s.loadReport();
        EXPECT_NE(s.loadReport().find("; loaded the previous generation; the damaged file is kept as " +
                                      current().string() + ".damaged"),
                  std::string::npos);
        EXPECT_EQ(ReadText(current().string() + ".damaged"), bad) << "what it held is not written over";
        ASSERT_EQ(log->lines.size(), 1u);
        EXPECT_EQ(log->lines[0].type, engine::LogType::Warning);
        EXPECT_EQ(log->lines[0].message, s.loadReport());
        // The next save must not keep the damaged file as the previous generation.
        WriteGeneration(s, 4);
        s.Save();
    }
    // After saving 4 the previous file is still 2. Had the damaged file been kept as usual, this
    // load would find nothing.
    EXPECT_EQ(GenerationOfFileAlone(previous()), 2);
    std::string fourth = ReadText(current());
    // Damages the new current file as well, to show that generation 2 still works as the fallback
    // after a recovery.
    WriteText(current(), fourth.substr(0, fourth.size() / 2));
    EXPECT_EQ(GenerationOf(SettingsStore(folder()).values()), 2);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsStoreDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, LoadingReportsWhatItFound) {
    struct Case {
        const char* name;
        bool current, previous;  // which files exist (with generations 3 and 2)
        bool damageCurrent, damagePrevious;
        std::optional<int> loaded;
        const char* report;  // "" for a clean load
        // True where nothing could be loaded, which is logged as an error. Falling back to the
        // previous generation is just a warning.
        bool error;
    };
    const Case cases[] = {
        {"fresh folder", false, false, false, false, std::nullopt, "", false},
        {"both good", true, true, false, false, 3, "", false},
        {"only current", true, false, false, false, 3, "", false},
        {"only previous", false, true, false, false, 2, "is missing; loaded the previous generation", false},
        {"current damaged, no previous", true, false, true, false, std::nullopt,
         "and there is no previous generation; starting with empty settings", true},
        {"both damaged", true, true, true, true, std::nullopt, "settings.prev.json is corrupt (", true},
        {"missing and damaged", false, true, false, true, std::nullopt, "is missing and the previous generation", true},
    };
    TempDir source;
    {
        // Written once and closed before the loop; each case then copies the files it needs into a
        // folder of its own.
        SettingsStore s(source.path.string());
        WriteGeneration(s, 2);
        s.Save();
        WriteGeneration(s, 3);
        s.Save();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        // The log is shared by all cases, and the line counts below hold only if it starts empty
        // each time.
        log->Clear();
        auto put = [&](const char* name, bool exists, bool damage) {
            if (!exists) return;
            std::string t = ReadText(source.path / name);
            // Cutting the end off makes the file corrupt. The text must have at least nine
            // characters: the subtraction is unsigned, so a shorter one would wrap around and be
            // copied whole.
            WriteText(d.path / name, damage ? t.substr(0, t.size() - 9) : t);
        };
        put("settings.json", c.current, c.damageCurrent);
        put("settings.prev.json", c.previous, c.damagePrevious);
        SettingsStore s(d.path.string());
        if (c.loaded)
            EXPECT_EQ(GenerationOf(s.values()), c.loaded);
        else
            EXPECT_TRUE(s.values().empty());
        if (*c.report) {
            EXPECT_NE(s.loadReport().find(c.report), std::string::npos) << s.loadReport();
            ASSERT_EQ(log->lines.size(), 1u);
            EXPECT_EQ(log->lines[0].type, c.error ? engine::LogType::Error : engine::LogType::Warning);
        } else {
            EXPECT_EQ(s.loadReport(), "");
            EXPECT_TRUE(log->lines.empty());
        }
    }
}

TEST_F(SettingsStoreTest, UnusableFolderIsReportedAndSavingFailsCleanly) {
    WriteText(dir.path / "file", "x");
    // A path below a regular file can never become a folder, whatever rights the user running the
    // test has.
    const std::string bad = (dir.path / "file" / "saves").string();
    SettingsStore s(bad);
    EXPECT_EQ(s.loadReport().rfind("settings: cannot create the save folder " + bad + " (", 0), 0u) << s.loadReport();
    s.SetInt("CurrentGold", 5);
    s.Save();
    // A failed save must not cost the value in memory.
    EXPECT_EQ(s.GetInt("CurrentGold"), 5);
    // One line comes from the constructor and one from Save.
    ASSERT_EQ(log->lines.size(), 2u);
    EXPECT_EQ(log->lines[0].type, engine::LogType::Error);
    EXPECT_EQ(log->lines[1].message.rfind("settings: could not save " + bad + "/settings.json: open failed (", 0), 0u)
        << log->lines[1].message;
}

// ---- killed in the middle of saving ----------------------------------------------------------

constexpr const char* kChildDirEnv = "TROOPLINE_SETTINGS_CHILD_DIR";
constexpr const char* kChildFdEnv = "TROOPLINE_SETTINGS_CHILD_FD";

// When the test binary is started as the child of the kill test, it saves generations until killed
// (before any test runs). It signals on the pipe once its first save is on disk.
[[noreturn]] void RunSavingChild(const char* folder, int readyFd) {
    engine::Debug::SetConsoleEnabled(false);
    SettingsStore s(folder);
    // Continues from what the last killed child left on disk, or from 0 in a fresh folder.
    int g = GenerationOf(s.values()).value_or(0);
    for (long frame = 0;; ++frame) {
        WriteGeneration(s, ++g);
        // Frames 0, 4, 8 and so on save synchronously and the rest go through EndOfFrame, so the
        // kill can land in either path. Frame 0 must be a Save, or the ready byte would be sent
        // before anything is on disk.
        if (frame % 4 == 0) {
            s.Save();
        } else {
            s.EndOfFrame();
        }
        if (frame == 0) {
            (void)!::write(readyFd, "r", 1);
            ::close(readyFd);
        }
    }
}

// Initialising this constant is what diverts the child: with both variables set, the call never
// returns and main is not reached. Whatever RunSavingChild uses must therefore work during static
// initialisation.
const bool kIsSavingChild = [] {
    const char* folder = std::getenv(kChildDirEnv);
    const char* fd = std::getenv(kChildFdEnv);
    if (folder && fd) RunSavingChild(folder, std::atoi(fd));
    return false;
}();

TEST_F(SettingsStoreTest, SurvivesBeingKilledWhileSaving) {
    TROOPLINE_SKIP_ON_WEB("forks and kills a saving child process (no fork/exec under node)");
    ASSERT_FALSE(kIsSavingChild);
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::random_device rd;
    // Kept in the trace so that a failing run's sequence of delays can be repeated.
    const unsigned seed = rd();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayUs(0, 15000);

    int last = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // Everything the child needs is built before fork: after it only exec-safe calls.
        std::vector<std::string> env;
        // Drops inherited copies of the two child variables, whose common prefix is 25 characters
        // long, so that the values added below are the only ones.
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "TROOPLINE_SETTINGS_CHILD_", 25) != 0) env.emplace_back(*e);
        env.push_back(std::string(kChildDirEnv) + "=" + folder());
        // The descriptor number stays valid in the child because pipe() does not mark its ends
        // close-on-exec.
        env.push_back(std::string(kChildFdEnv) + "=" + std::to_string(fds[1]));
        // Filled only once env is complete: these pointers lead into its strings, and a growing
        // vector would move them.
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};

        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // If execve fails, _exit ends the child without running the exit handlers inherited from
        // the test process.
        if (pid == 0) {
            ::close(fds[0]);
            ::execve(exe.c_str(), argv, envp.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent has closed its write end, so a child that dies early shows up as end of file:
        // poll returns 1, read returns 0 and ready becomes false without the ten-second wait.
        pollfd p{fds[0], POLLIN, 0};
        bool ready = ::poll(&p, 1, 10000) == 1;
        char byte;
        ready = ready && ::read(fds[0], &byte, 1) == 1;
        ::close(fds[0]);
        if (ready) ::usleep((useconds_t)delayUs(rng));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Asserted only after the kill and waitpid, so a failure here leaves no child running and
        // no zombie.
        ASSERT_TRUE(ready) << "the saving child did not start";
        // Rules out a child that ended by itself, such as one leaving with 127 after a failed
        // exec.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        SettingsStore s(folder());
        // Wherever the kill landed, the current file must exist and be whole; falling back to the
        // previous one would already show in the report.
        EXPECT_EQ(s.loadReport(), "");
        std::optional<int> g = GenerationOf(s.values());
        ASSERT_TRUE(g.has_value()) << "reload holds no single generation";
        // The child saved at least once after loading, so progress only grows.
        EXPECT_GT(*g, last);
        last = *g;
        // The previous file may be absent in an early round, when the child was killed before its
        // second save.
        if (fs::exists(previous())) {
            std::optional<int> prev = GenerationOfFileAlone(previous());
            ASSERT_TRUE(prev.has_value()) << "the previous file holds no single generation";
            EXPECT_LE(*prev, *g);  // equal when killed between keeping the current file and replacing it
        }
    }
    // Each of the 50 rounds adds at least one generation, starting from 0.
    EXPECT_GE(last, 50);
}

}  // namespace
