/*
 * Records a run of the game as text (time steps, input events, state hashes) and plays such a text
 * back, comparing the hashes on the way. A recorder goes through Open, Begin, then BeforeStep and
 * AfterStep around every step, and End, which reads its own file back before compressing it. A
 * player goes through Load, Begin, the same pair around every step, and Finish for the verdict.
 * Both sides call GameStateHash, so what it feeds into the hash decides what counts as the same
 * state. Recorder, ReplayText and ParseReplay share one line format and have to change together.
 */
#include "tools/Replay.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>

#include "tools/DataHash.h"
#include "army/ModelParent.h"
#include "combat/HealthObject.h"
#include "flow/GameManager.h"
#include "path/PlayerWayLineMove.h"
#include "path/WayPoint.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/data/Settings.h"
#include "platform/input/Input.h"
#include "puzzle/BlockRoller.h"

#ifdef TROOPLINE_HAVE_ZLIB
#include <zlib.h>
#endif

#ifndef TROOPLINE_BUILD_ID
#define TROOPLINE_BUILD_ID "unversioned"
#endif

namespace fs = std::filesystem;
using namespace engine;
using HealthObject = Scripts::TamskGameKit::Tools::HealthObject;
using Scripts::TamskGameKit::TPhysics::BlockRoller;

namespace tools {

std::string BuildName() {
    std::string b = std::string("troopline ") + TROOPLINE_BUILD_ID;
#if defined(__clang__)
    // Clang defines __GNUC__ too, so it has to be tested first.
    b += " clang " __clang_version__;
#elif defined(__GNUC__)
    b += " gcc " __VERSION__;
#endif
#ifdef NDEBUG
    b += " release";
#else
    b += " debug";
#endif
    return b;
}

namespace {

// The shortest text that reads back as the same float: replays must be bit-exact.
std::string FloatText(float v) {
    // Fixed notation is tried first, with the fewest decimals that read back equal, then the
    // shortest exponent-style form, which wins only when it is strictly shorter. For 1e10 the
    // first loop gives "10000000000" and the second "1e+10", so the second is kept; for 0.5 both
    // give "0.5".
    char b[64];
    std::string best;
    for (int d = 0; d <= 9 && best.empty(); ++d) {
        std::snprintf(b, sizeof b, "%.*f", d, (double)v);
        if (std::strtof(b, nullptr) == v) best = b;
    }
    // Nine significant digits are enough to tell any two finite floats apart, so this loop finds a
    // match for each of them.
    for (int p = 1; p <= 9; ++p) {
        std::snprintf(b, sizeof b, "%.*g", p, (double)v);
        if (std::strtof(b, nullptr) == v) {
            if (best.empty() || std::strlen(b) < best.size()) best = b;
            break;
        }
    }
    return best;
}

void AddBytes(std::string& s, const void* p, size_t n) { s.append((const char*)p, n); }
// The raw bits go in, so a difference in the last bit, or -0 against 0, already changes the hash.
void AddFloat(std::string& s, float v) { AddBytes(s, &v, sizeof v); }
// Counts and flags are widened to eight bytes, whatever their own type.
void AddInt(std::string& s, int64_t v) { AddBytes(s, &v, sizeof v); }
void AddVector(std::string& s, const Vector3& v) {
    AddFloat(s, v.x);
    AddFloat(s, v.y);
    AddFloat(s, v.z);
}

// Keeps integers and floats apart: a float of 1 is dumped as 1.0, and ReplayPlayer::Begin picks
// SetInt or SetFloat by that. Widening a float to double loses nothing.
Json StoreJson(World& world) {
    Json j = Json::object();
    for (auto& [key, value] : world.GetSystem<SettingsSystem>().store().values()) {
        if (auto* i = std::get_if<int>(&value)) j[key] = *i;
        else if (auto* f = std::get_if<float>(&value)) j[key] = (double)*f;
        else j[key] = std::get<std::string>(value);
    }
    return j;
}

// For pointer events the kind's own value is the letter written, and ParseReplay casts the letter
// back. A touch press of pointer 0 at (120, 340.5) becomes "D0t 120 340.5".
std::string EventLine(const ReplayEvent& e) {
    switch (e.kind) {
        case ReplayEvent::Pause: return std::string("P ") + (e.paused ? "1" : "0");
        case ReplayEvent::Screen:
            return "W " + std::to_string(e.width) + " " + std::to_string(e.height) + " " + FloatText(e.dpi);
        default:
            return std::string(1, (char)e.kind) + std::to_string(e.pointer) + (e.touch ? "t " : " ") + FloatText(e.x) +
                   " " + FloatText(e.y);
    }
}

}  // namespace

// A replay file, gzip-compressed or plain (as a recording cut off by a crash is left).
bool ReadReplayFile(const std::string& path, std::string& out, std::string& error) {
    // zlib opens a folder and fails its first read, which would read as a damaged file.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": a folder, not a replay file";
        return false;
    }
#ifdef TROOPLINE_HAVE_ZLIB
    // gzopen hands a file without a gzip header through unchanged, so plain recordings take the
    // same loop.
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": cannot be read";
        return false;
    }
    out.clear();
    char buf[65536];
    int n = 0;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
    // A truncated stream can end without a negative count; only the stream's status tells. It has
    // to be asked for before gzclose frees the handle.
    int status = 0;
    gzerror(f, &status);
    gzclose(f);
    if (n < 0 || (status != Z_OK && status != Z_STREAM_END)) {
        error = path + ": a damaged compressed replay";
        return false;
    }
    return true;
#else
    // A compressed replay is read raw here, and ParseReplay then refuses it at its first line.
    if (Resources::ReadFile(path, out, error)) return true;
    return false;
#endif
}

namespace {

// The finished replay, compressed where the build can: its text repeats itself a lot.
bool CompressReplayFile(const std::string& path, const std::string& text, std::string& error) {
#ifdef TROOPLINE_HAVE_ZLIB
    // The plain recording already stands at `path`. Writing beside it and renaming at the end
    // leaves that recording in place when compression fails.
    const std::string part = path + ".part";
    gzFile f = gzopen(part.c_str(), "wb9");
    bool ok = f && gzwrite(f, text.data(), (unsigned)text.size()) == (int)text.size();
    // gzclose comes before `ok` in the condition so that it runs after a short write too. It
    // flushes the last data, so its result counts as well.
    ok = f && gzclose(f) == Z_OK && ok;
    std::error_code ec;
    if (ok) fs::rename(part, path, ec);
    if (!ok || ec) {
        fs::remove(part, ec);
        error = "cannot write the replay " + path;
        return false;
    }
#endif
    // Without zlib nothing is written and the plain file stays the finished replay.
    return true;
}

// A file under the data root is stored relative to it, so the replay can be played where the data
// lies elsewhere: "data/Levels/a.json" under "data" gives "Levels/a.json". A file outside the
// root, whose relative path would begin with "..", keeps its path as given.
std::string RelativeToData(const std::string& full, const std::string& dataRoot) {
    fs::path rel = fs::path(full).lexically_normal().lexically_relative(fs::path(dataRoot).lexically_normal());
    if (rel.empty() || rel.begin()->string() == "..") return full;
    return rel.generic_string();
}

}  // namespace

// Packs the state into one byte string and hashes that. The values carry no labels, so their order
// is part of the result, including the order in which FindObjectsOfType returns objects. Adding,
// dropping or reordering a value makes existing recordings mismatch; raising kReplayFormat makes
// ParseReplay refuse them by format instead.
std::string GameStateHash(World& world) {
    std::string s;
    AddBytes(s, "time", 4);
    const double t = world.time();
    AddBytes(s, &t, sizeof t);
    // A manager, army or runner that does not exist adds no bytes.
    if (GameManager* gm = GameManager::Instance()) {
        AddInt(s, gm->gold);
        AddInt(s, gm->curLevel);
        AddInt(s, gm->isAccountSettled());
    }
    if (ModelParent* army = ModelParent::Instance) AddInt(s, (int64_t)army->childList.size());
    if (PlayerWayLineMove* runner = PlayerWayLineMove::Instance()) {
        AddVector(s, runner->transform()->position());
        if (WayPoint* at = runner->currentWayPoint.get()) s += at->gameObject()->name();
    }
    // Soldiers, enemies, the wall and the boss.
    for (HealthObject* h : world.FindObjectsOfType<HealthObject>(true)) {
        AddInt(s, h->hp);
        AddInt(s, (int)h->healthStatu);
        // Being switched on or off counts by itself, so two runs with equal health and positions
        // can still differ.
        AddInt(s, h->gameObject()->activeInHierarchy());
        AddVector(s, h->transform()->position());
    }
    for (BlockRoller* b : world.FindObjectsOfType<BlockRoller>(true)) {
        // Blocks count with their rotation, since one may rest at the same place turned another
        // way.
        AddVector(s, b->transform()->position());
        const Quaternion q = b->transform()->rotation();
        AddFloat(s, q.x), AddFloat(s, q.y), AddFloat(s, q.z), AddFloat(s, q.w);
    }
    return HashText(HashBytes(s));
}

// Where the game stands, in words, for the end of a playback.
std::string GameStateSummary(World& world) {
    std::string s;
    // Without a scene sheet the level is counted from one: curLevel 0 reads "level 1".
    if (GameManager* gm = GameManager::Instance())
        s = (gm->sceneSheet ? gm->sceneSheet->LevelName(gm->curLevel) : "level " + std::to_string(gm->curLevel + 1)) +
            (gm->isAccountSettled() ? " settled" : " not settled") +
            ", gold " + std::to_string(gm->gold);
    if (PlayerWayLineMove* runner = PlayerWayLineMove::Instance())
        if (WayPoint* at = runner->currentWayPoint.get()) s += ", the runner at " + at->gameObject()->name();
    if (ModelParent* army = ModelParent::Instance) s += ", " + std::to_string(army->childList.size()) + " in the army";
    return s;
}

// ---- text ----

std::string ReplayText(const Replay& r) {
    // Frames are written as runs: "s N" stands for N frames with one time step, and events belong
    // to the first frame of the run after them. Three frames of 0.5 s with a press in the second
    // become "d 0.5", "s 1", "D0 10 20", "s 2".
    std::string out = "troopline replay " + std::to_string(r.format) + "\nbuild " + r.build + "\nseed " +
                      std::to_string(r.switches.randomSeed) + "\ndebug " + (r.switches.debug ? "1" : "0") + "\n";
    if (!r.switches.autoplay.empty()) out += "autoplay " + r.switches.autoplay + "\n";
    out += "settings " + r.settings.dump() + "\n";
    for (auto& [path, hash] : r.files) out += "file " + path + " " + hash + "\n";
    // NAN is unequal to everything, so the first frame always writes its "d" line.
    float dt = NAN;
    uint64_t idle = 0, frame = 0;
    auto flush = [&] {
        if (idle) out += "s " + std::to_string(idle) + "\n";
        idle = 0;
    };
    for (const ReplayFrame& f : r.frames) {
        // The run so far has to be closed before this frame's lines, or they would land ahead of
        // frames that came earlier.
        if (f.dt != dt || !f.events.empty()) flush();
        // As the recorder writes a frame: pauses and the screen, the time step, then the pointers.
        for (auto& e : f.events)
            if (e.kind == ReplayEvent::Pause || e.kind == ReplayEvent::Screen) out += EventLine(e) + "\n";
        if (f.dt != dt) out += "d " + FloatText(f.dt) + "\n", dt = f.dt;
        for (auto& e : f.events)
            if (e.kind != ReplayEvent::Pause && e.kind != ReplayEvent::Screen) out += EventLine(e) + "\n";
        ++idle, ++frame;
        // Hashes are keyed by the number of frames done, counted from one. The run is closed first
        // because ParseReplay accepts a hash only when exactly that many frames stand before it.
        if (auto it = r.hashes.find(frame); it != r.hashes.end()) {
            flush();
            out += "h " + std::to_string(frame) + " " + it->second + "\n";
        }
    }
    flush();
    // Events after the last frame have no "s" line to belong to; standing just before "end", they
    // are read back as the tail.
    for (auto& e : r.tail) out += EventLine(e) + "\n";
    if (r.ended) {
        out += "end " + std::to_string(r.frames.size()) + (r.endNote.empty() ? "" : " " + r.endNote) + "\n";
        out += "final " + r.finalHash + "\nstore " + r.finalStore.dump() + "\n";
    }
    return out;
}

// Reads line by line, holding two things between lines: the current time step, and the events
// waiting for their frame. A text without an "end" line is accepted with `ended` false, which
// Finish reports later. On a refusal `r` is left partly filled.
bool ParseReplay(const std::string& text, const std::string& file, Replay& r, std::string& error) {
    r = Replay{};
    std::istringstream in(text);
    std::string line;
    size_t lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = file + ": line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    // An empty text never reaches the line count, so the number is set to 1 for the message.
    if (!std::getline(in, line) || (++lineNo, line.rfind("troopline replay ", 0) != 0))
        return lineNo = 1, fail("not a replay (it should start with \"troopline replay " + std::to_string(kReplayFormat) + "\")");
    // 17 is the length of "troopline replay ". Turning the number back into text catches what atoi
    // lets through: "2x" reads as 2, but "2" is not "2x".
    r.format = std::atoi(line.c_str() + 17);
    if (std::to_string(r.format) != line.substr(17))
        return fail("not a replay format number: \"" + line.substr(17) + "\"");
    if (r.format != kReplayFormat)
        return fail("a replay of format " + std::to_string(r.format) + "; this build plays format " +
                    std::to_string(kReplayFormat) + " (record it again with this build)");
    // NAN means no "d" line has been seen yet; an "s" line is refused until then.
    float dt = NAN;
    bool haveSettings = false, haveSeed = false;
    std::vector<ReplayEvent> pending;
    auto number = [](const std::string& s, float& out) {
        char* end = nullptr;
        out = std::strtof(s.c_str(), &end);
        return !s.empty() && *end == '\0' && std::isfinite(out);
    };
    auto whole = [](const std::string& s, long long min, long long max, long long& out) {
        char* end = nullptr;
        // strtoll signals overflow only here and leaves an older error standing.
        errno = 0;
        out = std::strtoll(s.c_str(), &end, 10);
        return !s.empty() && *end == '\0' && errno == 0 && out >= min && out <= max;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty()) continue;
        if (r.ended && line.rfind("final ", 0) != 0 && line.rfind("store ", 0) != 0)
            return fail("more after the end of the replay");
        std::istringstream words(line);
        std::string key;
        words >> key;
        // `rest` keeps the blanks inside a path, a note or JSON, while `w` holds the same text
        // split into words.
        std::string rest = line.size() > key.size() ? line.substr(key.size() + 1) : "";
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        long long n = 0;
        if (key == "build") {
            r.build = rest;
        } else if (key == "seed") {
            // The upper bound is the largest 32-bit unsigned value, so the cast below loses
            // nothing.
            if (w.size() != 1 || !whole(w[0], 0, 4294967295LL, n)) return fail("seed: expected a whole number");
            r.switches.randomSeed = (uint32_t)n;
            haveSeed = true;
        } else if (key == "debug") {
            if (w.size() != 1 || (w[0] != "0" && w[0] != "1")) return fail("debug: expected 0 or 1");
            r.switches.debug = w[0] == "1";
        } else if (key == "autoplay") {
            r.switches.autoplay = rest;
        } else if (key == "settings" || key == "store") {
            // With exceptions switched off, bad JSON comes back as a discarded value and gets a
            // message with its line number.
            Json j = Json::parse(rest, nullptr, false);
            if (j.is_discarded() || !j.is_object()) return fail(key + ": expected the store as one JSON object");
            // ReplayPlayer::Begin reads whatever is not a number as a string, so other JSON types
            // have to be refused here.
            for (auto& [k, v] : j.items())
                if (!v.is_number() && !v.is_string()) return fail(key + ": \"" + k + "\" is neither a number nor a text");
            (key == "settings" ? r.settings : r.finalStore) = j;
            haveSettings = haveSettings || key == "settings";
        } else if (key == "file") {
            // The path may contain blanks, so the last one is taken as the separator.
            size_t space = rest.rfind(' ');
            if (space == std::string::npos || space == 0 || rest.size() - space - 1 != 16)
                return fail("file: expected a path and its 16-digit hash");
            r.files.push_back({rest.substr(0, space), rest.substr(space + 1)});
        } else if (key == "d") {
            if (w.size() != 1 || !number(w[0], dt) || dt < 0) return fail("d: expected a time step of 0 or more seconds");
        } else if (key == "s") {
            // Each counted frame becomes an entry of its own, so the upper bound limits how much
            // one line can add.
            if (w.size() != 1 || !whole(w[0], 1, 100000000, n)) return fail("s: expected a number of frames");
            if (std::isnan(dt)) return fail("frames before any time step (d)");
            for (long long i = 0; i < n; ++i) {
                r.frames.push_back({dt, {}});
                // Only the first frame of the run takes the waiting events; the swap also empties
                // the list for the next ones.
                if (i == 0) r.frames.back().events.swap(pending);
            }
        } else if (key == "h") {
            if (w.size() != 2 || !whole(w[0], 1, 1LL << 40, n) || w[1].size() != 16)
                return fail("h: expected a frame number and a 16-digit hash");
            // A hash must follow its own frame directly; lost or doubled "s" lines show up here.
            if ((uint64_t)n != r.frames.size())
                return fail("h: a hash of frame " + w[0] + " after " + std::to_string(r.frames.size()) + " frames");
            r.hashes[(uint64_t)n] = w[1];
        } else if (key == "end") {
            if (w.empty() || !whole(w[0], 0, 1LL << 40, n) || (uint64_t)n != r.frames.size())
                return fail("end: expected the number of frames, " + std::to_string(r.frames.size()));
            r.ended = true;
            // For "end 120 quit" the count takes three characters and a blank, so the note starts
            // at the fifth, "quit".
            r.endNote = rest.size() > w[0].size() ? rest.substr(w[0].size() + 1) : "";
            // Events still waiting had no frame after them, so they become the tail.
            r.tail.swap(pending);
        } else if (key == "final") {
            if (!r.ended || w.size() != 1 || w[0].size() != 16) return fail("final: expected a 16-digit hash after the end");
            r.finalHash = w[0];
        } else if (key == "P") {
            if (w.size() != 1 || (w[0] != "0" && w[0] != "1")) return fail("P: expected 0 or 1");
            ReplayEvent e;
            e.kind = ReplayEvent::Pause;
            e.paused = w[0] == "1";
            pending.push_back(e);
        } else if (key == "W") {
            long long width = 0, height = 0;
            ReplayEvent e;
            e.kind = ReplayEvent::Screen;
            if (w.size() != 3 || !whole(w[0], 1, 100000, width) || !whole(w[1], 1, 100000, height) || !number(w[2], e.dpi))
                return fail("W: expected a width, a height and a dpi");
            e.width = (int)width;
            e.height = (int)height;
            pending.push_back(e);
        } else if (key.size() >= 2 && (key[0] == 'D' || key[0] == 'M' || key[0] == 'U')) {
            ReplayEvent e;
            e.kind = (ReplayEvent::Kind)key[0];
            std::string id = key.substr(1);
            // The trailing "t" marks a touch and is cut off before the number is read: "D0t" is a
            // touch press of pointer 0.
            if (!id.empty() && id.back() == 't') e.touch = true, id.pop_back();
            if (!whole(id, 0, 1000, n) || w.size() != 2 || !number(w[0], e.x) || !number(w[1], e.y))
                return fail(std::string(1, key[0]) + ": expected a pointer number and a position x y");
            e.pointer = (int)n;
            pending.push_back(e);
        } else {
            return fail("unknown line \"" + key + "\"");
        }
    }
    // Checked after the whole text, so the header lines may stand in any order.
    if (!haveSeed || !haveSettings) return lineNo = 1, fail("the header lacks its seed or settings");
    // In a recording cut off early, events read after its last frame are kept as the tail too.
    if (!r.ended) r.tail.swap(pending);
    if (r.ended && r.finalHash.empty()) return fail("the end lacks its final hash");
    return true;
}

// ---- recording ----

struct ReplayRecorder::State {
    std::string dataRoot;
    // Guards `files` and `unwritten`, which the read listener fills and Write drains.
    std::mutex filesLock;
    std::map<std::string, std::string> files;  // full path -> hash
    std::vector<std::string> unwritten;         // full paths read but not yet written
    // Unequal to any time step, so the first BeforeStep writes a "d" line.
    float dt = NAN;
    // `idle` counts frames stepped since the last "s" line; `frames` counts all of them.
    uint64_t idle = 0, frames = 0;
    // No real screen size, so the first step records the screen.
    int width = -1, height = -1;
    float dpi = -1;
    std::string pre;  // lines for the frame about to be stepped
    bool began = false;
};

ReplayRecorder::ReplayRecorder() : s_(std::make_unique<State>()) {}

// The listener holds a bare pointer to the State, so it has to go before the State is freed. After
// End the file pointer is null and nothing is closed twice.
ReplayRecorder::~ReplayRecorder() {
    Resources::SetReadListener(nullptr);
    if (file_) std::fclose(file_);
}

// Starts listening for file reads at once, so data loaded before Begin is noted as well; those
// names wait in `unwritten` until Begin writes the header.
bool ReplayRecorder::Open(const std::string& path, std::string& error) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write the replay " + path;
        return false;
    }
    path_ = path;
    State* s = s_.get();
    Resources::SetReadListener([s](const std::string& full, const std::string& bytes) {
        std::lock_guard<std::mutex> lock(s->filesLock);
        // Only the first read of a path counts: emplace keeps its hash, and later reads add no
        // second line.
        if (s->files.emplace(full, HashText(HashBytes(bytes))).second) s->unwritten.push_back(full);
    });
    return true;
}

// Appends a "file" line for each newly read file after the text, never before it, since the
// replay's first line must be its header. A failed write is remembered in writeFailed_ and makes
// End fail.
void ReplayRecorder::Write(const std::string& text) {
    std::string out = text;
    {
        std::lock_guard<std::mutex> lock(s_->filesLock);
        for (auto& f : s_->unwritten) out += "file " + RelativeToData(f, s_->dataRoot) + " " + s_->files[f] + "\n";
        s_->unwritten.clear();
    }
    if (out.empty() || !file_) return;
    // Handed to the system at once: what a crash leaves behind is every frame stepped so far.
    if (std::fwrite(out.data(), 1, out.size(), file_) != out.size() || std::fflush(file_) != 0) writeFailed_ = true;
}

// Puts the finished run in front of the waiting lines, because those frames came before them.
// Callers do this only while `pre` is empty: once it holds something, the run has been placed and
// `idle` is 0.
void ReplayRecorder::FlushIdle() {
    if (s_->idle) s_->pre = "s " + std::to_string(s_->idle) + "\n" + s_->pre;
    s_->idle = 0;
}

// Writes the header with the settings as they are now, so it has to run before the first step
// changes them. Until then Pause, BeforeStep, AfterStep and End do nothing.
void ReplayRecorder::Begin(World& world, const ReplaySwitches& sw) {
    // Needed before the first Write, which shortens file paths against it.
    s_->dataRoot = world.options().dataRoot;
    std::string head = "troopline replay " + std::to_string(kReplayFormat) + "\nbuild " + BuildName() + "\nseed " +
                       std::to_string(sw.randomSeed) + "\ndebug " + (sw.debug ? "1" : "0") + "\n";
    if (!sw.autoplay.empty()) head += "autoplay " + sw.autoplay + "\n";
    head += "settings " + StoreJson(world).dump() + "\n";
    s_->began = true;
    Write(head);
}

// Comes between steps, so the line waits for the next frame. If no step follows, End writes it
// before "end" and it is read back as part of the tail.
void ReplayRecorder::Pause(bool paused) {
    if (!s_->began) return;
    ReplayEvent e;
    e.kind = ReplayEvent::Pause;
    e.paused = paused;
    if (s_->pre.empty()) FlushIdle();
    s_->pre += EventLine(e) + "\n";
}

// Notes only what changed since the last step: the screen, then the time step. Five quiet frames
// followed by a new time step leave "s 5" and the "d" line waiting in `pre`.
void ReplayRecorder::BeforeStep(World& world, float dt) {
    if (!s_->began) return;
    std::string lines;
    if (world.screenWidth != s_->width || world.screenHeight != s_->height || world.screenDpi != s_->dpi) {
        ReplayEvent e;
        e.kind = ReplayEvent::Screen;
        e.width = s_->width = world.screenWidth;
        e.height = s_->height = world.screenHeight;
        e.dpi = s_->dpi = world.screenDpi;
        lines += EventLine(e) + "\n";
    }
    if (dt != s_->dt) {
        s_->dt = dt;
        lines += "d " + FloatText(dt) + "\n";
    }
    if (!lines.empty() && s_->pre.empty()) FlushIdle();
    s_->pre += lines;
}

// Pointer events are known only once the step has applied them, yet they must stand before their
// own frame. So they join `pre` first, and the frame is counted after that. With a press in the
// sixth frame after five quiet ones, this writes "s 5" and "D0 10 20" and starts a new run at 1.
void ReplayRecorder::AfterStep(World& world) {
    if (!s_->began) return;
    // The input the step applied: what the bot or the window queued before it.
    std::string lines;
    for (const QueuedPointerEvent& q : world.GetSystem<InputSystem>().frameEvents()) {
        ReplayEvent e;
        e.kind = q.kind == PointerEventKind::Down ? ReplayEvent::Down
                 : q.kind == PointerEventKind::Up ? ReplayEvent::Up
                                                  : ReplayEvent::Move;
        e.pointer = q.pointerId;
        e.touch = q.touch;
        e.x = q.position.x;
        e.y = q.position.y;
        lines += EventLine(e) + "\n";
    }
    if (!lines.empty() && s_->pre.empty()) FlushIdle();
    s_->pre += lines;
    ++s_->frames;
    ++s_->idle;
    std::string out;
    out.swap(s_->pre);
    // The run has to be written out before the hash, so that the frames in the text add up to the
    // number in the "h" line. It holds at least the frame just counted.
    if (s_->frames % kReplayHashEvery == 0) {
        out += "s " + std::to_string(s_->idle) + "\nh " + std::to_string(s_->frames) + " " + GameStateHash(world) + "\n";
        s_->idle = 0;
    }
    // Called even when nothing has gathered, since files read during the step still need their
    // lines.
    Write(out);
}

// Closes the text with the last run, the frame count, the final hash and the final store. Then it
// reads the file back and parses it, so a recording that playback would refuse fails here, with
// the plain file left in place. A recorder that never began has nothing to end and succeeds.
bool ReplayRecorder::End(World& world, const std::string& note, std::string& error) {
    if (!s_->began) return true;
    std::string out;
    out.swap(s_->pre);
    if (s_->idle) out = "s " + std::to_string(s_->idle) + "\n" + out;
    s_->idle = 0;
    out += "end " + std::to_string(s_->frames) + (note.empty() ? "" : " " + note) + "\nfinal " + GameStateHash(world) +
           "\nstore " + StoreJson(world).dump() + "\n";
    Write(out);
    // Removed before the file is read back below, so the replay does not note itself as game data.
    Resources::SetReadListener(nullptr);
    s_->began = false;
    // Closing can still fail on buffered data, so its result decides along with the earlier
    // writes.
    const bool closed = file_ && std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed || writeFailed_) {
        error = "cannot write the replay " + path_ + " in full";
        return false;
    }
    std::string text;
    if (!Resources::ReadFile(path_, text, error)) return false;
    Replay check;
    if (!ParseReplay(text, path_, check, error)) return false;
    return CompressReplayFile(path_, text, error);
}

// ---- playback ----

bool ReplayPlayer::Load(const std::string& path, const std::string& dataRoot, std::string& error) {
    file_ = path;
    std::string text;
    if (!ReadReplayFile(path, text, error)) return false;
    if (!ParseReplay(text, path, r_, error)) return false;
    // Every data file the run read must read the same now.
    for (auto& [rel, hash] : r_.files) {
        // Files outside the data root were recorded by full path, and an absolute one is used as
        // it stands.
        const std::string full = fs::path(rel).is_absolute() ? rel : (fs::path(dataRoot) / rel).string();
        std::string bytes, e;
        if (!Resources::ReadFile(full, bytes, e)) {
            error = path + ": recorded with other game data: " + rel + " is missing from " + dataRoot;
            return false;
        }
        if (HashText(HashBytes(bytes)) != hash) {
            error = path + ": recorded with other game data: " + rel + " differs (record the replay again, or play it with the data it was made from)";
            return false;
        }
    }
    return true;
}

// Makes the store equal to the recorded one. It is emptied first, because a leftover key could
// steer the game differently and would show up as a difference in the final store.
void ReplayPlayer::Begin(World& world) {
    SettingsStore& store = world.GetSystem<SettingsSystem>().store();
    store.DeleteAll();
    // The integer test comes first, since is_number is true for integers as well: 1 goes to
    // SetInt, 1.0 to SetFloat.
    for (auto& [key, v] : r_.settings.items()) {
        if (v.is_number_integer()) store.SetInt(key, v.get<int>());
        else if (v.is_number()) store.SetFloat(key, v.get<float>());
        else store.SetString(key, v.get<std::string>());
    }
}

namespace {
// Pointer events are only queued and reach the game in the step that follows; pause and screen
// size change at once.
void Apply(World& world, const ReplayEvent& e) {
    auto& input = world.GetSystem<InputSystem>();
    switch (e.kind) {
        case ReplayEvent::Down: input.QueuePointerDown({e.x, e.y}, e.pointer, e.touch); break;
        case ReplayEvent::Move: input.QueuePointerMove({e.x, e.y}, e.pointer, e.touch); break;
        case ReplayEvent::Up: input.QueuePointerUp({e.x, e.y}, e.pointer, e.touch); break;
        case ReplayEvent::Pause: world.SetApplicationPause(e.paused); break;
        case ReplayEvent::Screen:
            world.screenWidth = e.width;
            world.screenHeight = e.height;
            world.screenDpi = e.dpi;
            break;
    }
}
}  // namespace

// Sets up the next frame without moving on; AfterStep does the counting. Past the last frame it
// applies the tail, leaves `dt` alone and returns false. Each further call would apply the tail
// again, so callers stop at the first false.
bool ReplayPlayer::BeforeStep(World& world, float& dt) {
    if (next_ >= r_.frames.size()) {
        for (auto& e : r_.tail) Apply(world, e);
        return false;
    }
    const ReplayFrame& f = r_.frames[next_];
    for (auto& e : f.events) Apply(world, e);
    dt = f.dt;
    return true;
}

bool ReplayPlayer::AfterStep(World& world) {
    // Counted before the lookup, so the first step looks for hash 1, matching the recorder's count
    // from one.
    ++next_;
    auto it = r_.hashes.find(next_);
    if (it == r_.hashes.end()) return true;
    const std::string now = GameStateHash(world);
    if (now == it->second) {
        lastMatched_ = next_;
        return true;
    }
    // Only some frames carry a hash, so the message gives the last match as the lower bound of
    // where the runs parted. With no match so far that bound is 0, the start.
    mismatch_ = "the game state differs at frame " + std::to_string(next_) + " (state hash " + now + ", recorded " +
                it->second + "); " + (lastMatched_ ? "it last matched at frame " + std::to_string(lastMatched_) : "no earlier hash matched") +
                ", so the difference arose after frame " + std::to_string(lastMatched_);
    return false;
}

// The order of the checks picks the message. A mismatch also ends playback early, so it is
// reported before the frame count, which would otherwise blame an early quit. A recording without
// its end counts as a failure even when every hash matched, since there is no final state to
// compare.
bool ReplayPlayer::Finish(World& world, std::string& report) {
    const double seconds = world.unscaledTime();
    char played[128];
    std::snprintf(played, sizeof played, "%llu frames, %.2f s of game time", (unsigned long long)next_, seconds);
    if (!mismatch_.empty()) {
        report = file_ + ": replay differs: " + mismatch_;
        return false;
    }
    if (next_ < r_.frames.size()) {
        report = file_ + ": replay differs: the game quit after frame " + std::to_string(next_) + "; the recording has " +
                 std::to_string(r_.frames.size());
        return false;
    }
    if (!r_.ended) {
        report = file_ + ": the recording stops after frame " + std::to_string(r_.frames.size()) +
                 " without its end (the recorded run crashed or was killed there); every state hash up to it matched";
        return false;
    }
    const std::string finalHash = GameStateHash(world);
    const Json store = StoreJson(world);
    if (finalHash != r_.finalHash) {
        report = file_ + ": replay differs: the final game state (state hash " + finalHash + ", recorded " + r_.finalHash + ")";
        return false;
    }
    if (store != r_.finalStore) {
        // The first pass names recorded keys that are missing or different now, the second only
        // keys the recording lacks, so no key is named twice.
        std::string keys;
        for (auto& [k, v] : r_.finalStore.items())
            if (!store.contains(k) || store[k] != v) keys += (keys.empty() ? "" : ", ") + k;
        for (auto& [k, v] : store.items())
            if (!r_.finalStore.contains(k)) keys += (keys.empty() ? "" : ", ") + k;
        report = file_ + ": replay differs: the final store (" + keys + ": " + store.dump() + ", recorded " +
                 r_.finalStore.dump() + ")";
        return false;
    }
    report = "replay matched: " + std::string(played) + (r_.endNote.empty() ? "" : "; the recorded run ended: " + r_.endNote) +
             "\nat the end: " + GameStateSummary(world) + "\nfinal store " + store.dump();
    return true;
}

// Steps until the game quits, the frames run out or a hash differs. It gives no verdict: Finish
// works out from the player's state which of these happened, and Begin has to come before.
void PlayReplayHeadless(World& world, ReplayPlayer& player) {
    float dt = 0;
    while (!world.quitRequested() && player.BeforeStep(world, dt)) {
        world.Step(dt);
        if (!player.AfterStep(world)) break;
    }
}

}  // namespace tools
