/*
 * Turns the command line into an AppOptions in two stages: a loop reads the arguments from left to
 * right and checks each value by itself, then a row of tests refuses options that cannot work
 * together. Both stages run on a vector of strings, which the argc/argv overload builds. A level
 * is stored as the name or number given, and finding its row in the level table is left to the
 * code that starts the world.
 */
#include "app/Cli.h"

#include <cctype>

#include "tools/OptionReader.h"

namespace app {

using tools::Option;
using tools::ParseSeconds;
using tools::ParseWhole;

// The text is kept by hand: a new or changed option needs its line here as well as its branch in
// ParseCommandLine, and the defaults and units quoted here follow no constant.
const char* UsageText() {
    return "Usage: troopline [options]\n"
           "       troopline check [FILE...]      check level files (see troopline check --help)\n"
           "       troopline simulate [options]   play levels with the bot (see troopline simulate --help)\n"
           "       troopline new-level NAME       write a new level (see troopline new-level --help)\n"
           "  --headless         run without a window, 60 simulated frames per second, as fast as possible\n"
           "  --autoplay         let the bot play\n"
           "  --autoplay-plan P  the bot's outcome per level, repeated: w wins, l loses, r at random (default w)\n"
           "  --autoplay-seed S  seed of the random plan (default 1): the same seed plays the same game\n"
           "  --autoplay-levels N  the bot quits after N settled levels\n"
           "  --autoplay-video   the bot takes the x3 video on every victory card and waits out its countdown\n"
           "  --frames N         stop after N frames\n"
           "  --seconds S        stop after S seconds of game time\n"
           "  --level L          start at level L: its name (Level7, Puzzle1) or its row (1 is the first)\n"
           "  --fresh            forget the stored settings and progress first\n"
           "  --save-dir DIR     keep settings in DIR instead of the user's data folder\n"
           "  --data-dir DIR     read the game data from DIR (the folder holding Resources/)\n"
           "  --screenshot FILE  write a PNG of the window to FILE and quit (with --at)\n"
           "  --at S             when to take the screenshot, in seconds of game time (default 0)\n"
           "  --log FILE         also write the log to FILE\n"
           "  --mute             play without sound\n"
           "  --audio-dump FILE  write the run's mixed sound to FILE (16-bit stereo WAV, 22.05 kHz)\n"
           "  --debug            write the debug diagnostics in any build and show the trace on the terminal\n"
           "                     (without it the terminal shows warnings and errors only; --log FILE keeps all)\n"
           "  --watch            restart the level in play when a level, piece, unit or the level table is saved\n"
           "                     (checked first: a broken file shows its problems and the last good version plays);\n"
           "                     with --headless the game runs in real time\n"
           "  --record FILE      write a replay of the run to FILE (its data, settings, seeds, switches, input)\n"
           "  --replay FILE      play a replay back frame for frame (with --headless: as fast as possible) and\n"
           "                     check it: \"replay matched\", or the first frame that differs and exit status 7\n"
           "  --help             show this text\n";
}

// An option given twice keeps its last value, because its branch overwrites the field: --frames 10
// --frames 20 leaves frames at 20.
bool ParseCommandLine(const std::vector<std::string>& args, AppOptions& o, std::string& error) {
    // Starting from the defaults keeps an earlier parse into the same object from leaking into
    // this one. After a false return the object may be half filled, so use it only when the result
    // is true.
    o = AppOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        Option opt(args, i, error);
        const std::string& flag = opt.flag;
        const std::string& value = opt.value;
        // Whole numbers land in this wide variable first and are narrowed only after ParseWhole
        // has accepted them against the limits passed to it, so those limits must fit the field's
        // type.
        long long n = 0;
        if (flag == "--headless") {
            if (!opt.NoValue()) return false;
            o.headless = true;
        } else if (flag == "--autoplay") {
            if (!opt.NoValue()) return false;
            o.autoplay = true;
        } else if (flag == "--autoplay-video") {
            if (!opt.NoValue()) return false;
            o.autoplayVideo = true;
        } else if (flag == "--fresh") {
            if (!opt.NoValue()) return false;
            o.fresh = true;
        } else if (flag == "--debug") {
            if (!opt.NoValue()) return false;
            o.debug = true;
        } else if (flag == "--watch") {
            if (!opt.NoValue()) return false;
            o.watch = true;
        } else if (flag == "--mute") {
            if (!opt.NoValue()) return false;
            o.mute = true;
        } else if (flag == "--help" || flag == "-h") {
            if (!opt.NoValue()) return false;
            o.help = true;
        } else if (flag == "--frames") {
            if (!opt.NeedValue("a number of frames")) return false;
            // Zero is a real limit here: later tests take frames >= 0 to mean that a limit was
            // given, so --frames 0 counts as set.
            if (!ParseWhole(flag, value, 0, 1000000000000LL, n, error)) return false;
            o.frames = n;
        } else if (flag == "--autoplay-levels") {
            if (!opt.NeedValue("a number of levels")) return false;
            if (!ParseWhole(flag, value, 1, 1000000, n, error)) return false;
            o.autoplayLevels = (int)n;
        } else if (flag == "--autoplay-plan") {
            if (!opt.NeedValue("a plan such as wwl")) return false;
            // The whole value must be made of the three letters: "wwl" passes, "wxl" is refused at
            // its second letter. This also keeps spaces out of the plan, which RunApp joins with
            // the seed and level count into one space-separated string when recording.
            if (value.empty() || value.find_first_not_of("wlr") != std::string::npos) {
                error = flag + " takes only the letters w, l and r, got '" + value + "'";
                return false;
            }
            o.autoplayPlan = value;
        } else if (flag == "--autoplay-seed") {
            if (!opt.NeedValue("a seed")) return false;
            // The upper limit is 2^32 - 1, the largest value a 32-bit unsigned holds, so the cast
            // below keeps every accepted seed intact.
            if (!ParseWhole(flag, value, 0, 4294967295LL, n, error)) return false;
            o.autoplaySeed = (unsigned)n;
        } else if (flag == "--level") {
            if (!opt.NeedValue("a level name or number")) return false;
            // Both forms are cleared first so that only the last --level counts: after --level 3
            // --level Puzzle1, level is -1 and levelName is Puzzle1. Without this StartWorld would
            // look up both, and a bad number given earlier could still stop the run.
            o.level = -1;
            o.levelName.clear();
            // A name (Level7, Puzzle1) is looked up in the level table once the data folder is known.
            if (!value.empty() && std::isalpha((unsigned char)value[0]))
                o.levelName = value;
            else if (!ParseWhole(flag, value, 1, 1000000, n, error))
                return false;
            else
                o.level = (int)n;
        } else if (flag == "--seconds") {
            if (!opt.NeedValue("a number of seconds")) return false;
            if (!ParseSeconds(flag, value, o.seconds, error)) return false;
        } else if (flag == "--at") {
            if (!opt.NeedValue("a number of seconds")) return false;
            if (!ParseSeconds(flag, value, o.screenshotAt, error)) return false;
        } else if (flag == "--record" || flag == "--replay") {
            if (!opt.NeedPath("a file name")) return false;
            (flag == "--record" ? o.record : o.replay) = value;
        } else if (flag == "--save-dir" || flag == "--data-dir" || flag == "--screenshot" || flag == "--log" ||
                   flag == "--audio-dump") {
            // Only chooses the noun handed to NeedPath; the chain below picks the field, with
            // --log as the final else, so a flag added to the condition above needs its own test
            // there.
            const bool file = flag == "--screenshot" || flag == "--log" || flag == "--audio-dump";
            if (!opt.NeedPath(file ? "a file name" : "a folder")) return false;
            if (flag == "--save-dir") o.saveDir = value;
            else if (flag == "--data-dir") o.dataDir = value;
            else if (flag == "--screenshot") o.screenshot = value;
            else if (flag == "--audio-dump") o.audioDump = value;
            else o.logFile = value;
        } else if (flag.rfind("-", 0) == 0) {
            // The known flags have all been tried by now, so a leading dash means a misspelt or
            // unsupported option, while something like "Level7" without --level falls to the
            // branch below.
            error = "unknown option " + flag + " (see --help)";
            return false;
        } else {
            error = "unexpected argument '" + flag + "' (see --help)";
            return false;
        }
    }
    // Help skips the combination tests, so --help --at 3 still shows the text; an unknown option
    // has already failed in the loop.
    if (o.help) return true;
    // A time of zero or more counts as --at having been given, so --at 0 needs a file too.
    if (o.screenshotAt >= 0 && o.screenshot.empty()) {
        error = "--at needs --screenshot FILE";
        return false;
    }
    // AppAudio::Start returns on mute before it looks at the dump, so without this test the run
    // would end with no file and no message.
    if (o.mute && !o.audioDump.empty()) {
        error = "--mute and --audio-dump cannot be used together (a muted run has no sound to write)";
        return false;
    }
    // Only RunWindowed passes the screenshot on to a frame loop; a headless run would finish
    // without writing it.
    if (!o.screenshot.empty() && o.headless) {
        error = "--screenshot needs a window and cannot be used with --headless";
        return false;
    }
    if (!o.record.empty() && o.watch) {
        error = "--record cannot be used with --watch (a level reloaded from a saved file is no input a replay can play)";
        return false;
    }
    if (!o.replay.empty()) {
        // The recording says how the run started and what was pressed.
        const char* clash = !o.record.empty() ? "--record" : o.autoplay ? "--autoplay" : o.level > 0 ? "--level"
                            : o.fresh ? "--fresh" : o.frames >= 0 ? "--frames" : o.seconds >= 0 ? "--seconds"
                            : o.debug ? "--debug" : o.watch ? "--watch" : !o.screenshot.empty() ? "--screenshot" : nullptr;
        // The chain stops at its first match, so one option is named even when several clash:
        // --record with --fresh reports --record. Options that do not change how the recorded run
        // plays, such as --headless or --mute, are not in the chain.
        if (clash) {
            error = std::string("--replay plays the run as it was recorded and cannot be used with ") + clash;
            return false;
        }
    }
    return true;
}

bool ParseCommandLine(int argc, char** argv, AppOptions& out, std::string& error) {
    std::vector<std::string> args;
    // Starts at 1 because argv[0] is the program's name. RunApp has already taken the subcommands
    // check, simulate and new-level, so those words do not reach this parser as a first argument.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return ParseCommandLine(args, out, error);
}

}  // namespace app
