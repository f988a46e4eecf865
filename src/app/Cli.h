// Command line of the troopline executable.
#pragma once

#include <string>
#include <vector>

namespace app {

struct AppOptions {
    bool headless = false;
    bool autoplay = false;
    std::string autoplayPlan = "w";  // per level: w wins, l loses, r plays at random
    unsigned autoplaySeed = 1;       // seeds the random plan
    int autoplayLevels = -1;         // < 0: the bot plays on
    bool autoplayVideo = false;      // the bot takes the victory card's rewarded video
    long long frames = -1;   // < 0: no limit
    double seconds = -1.0;   // < 0: no limit
    int level = -1;          // < 0: whatever the saved progress says (or `levelName`)
    std::string levelName;   // `--level Level7`: a row of the level table by its name
    bool fresh = false;
    std::string saveDir;     // empty: the user's data folder
    std::string dataDir;     // empty: the built-in search
    std::string screenshot;  // PNG path; empty: none
    double screenshotAt = -1.0;  // seconds of game time; < 0: not given
    std::string logFile;
    bool mute = false;
    std::string audioDump;   // WAV path of the run's mix; empty: none
    bool debug = false;
    bool watch = false;      // reload the level in play when its data files change
    std::string record;  // write a replay of the run to this file
    std::string replay;  // play this replay back instead of taking input
    bool help = false;
};

// Exit codes of the executable.
enum ExitCode : int {
    kExitOk = 0,
    kExitUsage = 1,
    kExitNoData = 2,
    kExitNoDisplay = 3,  // no window or no GL context
    kExitBadScene = 4,   // the start scene, or an asset it reaches, is broken
    kExitBadLevel = 6,   // a level or panel could not be made while playing
    kExitIo = 5,         // log file, screenshot or audio dump could not be written
    kExitReplay = 7,     // the replay was refused or did not match
};

// Parses argv[1..]; false with a one-line message in `error` for a bad command line.
bool ParseCommandLine(const std::vector<std::string>& args, AppOptions& out, std::string& error);
bool ParseCommandLine(int argc, char** argv, AppOptions& out, std::string& error);

const char* UsageText();

}  // namespace app
