/*
 * Turns the command lines of check, simulate and simulate merge into option structs, and holds
 * their help texts. Each parser first resets its struct to the defaults, then reads the words in
 * order; on bad input it returns false with the reason in `error`, and the struct may be half
 * filled. Rules that join several flags wait until all words are read, so the order of flags does
 * not matter. ShardFromEnvironment stands apart from the parsers: it turns a job array's variables
 * into the same 1-based K and N that --shard K/N gives.
 */
#include "tools/ToolOptions.h"

#include <cctype>

#include "tools/OptionReader.h"

namespace tools {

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

// Hands the walk over the words to the shared reader and supplies two callbacks, one for the extra
// option and one for plain words. Whether a file exists is not looked at here.
bool ParseCheckCommandLine(const std::vector<std::string>& args, CheckOptions& o, std::string& error) {
    o = CheckOptions{};
    // Returns 0 for a word it does not take and 1 once it has taken one. `i` is a reference, so
    // after "--" it stands past the last word and the reader finds nothing left.
    auto option = [&](size_t& i) {
        if (args[i] != "--") return 0;
        // Every word after "--" is a file, also one that starts with "-".
        for (++i; i < args.size(); ++i) o.files.push_back(args[i]);
        return 1;
    };
    auto file = [&](const std::string& a) {
        o.files.push_back(a);
        return true;
    };
    return ReadToolCommandLine(args, "check", o.help, o.dataDir, error, option, file);
}

// The defaults quoted here are plain text, while the real ones come from SimulateOptions, so
// change both together. The parser also accepts --child-run and --result, which this text does not
// list.
const char* SimulateUsageText() {
    return "Usage: troopline simulate [--levels A-B] [--runs N] [--plan win|lose|random] [--seed S] [--jobs J] [--out DIR]\n"
           "  Plays each level N times headless with the autoplay bot, on every core (one process per run), and\n"
           "  writes DIR/simulation.csv, DIR/report.html (charts, self-contained) and DIR/report.svg.\n"
           "  --levels A-B       the levels to play, by name (Level7-Level9) or 1-based row of the level table\n"
           "                     (A alone: one level; default all)\n"
           "  --runs N           runs per level and plan (default 10)\n"
           "  --plan P[,P...]    win, lose or random, or several separated by commas (default win,lose,random)\n"
           "  --seed S           seed of the random plan (default 1): the same seed gives the same CSV\n"
           "  --jobs J           runs played at the same time (default: the number of cores)\n"
           "  --out DIR          where the CSV and the report go (default ./simulation)\n"
           "  --max-seconds T    game seconds after which a run counts as timed out (default 600)\n"
           "  --data-dir DIR     read the game data from DIR (the folder holding Resources/)\n"
           "  --shard K/N        play only the K-th of N parts of the runs and write DIR/shard.csv and\n"
           "                     DIR/shard.json; `troopline simulate merge` joins the parts\n"
           "  --shard-from-env   take K and N from a job array: SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT,\n"
           "                     or JOB_COMPLETION_INDEX (from 0) with --shard-count N\n"
           "  --shard-count N    the number of shards, where the scheduler does not say it\n"
           "  --help             show this text\n"
           "  Exit status: 0 every run ended, 1 a run failed to play (crash or error), 2 cannot run.\n"
           "       troopline simulate merge DIR... [--out DIR]   (see troopline simulate merge --help)\n";
}

const char* SimulateMergeUsageText() {
    return "Usage: troopline simulate merge SHARD_DIR... [--out DIR]\n"
           "  Joins the shards of one `troopline simulate ... --shard K/N` command into the simulation.csv,\n"
           "  report.html, report.svg and summary.txt that the command writes unsharded, byte for byte.\n"
           "  Every shard 1/N to N/N must be given once, all made by the same options from the same game data.\n"
           "  --out DIR          where the merged results go (default ./simulation)\n"
           "  --help             show this text\n"
           "  Exit status: 0 merged, 1 merged but a run had failed to play, 2 refused or cannot run.\n";
}

namespace {

// "K/N" with 1 <= K <= N.
bool ParseShard(const std::string& flag, const std::string& value, int& k, int& n, std::string& error) {
    // N is read first because it is the upper limit for K: "2/4" gives b = 4, then a = 2 within 1
    // to 4, while "5/4" is refused at K. k and n are written only when both halves are good.
    size_t slash = value.find('/');
    long long a = 0, b = 0;
    if (slash == std::string::npos) {
        error = flag + " needs K/N such as 2/4, got '" + value + "'";
        return false;
    }
    if (!ParseWhole(flag + " N", value.substr(slash + 1), 1, 100000, b, error)) return false;
    if (!ParseWhole(flag + " K", value.substr(0, slash), 1, b, a, error)) return false;
    k = (int)a;
    n = (int)b;
    return true;
}

}  // namespace

// Finds this task's place in a job array. The SLURM variables are looked at first and win when
// JOB_COMPLETION_INDEX is set too. A `countGiven` of 0 or less means no --shard-count. k and n
// stay untouched on failure.
bool ShardFromEnvironment(const EnvLookup& env, int countGiven, int& k, int& n, std::string& error) {
    // Reads one variable as a whole number, an unset one as empty text. The message from
    // ParseWhole lands in `e` and is dropped, in favour of one that names the variable and shows
    // its value.
    auto number = [&](const char* name, long long min, long long& out) {
        const char* v = env(name);
        std::string e;
        if (ParseWhole(name, v ? v : "", min, 100000000, out, e)) return true;
        error = std::string("--shard-from-env: ") + name + " is '" + (v ? v : "") + "', not a whole number of " +
                std::to_string(min) + " or more";
        return false;
    };
    long long index = 0, count = countGiven;
    if (env("SLURM_ARRAY_TASK_ID")) {
        // With MIN and STEP unset, min = 0 and step = 1 make the task id itself the index.
        long long id = 0, min = 0, step = 1, slurmCount = 0;
        if (!number("SLURM_ARRAY_TASK_ID", 0, id)) return false;
        if (!env("SLURM_ARRAY_TASK_COUNT")) {
            error = "--shard-from-env: SLURM_ARRAY_TASK_ID is set but SLURM_ARRAY_TASK_COUNT is not";
            return false;
        }
        if (!number("SLURM_ARRAY_TASK_COUNT", 1, slurmCount)) return false;
        if (env("SLURM_ARRAY_TASK_MIN") && !number("SLURM_ARRAY_TASK_MIN", 0, min)) return false;
        if (env("SLURM_ARRAY_TASK_STEP") && !number("SLURM_ARRAY_TASK_STEP", 1, step)) return false;
        // The scheduler already says the count here, so --shard-count is optional, but a different
        // number is refused rather than letting one of the two win.
        if (countGiven > 0 && countGiven != slurmCount) {
            error = "--shard-count " + std::to_string(countGiven) + " disagrees with SLURM_ARRAY_TASK_COUNT=" +
                    std::to_string(slurmCount);
            return false;
        }
        count = slurmCount;
        // Ids must be evenly spaced from min. With min 1, step 2 and count 4, id 5 gives index 2,
        // and id 4 is refused for its remainder of 1. An uneven list such as 1,2,5 (step 1, count
        // 3) fails at id 5, whose index 4 is not below 3. Testing id < min first keeps the
        // remainder and quotient from being negative, and step is at least 1, so neither divides
        // by zero.
        if (id < min || (id - min) % step != 0 || (id - min) / step >= count) {
            error = "--shard-from-env: SLURM_ARRAY_TASK_ID=" + std::to_string(id) + " is not one of the " +
                    std::to_string(count) + " tasks from SLURM_ARRAY_TASK_MIN=" + std::to_string(min) + " in steps of " +
                    std::to_string(step) + " (give the array as --array=0-" + std::to_string(count - 1) + " or 1-" +
                    std::to_string(count) + ")";
            return false;
        }
        index = (id - min) / step;
    } else if (env("JOB_COMPLETION_INDEX")) {
        if (!number("JOB_COMPLETION_INDEX", 0, index)) return false;
        // This variable carries only the index, so the count has to come from the command line;
        // `count` already holds it.
        if (countGiven <= 0) {
            error = "--shard-from-env: JOB_COMPLETION_INDEX is set; give the Job's completions as --shard-count N";
            return false;
        }
        if (index >= count) {
            error = "--shard-from-env: JOB_COMPLETION_INDEX=" + std::to_string(index) + " is not below --shard-count " +
                    std::to_string(count);
            return false;
        }
    } else {
        error = "--shard-from-env: neither SLURM_ARRAY_TASK_ID nor JOB_COMPLETION_INDEX is set";
        return false;
    }
    // The index counts from 0 and shards from 1: index 3 of 4 becomes K = 4, N = 4. Both values
    // were capped at 100000000 or came in as an int, so the casts lose nothing.
    k = (int)index + 1;
    n = (int)count;
    return true;
}

// Collects the shard folders in the order given, with options allowed between them. Repeated
// folders are kept as they are; nothing here opens them.
bool ParseSimulateMergeCommandLine(const std::vector<std::string>& args, SimulateMergeOptions& o, std::string& error) {
    o = SimulateMergeOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        Option opt(args, i, error);
        if (opt.flag == "--help" || opt.flag == "-h") {
            o.help = true;
        } else if (opt.flag == "--out") {
            if (!opt.NeedPath("a folder")) return false;
            o.outDir = opt.value;
        } else if (opt.flag == "--") {
            // This branch must come before the test for a leading "-", which would call "--" an
            // unknown option. The inner loop ends with i at args.size(), so the outer loop stops
            // as well.
            for (++i; i < args.size(); ++i) o.shardDirs.push_back(args[i]);
        } else if (opt.flag.rfind("-", 0) == 0) {
            // rfind with position 0 matches only at the start of the word, so a folder such as
            // "run-1" is not taken for an option.
            error = "unknown option " + opt.flag + " (see troopline simulate merge --help)";
            return false;
        } else if (opt.flag.empty()) {
            error = "a shard folder cannot be an empty name";
            return false;
        } else {
            o.shardDirs.push_back(opt.flag);
        }
    }
    // A plain --help is valid without folders.
    if (!o.help && o.shardDirs.empty()) {
        error = "merge needs the shard folders (see troopline simulate merge --help)";
        return false;
    }
    return true;
}

// One pass stores each flag, and a repeated flag replaces its earlier value. The checks after the
// loop then compare flags with each other.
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
            if (!opt.NeedValue("a level range such as 1-4 or Level7-Level9")) return false;
            // The first dash splits the range, so a level name cannot contain one. Without a dash,
            // `last` repeats `first`: "3" means rows 3 to 3.
            size_t dash = value.find('-');
            const std::string first = value.substr(0, dash), last = dash == std::string::npos ? first : value.substr(dash + 1);
            // Each end a level name (Level7, Puzzle1) or a 1-based row.
            auto isName = [](const std::string& v) { return !v.empty() && std::isalpha((unsigned char)v[0]); };
            // An empty name means the row number counts for that end. "Level7-9" stores the name
            // Level7 with levelFrom left at the placeholder 1, and levelTo = 9 with no name.
            o.levelFromName = isName(first) ? first : "";
            o.levelToName = isName(last) ? last : "";
            long long a = 1, b = 1;
            if (!isName(first) && !ParseWhole(flag, first, 1, 1000000, a, error)) return false;
            if (!isName(last) && !ParseWhole(flag, last, 1, 1000000, b, error)) return false;
            // With a name, the order is checked once the names are rows.
            if (!isName(first) && !isName(last) && b < a) {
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
            // Clearing drops the default plans, and also those of an earlier --plan.
            o.plans.clear();
            size_t start = 0;
            // The <= lets a trailing comma show up as an empty last word: in "win," the comma is
            // at 3, start becomes 4, equal to the size, and the empty plan is refused. With < it
            // would pass unnoticed.
            while (start <= value.size()) {
                size_t comma = value.find(',', start);
                std::string p = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (p != "win" && p != "lose" && p != "random") {
                    error = flag + " takes win, lose or random, got '" + p + "'";
                    return false;
                }
                bool dup = false;
                // A repeated plan is dropped and the first mention keeps its place: "win,lose,win"
                // gives win, lose.
                for (auto& q : o.plans) dup = dup || q == p;
                if (!dup) o.plans.push_back(p);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (flag == "--seed") {
            if (!opt.NeedValue("a seed")) return false;
            // The upper limit is the largest 32-bit unsigned value, so the cast keeps every
            // accepted seed distinct.
            if (!ParseWhole(flag, value, 0, 4294967295LL, n, error)) return false;
            o.seed = (unsigned)n;
        } else if (flag == "--jobs") {
            if (!opt.NeedValue("a number of jobs")) return false;
            if (!ParseWhole(flag, value, 1, 4096, n, error)) return false;
            o.jobs = (int)n;
        } else if (flag == "--max-seconds") {
            if (!opt.NeedValue("a number of seconds")) return false;
            if (!ParseSeconds(flag, value, o.maxSeconds, error)) return false;
            // With 0, a run would time out as soon as any game time had passed since the tap.
            if (o.maxSeconds <= 0) {
                error = flag + " needs more than 0 seconds";
                return false;
            }
        } else if (flag == "--out" || flag == "--data-dir" || flag == "--result") {
            // The three flags differ only in the wording of the error and the field they fill; the
            // conditional below picks the field itself, so the assignment writes into the struct.
            if (!opt.NeedPath(flag == "--out" || flag == "--data-dir" ? "a folder" : "a file name")) return false;
            (flag == "--out" ? o.outDir : flag == "--data-dir" ? o.dataDir : o.result) = value;
        } else if (flag == "--shard") {
            if (!opt.NeedValue("K/N such as 2/4")) return false;
            // K is at least 1, so a shardIndex above 0 later tells that --shard was given.
            if (!ParseShard(flag, value, o.shardIndex, o.shardCount, error)) return false;
        } else if (flag == "--shard-count") {
            if (!opt.NeedValue("a number of shards")) return false;
            if (!ParseWhole(flag, value, 1, 100000, n, error)) return false;
            o.shardCountGiven = (int)n;
        } else if (flag == "--shard-from-env") {
            if (!opt.NoValue()) return false;
            // Only the request is noted. The parser itself never reads the environment; that is
            // left to ShardFromEnvironment.
            o.shardFromEnv = true;
        } else if (flag == "--child-run") {
            if (!opt.NeedValue("a run number")) return false;
            // Run numbers start at 0 here, so the check below tests for >= 0 and a negative
            // childRun means the flag was not given.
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
    // Both flags would set K and N, so neither is allowed to override the other silently.
    if (o.shardFromEnv && o.shardIndex > 0) {
        error = "--shard and --shard-from-env cannot be used together";
        return false;
    }
    // --shard already carries its own N, so a separate count has a use only with the environment.
    if (o.shardCountGiven > 0 && !o.shardFromEnv) {
        error = "--shard-count needs --shard-from-env";
        return false;
    }
    // A child plays a single run and hands its outcome back through the result file, so it needs
    // exactly one plan; repeats such as "win,win" have already shrunk to one by now.
    if (o.childRun >= 0 && (o.result.empty() || o.plans.size() != 1 || o.levelTo != o.levelFrom)) {
        error = "--child-run needs --result FILE, one --plan and one level";
        return false;
    }
    return true;
}

}  // namespace tools
