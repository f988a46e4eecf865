/*
 * Turns the words of three command lines, for the game, check and simulate, into option structs.
 * Each parser resets its struct, walks the words by index and stops at the first wrong one with
 * false and a message in error. Option splits a word into flag and value and moves the shared
 * index past a value it takes. Rules that join several options are tested after the loop, so the
 * order of the words does not matter to them. After a failure the struct may be half filled and
 * should not be used.
 */
#include "app/Cli.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace app {
namespace {

// Accepts text only if all of it is a decimal number within min and max, both included. out is
// written on success alone, so a failed call leaves the caller's value as it was.
bool ParseWhole(const std::string& flag, const std::string& text, long long min, long long max, long long& out,
                std::string& error) {
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // spoil a good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // Empty text needs its own test: nothing is read, end points at the terminator and the result
    // is 0, which looks like a valid number. In "10x" end stops at the x. A number too big for
    // long long comes back clamped with ERANGE.
    if (text.empty() || *end != '\0' || errno == ERANGE || v < min || v > max) {
        error = flag + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                ", got '" + text + "'";
        return false;
    }
    out = v;
    return true;
}

// Takes fractions and exponents, so "1.5" and "1e3" both work. As in ParseWhole, out changes only
// on success.
bool ParseSeconds(const std::string& flag, const std::string& text, double& out, std::string& error) {
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan". The isfinite test is what stops them: a NaN is not less
    // than 0, so the last comparison would let it through.
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v) || v < 0) {
        error = flag + " needs a number of seconds (0 or more), got '" + text + "'";
        return false;
    }
    out = v;
    return true;
}

// One option word and, when it takes one, its value: "--flag value" or "--flag=value".
struct Option {
    const std::vector<std::string>& args;
    // The caller's own loop index, not a copy: advancing it here makes the caller skip the value.
    size_t& i;
    std::string& error;
    std::string flag, value;
    // Tells "--log=" from "--log": both leave value empty, but only the first was given one.
    bool inlineValue = false;

    Option(const std::vector<std::string>& a, size_t& at, std::string& err) : args(a), i(at), error(err), flag(a[at]) {
        // "--seed=5" becomes flag "--seed" and value "5". Only the first equals sign splits, so
        // "--log=a=b" keeps "a=b" as its value. Words with a single dash, or none, stay whole.
        if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
            inlineValue = true;
        }
    }
    // Gets the value from after the equals sign or from the next word. One leading dash is
    // allowed, so "--frames -5" reaches ParseWhole and is answered with the valid range. A value
    // that itself begins with two dashes must be written with the equals sign.
    bool NeedValue(const char* what) {
        // An empty inline value passes here; NeedPath or the parsing of the value has to refuse
        // it.
        if (inlineValue) return true;
        // "--log --debug" is a forgotten value, not a file called "--debug".
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
            error = flag + " needs " + what;
            return false;
        }
        // Steps onto the value, so the loop's own increment then moves past it.
        value = args[++i];
        return true;
    }
    // A file or folder: "--log=" names nothing.
    bool NeedPath(const char* what) {
        if (!NeedValue(what)) return false;
        if (!value.empty()) return true;
        error = flag + " needs a non-empty value";
        return false;
    }
    // Refuses "--debug=0" instead of ignoring the value and turning the option on.
    bool NoValue() {
        if (!inlineValue) return true;
        error = flag + " takes no value";
        return false;
    }
};

}  // namespace

const char* UsageText() {
    return "Usage: troopline [options]\n"
           "       troopline check [FILE...]      check level files (see troopline check --help)\n"
           "       troopline simulate [options]   play levels with the bot (see troopline simulate --help)\n"
           "  --headless         run without a window, 60 simulated frames per second, as fast as possible\n"
           "  --autoplay         let the bot play\n"
           "  --autoplay-plan P  the bot's outcome per level, repeated: w wins, l loses, r at random (default w)\n"
           "  --autoplay-seed S  seed of the random plan (default 1): the same seed plays the same game\n"
           "  --autoplay-levels N  the bot quits after N settled levels\n"
           "  --frames N         stop after N frames\n"
           "  --seconds S        stop after S seconds of game time\n"
           "  --level N          start at level N\n"
           "  --fresh            forget the stored settings and progress first\n"
           "  --save-dir DIR     keep settings in DIR instead of the user's data folder\n"
           "  --data-dir DIR     read the game data from DIR (the folder holding Resources/)\n"
           "  --screenshot FILE  write a PNG of the window to FILE and quit (with --at)\n"
           "  --at S             when to take the screenshot, in seconds of game time (default 0)\n"
           "  --log FILE         also write the log to FILE\n"
           "  --debug            write the debug diagnostics in any build\n"
           "  --help             show this text\n";
}

// Reads the game's own options. When a flag is repeated the last one wins, since each simply
// overwrites its field.
bool ParseCommandLine(const std::vector<std::string>& args, AppOptions& o, std::string& error) {
    o = AppOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        Option opt(args, i, error);
        // References, not copies: value is still empty at this point for "--flag value" and is
        // filled when NeedValue runs.
        const std::string& flag = opt.flag;
        const std::string& value = opt.value;
        long long n = 0;
        if (flag == "--headless") {
            if (!opt.NoValue()) return false;
            o.headless = true;
        } else if (flag == "--autoplay") {
            if (!opt.NoValue()) return false;
            o.autoplay = true;
        } else if (flag == "--fresh") {
            if (!opt.NoValue()) return false;
            o.fresh = true;
        } else if (flag == "--debug") {
            if (!opt.NoValue()) return false;
            o.debug = true;
        } else if (flag == "--help" || flag == "-h") {
            if (!opt.NoValue()) return false;
            o.help = true;
        } else if (flag == "--frames") {
            if (!opt.NeedValue("a number of frames")) return false;
            // Zero is allowed and means a run without frames. The number stays a long long, as the
            // upper limit does not fit in 32 bits.
            if (!ParseWhole(flag, value, 0, 1000000000000LL, n, error)) return false;
            o.frames = n;
        } else if (flag == "--autoplay-levels") {
            if (!opt.NeedValue("a number of levels")) return false;
            // The upper limit keeps the cast to int below free of overflow.
            if (!ParseWhole(flag, value, 1, 1000000, n, error)) return false;
            o.autoplayLevels = (int)n;
        } else if (flag == "--autoplay-plan") {
            if (!opt.NeedValue("a plan such as wwl")) return false;
            // The empty test is needed because find_first_not_of finds nothing wrong in an empty
            // string.
            if (value.empty() || value.find_first_not_of("wlr") != std::string::npos) {
                error = flag + " takes only the letters w, l and r, got '" + value + "'";
                return false;
            }
            o.autoplayPlan = value;
        } else if (flag == "--autoplay-seed") {
            if (!opt.NeedValue("a seed")) return false;
            // The range is that of a 32-bit unsigned number, so the cast keeps each accepted seed
            // as typed.
            if (!ParseWhole(flag, value, 0, 4294967295LL, n, error)) return false;
            o.autoplaySeed = (unsigned)n;
        } else if (flag == "--level") {
            if (!opt.NeedValue("a level number")) return false;
            if (!ParseWhole(flag, value, 1, 1000000, n, error)) return false;
            o.level = (int)n;
        } else if (flag == "--seconds") {
            if (!opt.NeedValue("a number of seconds")) return false;
            // Parsed straight into the option, which keeps its default if the text is refused.
            if (!ParseSeconds(flag, value, o.seconds, error)) return false;
        } else if (flag == "--at") {
            if (!opt.NeedValue("a number of seconds")) return false;
            if (!ParseSeconds(flag, value, o.screenshotAt, error)) return false;
        } else if (flag == "--save-dir" || flag == "--data-dir" || flag == "--screenshot" || flag == "--log") {
            // These four share one check because an empty name is useless to each; only the
            // wording of the message differs.
            if (!opt.NeedPath(flag == "--screenshot" || flag == "--log" ? "a file name" : "a folder")) return false;
            if (flag == "--save-dir") o.saveDir = value;
            else if (flag == "--data-dir") o.dataDir = value;
            else if (flag == "--screenshot") o.screenshot = value;
            else o.logFile = value;
        } else if (flag.rfind("-", 0) == 0) {
            // This branch has to follow the known flags, as they begin with a dash too.
            error = "unknown option " + flag + " (see --help)";
            return false;
        } else {
            error = "unexpected argument '" + flag + "' (see --help)";
            return false;
        }
    }
    // Help skips the rules below, so "--help --at 2" is accepted. An unknown option beside it has
    // already failed in the loop.
    if (o.help) return true;
    // A time of 0 or more means --at was given; RunWindowed reads the negative default the same
    // way.
    if (o.screenshotAt >= 0 && o.screenshot.empty()) {
        error = "--at needs --screenshot FILE";
        return false;
    }
    if (!o.screenshot.empty() && o.headless) {
        error = "--screenshot needs a window and cannot be used with --headless";
        return false;
    }
    return true;
}

const char* CheckUsageText() {
    return "Usage: troopline check [--data-dir DIR] [FILE...]\n"
           "  Loads each level file through the game's template loader and lists every problem, one line each:\n"
           "  the file, the object path inside the level, the field, and what is wrong. With no FILE it checks\n"
           "  the level table (Resources/Data/LevelSceneData.json) and every level it lists. A FILE may be a\n"
           "  level template or a level table; the templates it names are read from the data folder.\n"
           "  --data-dir DIR     read the game data from DIR (the folder holding Resources/)\n"
           "  --help             show this text\n"
           "  Exit status: 0 no problem, 1 problems found, 2 cannot run (bad command line, no data, no such file).\n";
}

// Sorts the words into options and files. The files keep the order in which they were typed, and
// an empty list is not an error here.
bool ParseCheckCommandLine(const std::vector<std::string>& args, CheckOptions& o, std::string& error) {
    o = CheckOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--data-dir" || a.rfind("--data-dir=", 0) == 0) {
            // Option moves i past the folder, so DIR is not also collected as a file to check.
            Option opt(args, i, error);
            if (!opt.NeedPath("a folder")) return false;
            o.dataDir = opt.value;
        } else if (a == "--") {
            // Everything after "--" is a file, even a name that starts with a dash. The inner loop
            // uses the same index, so the outer one ends with it.
            for (++i; i < args.size(); ++i) o.files.push_back(args[i]);
        } else if (a.rfind("-", 0) == 0) {
            error = "unknown option " + a + " (see troopline check --help)";
            return false;
        } else {
            o.files.push_back(a);
        }
    }
    return true;
}

const char* SimulateUsageText() {
    return "Usage: troopline simulate [--levels A-B] [--runs N] [--plan win|lose|random] [--seed S] [--jobs J] [--out DIR]\n"
           "  Plays each level N times headless with the autoplay bot, on every core (one process per run), and\n"
           "  writes DIR/simulation.csv, DIR/report.html (charts, self-contained) and DIR/report.svg.\n"
           "  --levels A-B       the levels to play, 1-based rows of the level table (A alone: one level; default all)\n"
           "  --runs N           runs per level and plan (default 10)\n"
           "  --plan P[,P...]    win, lose or random, or several separated by commas (default win,lose,random)\n"
           "  --seed S           seed of the random plan (default 1): the same seed gives the same CSV\n"
           "  --jobs J           runs played at the same time (default: the number of cores)\n"
           "  --out DIR          where the CSV and the report go (default ./simulation)\n"
           "  --max-seconds T    game seconds after which a run counts as timed out (default 600)\n"
           "  --data-dir DIR     read the game data from DIR (the folder holding Resources/)\n"
           "  --help             show this text\n"
           "  Exit status: 0 every run ended, 1 a run failed to play (crash or error), 2 cannot run.\n";
}

// Reads the simulate options. Unlike the check parser it takes no bare words, so a stray file name
// is an error.
bool ParseSimulateCommandLine(const std::vector<std::string>& args, SimulateOptions& o, std::string& error) {
    o = SimulateOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        Option opt(args, i, error);
        const std::string& flag = opt.flag;
        const std::string& value = opt.value;
        long long n = 0;
        if (flag == "--help" || flag == "-h") {
            o.help = true;
        } else if (flag == "--levels") {
            if (!opt.NeedValue("a level range such as 1-4")) return false;
            // In "3-7" the dash is at 1, which gives "3" and "7". In "4" there is none: npos makes
            // substr return the whole text, and both ends become 4.
            size_t dash = value.find('-');
            long long a = 0, b = 0;
            if (!ParseWhole(flag, value.substr(0, dash), 1, 1000000, a, error)) return false;
            if (dash == std::string::npos) b = a;
            else if (!ParseWhole(flag, value.substr(dash + 1), 1, 1000000, b, error)) return false;
            // Both ends are valid by now, so only their order is left to test: "7-3" is refused,
            // "3-3" is one level.
            if (b < a) {
                error = flag + " needs A-B with A no more than B, got '" + value + "'";
                return false;
            }
            o.levelFrom = (int)a;
            o.levelTo = (int)b;
        } else if (flag == "--runs") {
            if (!opt.NeedValue("a number of runs")) return false;
            if (!ParseWhole(flag, value, 1, 100000, n, error)) return false;
            o.runs = (int)n;
        } else if (flag == "--plan") {
            if (!opt.NeedValue("win, lose or random")) return false;
            // A given list replaces the plans held so far, both the defaults and those of an
            // earlier --plan.
            o.plans.clear();
            size_t start = 0;
            // The comparison includes the end of the text, so an empty last piece is still
            // examined. In "win," start becomes 4, equal to the size, and the empty name is
            // refused; an empty value fails the same way.
            while (start <= value.size()) {
                size_t comma = value.find(',', start);
                std::string p = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (p != "win" && p != "lose" && p != "random") {
                    error = flag + " takes win, lose or random, got '" + p + "'";
                    return false;
                }
                bool dup = false;
                // Repeats are dropped and the first position counts: "win,lose,win" gives win,
                // then lose.
                for (auto& q : o.plans) dup = dup || q == p;
                if (!dup) o.plans.push_back(p);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (flag == "--seed") {
            if (!opt.NeedValue("a seed")) return false;
            if (!ParseWhole(flag, value, 0, 4294967295LL, n, error)) return false;
            o.seed = (unsigned)n;
        } else if (flag == "--jobs") {
            if (!opt.NeedValue("a number of jobs")) return false;
            if (!ParseWhole(flag, value, 1, 4096, n, error)) return false;
            o.jobs = (int)n;
        } else if (flag == "--max-seconds") {
            if (!opt.NeedValue("a number of seconds")) return false;
            if (!ParseSeconds(flag, value, o.maxSeconds, error)) return false;
            // ParseSeconds lets 0 through, but with a limit of 0 a run would have no time to play.
            if (o.maxSeconds <= 0) {
                error = flag + " needs more than 0 seconds";
                return false;
            }
        } else if (flag == "--out" || flag == "--data-dir" || flag == "--result") {
            // One branch serves three options; the conditional below picks the member that
            // receives the value.
            if (!opt.NeedPath(flag == "--out" || flag == "--data-dir" ? "a folder" : "a file name")) return false;
            (flag == "--out" ? o.outDir : flag == "--data-dir" ? o.dataDir : o.result) = value;
        } else if (flag == "--child-run") {
            // Run numbers start at 0, so a negative childRun means an ordinary simulate call,
            // which the test after the loop relies on.
            if (!opt.NeedValue("a run number")) return false;
            if (!ParseWhole(flag, value, 0, 100000, n, error)) return false;
            o.childRun = (int)n;
        } else if (flag.rfind("-", 0) == 0) {
            error = "unknown option " + flag + " (see troopline simulate --help)";
            return false;
        } else {
            error = "unexpected argument '" + flag + "' (see troopline simulate --help)";
            return false;
        }
    }
    // A child plays a single run, so it needs exactly one plan, one level and a file for the
    // outcome. "--levels 4" sets both ends to 4 and passes; "--levels 4-5" does not.
    if (o.childRun >= 0 && (o.result.empty() || o.plans.size() != 1 || o.levelTo != o.levelFrom)) {
        error = "--child-run needs --result FILE, one --plan and one level";
        return false;
    }
    return true;
}

// Starts at 1 to leave out the program name, then uses the parser above, which can be called
// without a real argv.
bool ParseCommandLine(int argc, char** argv, AppOptions& out, std::string& error) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return ParseCommandLine(args, out, error);
}

}  // namespace app
