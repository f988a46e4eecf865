#include "tools/ToolOptions.h"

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

bool ParseCheckCommandLine(const std::vector<std::string>& args, CheckOptions& o, std::string& error) {
    o = CheckOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--data-dir" || a.rfind("--data-dir=", 0) == 0) {
            Option opt(args, i, error);
            if (!opt.NeedPath("a folder")) return false;
            o.dataDir = opt.value;
        } else if (a == "--") {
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
            size_t dash = value.find('-');
            long long a = 0, b = 0;
            if (!ParseWhole(flag, value.substr(0, dash), 1, 1000000, a, error)) return false;
            if (dash == std::string::npos) b = a;
            else if (!ParseWhole(flag, value.substr(dash + 1), 1, 1000000, b, error)) return false;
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
            o.plans.clear();
            size_t start = 0;
            while (start <= value.size()) {
                size_t comma = value.find(',', start);
                std::string p = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (p != "win" && p != "lose" && p != "random") {
                    error = flag + " takes win, lose or random, got '" + p + "'";
                    return false;
                }
                bool dup = false;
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
            if (o.maxSeconds <= 0) {
                error = flag + " needs more than 0 seconds";
                return false;
            }
        } else if (flag == "--out" || flag == "--data-dir" || flag == "--result") {
            if (!opt.NeedPath(flag == "--out" || flag == "--data-dir" ? "a folder" : "a file name")) return false;
            (flag == "--out" ? o.outDir : flag == "--data-dir" ? o.dataDir : o.result) = value;
        } else if (flag == "--child-run") {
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
    if (o.childRun >= 0 && (o.result.empty() || o.plans.size() != 1 || o.levelTo != o.levelFrom)) {
        error = "--child-run needs --result FILE, one --plan and one level";
        return false;
    }
    return true;
}

}  // namespace tools
