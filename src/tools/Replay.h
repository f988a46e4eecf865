// Replays: a run kept as what went into it (data, seeds, starting settings, switches, screen, and
// per frame its time step and input) with a hash of the game's state every few frames, so it can
// be played back frame for frame and any divergence is named by its frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"

namespace engine {
class World;
}

namespace tools {

constexpr int kReplayFormat = 1;
// A state hash every this many frames.
constexpr uint64_t kReplayHashEvery = 30;

// What changes play besides the input, as the run was started.
struct ReplaySwitches {
    uint32_t randomSeed = 1;
    bool debug = false;      // the developer buttons show
    std::string autoplay;    // "PLAN SEED LEVELS[ video]" of the bot that made the input, "" for a player
};

// One thing that happened before a frame was stepped.
struct ReplayEvent {
    enum Kind : char { Down = 'D', Move = 'M', Up = 'U', Pause = 'P', Screen = 'W' } kind = Move;
    int pointer = 0;
    bool touch = false;
    float x = 0, y = 0;  // pointer position in screen pixels
    bool paused = false;
    int width = 0, height = 0;
    float dpi = 0;
};

struct ReplayFrame {
    float dt = 0;
    std::vector<ReplayEvent> events;  // before the step, in order
};

struct Replay {
    int format = 0;
    std::string build;
    ReplaySwitches switches;
    engine::Json settings;  // the store at the start
    std::vector<std::pair<std::string, std::string>> files;  // data files read (relative path, hash)
    std::vector<ReplayFrame> frames;
    std::map<uint64_t, std::string> hashes;  // frames stepped -> state hash after them
    std::vector<ReplayEvent> tail;  // after the last frame (a pause, say)
    bool ended = false;  // false: the recording was cut off (the run crashed or was killed)
    std::string endNote;  // why the recorded run ended
    std::string finalHash;
    engine::Json finalStore;
};

// This executable's build, as a replay names it.
std::string BuildName();

// The hash of the game state that replays compare: gold and level, every unit's health and place,
// the runner, the puzzle blocks.
std::string GameStateHash(engine::World& world);
// The same state in words: the level, whether it is settled, the gold, where the runner stands.
std::string GameStateSummary(engine::World& world);

// A replay file's text, compressed or plain; false with a line naming the file.
bool ReadReplayFile(const std::string& path, std::string& out, std::string& error);

// Parses a replay file's text; false with a line naming the file, the line and what is wrong.
bool ParseReplay(const std::string& text, const std::string& file, Replay& out, std::string& error);
// The replay as text (what --record writes).
std::string ReplayText(const Replay& r);

// Writes a replay while the game runs: the header at Begin, each frame as it is stepped (so a run
// that crashes leaves the frames up to its crash), the end and the final store at End.
class ReplayRecorder {
public:
    ReplayRecorder();
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Starts listening for data files read; false with a reason when the file cannot be written.
    bool Open(const std::string& path, std::string& error);
    // After the store holds the starting settings, before the start scene loads.
    void Begin(engine::World& world, const ReplaySwitches& switches);
    void Pause(bool paused);
    void BeforeStep(engine::World& world, float dt);
    void AfterStep(engine::World& world);
    // After the quit callbacks. `note` says why the run ended.
    bool End(engine::World& world, const std::string& note, std::string& error);
    const std::string& path() const { return path_; }

private:
    struct State;
    void Write(const std::string& text);
    void FlushIdle();

    std::string path_;
    std::FILE* file_ = nullptr;
    bool writeFailed_ = false;
    std::unique_ptr<State> s_;
};

// Plays a replay back into a world: feeds each frame's input and checks the state hashes.
class ReplayPlayer {
public:
    // Reads and checks the file against the data folder; false with a line naming the file.
    bool Load(const std::string& path, const std::string& dataRoot, std::string& error);
    const Replay& replay() const { return r_; }

    // Puts the starting settings into the world's store (before the start scene loads).
    void Begin(engine::World& world);
    // False when every frame was played; else applies what came before the next frame and gives
    // its time step.
    bool BeforeStep(engine::World& world, float& dt);
    // False once the state differs from the recording (see mismatch()).
    bool AfterStep(engine::World& world);
    // After the quit callbacks: the final state and store against the recording. The lines to print
    // go to `report`; true when everything matched.
    bool Finish(engine::World& world, std::string& report);

    uint64_t frame() const { return next_; }
    const std::string& mismatch() const { return mismatch_; }

private:
    std::string file_;
    Replay r_;
    uint64_t next_ = 0;
    uint64_t lastMatched_ = 0;
    std::string mismatch_;
};

// Headless playback, as fast as the machine allows, until the last frame or the first difference.
void PlayReplayHeadless(engine::World& world, ReplayPlayer& player);

}  // namespace tools
