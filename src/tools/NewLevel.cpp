/*
 * Implements the `new-level` command: it makes a level file, adds its row to the level table and
 * checks the result. The level is either the minimal runner frame or a renamed copy of an existing
 * one. Both the level and the new table text are complete in memory before anything is written, so
 * a refusal on their account leaves the data folder alone. The level is then written before the
 * table, each through a temporary file, and finally checked in a world of its own. The exit code
 * tells a refusal or problems (1) from being unable to run (2).
 */
#include "tools/NewLevel.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "tools/Game.h"
#include "tools/LevelCheck.h"
#include "tools/OptionReader.h"
#include "tools/StartScene.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace tools {

namespace {

constexpr const char* kTableFile = "Resources/Data/LevelSceneData.json";

// Hands the code back so that a caller can report and leave in one statement.
int Refuse(const std::string& why, int code) {
    std::fprintf(stderr, "troopline new-level: %s\n", why.c_str());
    return code;
}

// Gives {"a": [1, 2]} for {"a":[1,2]}. Invalid UTF-8 is replaced in the dump instead of raising an
// exception.
std::string Compact(const Json& j) {
    // nlohmann's dump has no ", " separator: re-space the compact form outside strings.
    const std::string d = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < d.size(); ++i) {
        char c = d[i];
        out += c;
        if (inString) {
            // Copy the escaped character together with its backslash; otherwise \" would look like
            // the end of the string and spaces would be put inside the text.
            if (c == '\\' && i + 1 < d.size()) out += d[++i];
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ',' || c == ':') {
            out += ' ';
        }
    }
    return out;
}

// Writes a value on one line when it fits in 110 columns, else one entry per line, with the same
// choice made again for each entry. `prefix` counts what shares the line with the value besides
// the indent.
void Format(const Json& j, int indent, size_t prefix, std::string& out) {
    const std::string c = Compact(j);
    const bool container = j.is_object() || j.is_array();
    // Scalars cannot be split and empty containers have nothing to split, so both go out whole,
    // however long the line gets.
    if (!container || j.empty() || indent + prefix + c.size() <= 110) {
        out += c;
        return;
    }
    const std::string pad(indent + 2, ' ');
    out += j.is_object() ? "{\n" : "[\n";
    bool first = true;
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!first) out += ",\n";
            first = false;
            // Dumping the key as JSON adds the quotes and escapes it.
            std::string key = Json(it.key()).dump() + ": ";
            out += pad + key;
            // The extra 1 is for a comma after the value. For "name" the key text takes 8 columns,
            // so at an indent of 2 the value may take 110 - 2 - 9 = 99.
            Format(it.value(), indent + 2, key.size() + 1, out);
        }
    } else {
        for (auto& v : j) {
            if (!first) out += ",\n";
            first = false;
            out += pad;
            Format(v, indent + 2, 1, out);
        }
    }
    out += "\n" + std::string(indent, ' ') + (j.is_object() ? "}" : "]");
}

// A reference by id: some object in the level must carry the same `id`, without the "#".
Json Ref(const std::string& id, const std::string& component) { return Json{{"ref", "#" + id}, {"component", component}}; }

// Points lie on the z axis, so `z` is the distance along the way.
Json Point(const std::string& id, const std::string& name, int z, const char* arrive, const char* type) {
    return Json{{"id", id},
                {"name", name},
                {"position", {0, 0, z}},
                {"components",
                 {Json{{"component", "WayPoint"},
                       {"arriveState", arrive},
                       {"nextBehavior", "StraightLineMove"},
                       {"pointType", type}}}}};
}

// A scene key of the table, or a template path like "Levels/Level3"; the template path, or "" with `why`.
std::string FromTemplatePath(const Json& table, const std::string& from, std::string& why) {
    // Scene keys are tried first, and a row without a template path is passed over. "Level7" is
    // thus resolved through its row, while "Levels/Level7" normally falls through to the path test
    // below.
    if (table.contains("Table") && table["Table"].is_array())
        for (auto& r : table["Table"])
            if (r.is_object() && r.value("sceneKey", std::string()) == from && r.contains("prefeb") &&
                r["prefeb"].is_object() && r["prefeb"].value("template", std::string()) != "")
                return r["prefeb"]["template"].get<std::string>();
    std::string err;
    // ValidPath's own message is dropped, because the text below covers both ways of naming a
    // level.
    if (from.rfind("Levels/", 0) == 0 && engine::Resources::ValidPath(from, err)) return from;
    why = "no level " + from + " to copy (neither a scene key of the level table nor a path Levels/NAME)";
    return {};
}

}  // namespace

const char* NewLevelUsageText() {
    return "Usage: troopline new-level NAME [--from LEVEL] [--data-dir DIR]\n"
           "  Writes Resources/Levels/NAME.json, a runner level that passes troopline check and that the bot\n"
           "  wins, and adds its row (scene key NAME) at the end of the level table.\n"
           "  --from LEVEL   copy LEVEL (a scene key of the table, e.g. Level7, or a path Levels/Level7) instead\n"
           "                 of the minimal frame (camera, way line, runner with its army, road, boss arena)\n"
           "  --data-dir DIR the data folder to write into (default: the game's own search)\n"
           "  NAME           a letter, then letters, digits, '_' or '-' (at most 64); not taken by a file or a row\n"
           "Exit status: 0 written and checked clean, 1 refused or written with problems, 2 cannot run.\n";
}

bool ParseNewLevelCommandLine(const std::vector<std::string>& args, NewLevelOptions& o, std::string& error) {
    // Start from the defaults, so nothing from an earlier parse stays in `o`.
    o = NewLevelOptions{};
    // Tells the shared reader what became of the argument at `i`: 0 means it is not an option of
    // this command, 1 that it was taken, -1 that its value was refused.
    auto option = [&](size_t& i) {
        const std::string& a = args[i];
        if (a != "--from" && a.rfind("--from=", 0) != 0) return 0;
        Option opt(args, i, error);
        if (!opt.NeedPath("a level (a scene key or Levels/NAME)")) return -1;
        o.from = opt.value;
        return 1;
    };
    // Takes the arguments that are not options; a second one is an error rather than replacing the
    // first.
    auto name = [&](const std::string& a) {
        if (o.name.empty()) {
            o.name = a;
            return true;
        }
        error = "one NAME only (got " + o.name + " and " + a + ")";
        return false;
    };
    if (!ReadToolCommandLine(args, "new-level", o.help, o.dataDir, error, option, name)) return false;
    // Help is answered even without a NAME, so this comes before the checks on it.
    if (o.help) return true;
    if (o.name.empty()) {
        error = "needs the NAME of the new level (see troopline new-level --help)";
        return false;
    }
    std::string why;
    if (!ValidLevelName(o.name, why)) {
        error = "bad NAME \"" + o.name + "\": " + why;
        return false;
    }
    return true;
}

// The name becomes a file name, a scene key and part of a template path, so "/" and "." must not
// get in. "Level3b" passes, "3b" and "a.b" do not.
bool ValidLevelName(const std::string& name, std::string& why) {
    if (name.empty() || name.size() > 64) {
        why = "1 to 64 characters";
        return false;
    }
    // isalpha follows the current locale and may accept bytes from 0x80 up; the second test holds
    // it to ASCII. The cast is needed because a negative char is undefined for these functions.
    if (!std::isalpha((unsigned char)name[0]) || (unsigned char)name[0] >= 0x80) {
        why = "it starts with a letter";
        return false;
    }
    for (char c : name)
        if ((unsigned char)c >= 0x80 || !(std::isalnum((unsigned char)c) || c == '_' || c == '-')) {
            why = "letters, digits, '_' and '-' only";
            return false;
        }
    return true;
}

// Everything is laid out along z from 0 to `length`. The ids "p0", "p1", "wayLine" and "boss" are
// used by the references here, so an id and its references must be changed together.
Json MinimalRunnerLevel(const std::string& name, int length) {
    // The list order is the order of the way: "p0" is the start at z 0, "p1" the end at z
    // `length`.
    Json wayLine = {{"id", "wayLine"},
                    {"name", "WayLine"},
                    {"components",
                     {Json{{"component", "WayLineControl"},
                           {"wayPointList", {Ref("p0", "WayPoint"), Ref("p1", "WayPoint")}}}}},
                    {"children", {Point("p0", "Point0", 0, "Motion", "Start"), Point("p1", "Point1", length, "Stop", "End")}}};
    // The overrides at "." apply to the root of the boss instance; the "#army" override below
    // refers to this object by its id.
    Json boss = {{"instance", "Pieces/Boss"},
                 {"id", "boss"},
                 {"name", "Boss"},
                 {"overrides",
                  {{".",
                    {{"LevelUpdater", {{"attribute", {{"hp", 12}, {"damagePerHit", 2}}}}},
                     {"AttackObject", {{"damage", 2}}}}}}}};
    // Ground is centred halfway and scaled 60 beyond the way, and the arena stands 4 past its end:
    // for a length of 100 that is z 50, scale 160 and z 104. The halving is in whole numbers, so
    // 45 gives 22.
    return Json{
        {"instance", "Pieces/RunnerFrame"},
        {"name", name},
        {"overrides",
         {{".", {{"OriginScene", {{"levelName", name}}}, {"LevelHint", {{"hint", ""}}}}},
          {"#runner", {{"PlayerWayLineMove", {{"currentWayLine", Ref("wayLine", "WayLineControl")}}}}},
          {"#army", {{"ModelParent", {{"boss", Ref("boss", "Enemy")}}}}}}},
        {"children",
         {Json{{"instance", "Pieces/Ground"}, {"position", {0, -0.5, length / 2}}, {"scale", {80, 1, length + 60}}},
          wayLine,
          Json{{"instance", "Pieces/Road"},
               {"name", "Road"},
               {"overrides", {{".", {{"RoadStrip", {{"wayLine", Ref("wayLine", "WayLineControl")}}}}}}}},
          Json{{"instance", "Pieces/BossArena"},
               {"name", "BossArena"},
               {"position", {0, 0, length + 4}},
               {"children", {boss}}}}}};
}

// Edits the level in place and may already have changed it when it returns false, so a caller must
// drop the level then.
bool RenameLevel(Json& level, const std::string& name, std::string& why) {
    if (!level.is_object()) {
        why = "the level is no JSON object";
        return false;
    }
    // The object's name and the scene's levelName are separate values, and both must carry the new
    // name.
    level["name"] = name;
    if (level.contains("components") && level["components"].is_array())
        for (auto& c : level["components"])
            if (c.is_object() && c.value("component", std::string()) == "OriginScene") {
                c["levelName"] = name;
                return true;
            }
    // A level made from the runner frame names its scene through the frame's root override.
    if (level.contains("instance")) {
        // Indexing creates a missing key as null, which becomes an empty object here. A value of
        // another kind is refused rather than overwritten; the two steps below do the same.
        Json& o = level["overrides"];
        if (o.is_null()) o = Json::object();
        if (!o.is_object()) {
            why = "its overrides are no JSON object";
            return false;
        }
        Json& root = o["."];
        if (root.is_null()) root = Json::object();
        if (!root.is_object()) {
            why = "its \".\" override is no JSON object";
            return false;
        }
        Json& scene = root["OriginScene"];
        if (scene.is_null()) scene = Json::object();
        if (!scene.is_object()) {
            why = "its OriginScene override is no JSON object";
            return false;
        }
        scene["levelName"] = name;
        return true;
    }
    why = "it has no scene root (OriginScene) to name";
    return false;
}

// `out` is set only on success. A second row with the same scene key is refused.
bool AppendTableRow(const std::string& text, const std::string& name, std::string& out, std::string& why) {
    Json table;
    try {
        table = Json::parse(text);
    } catch (const std::exception& e) {
        why = std::string("the level table is no valid JSON (") + e.what() + ")";
        return false;
    }
    if (!table.is_object() || !table.contains("Table") || !table["Table"].is_array()) {
        why = "the level table has no \"Table\" list";
        return false;
    }
    for (auto& r : table["Table"])
        if (r.is_object() && r.value("sceneKey", std::string()) == name) {
            why = "the level table already has a row " + name;
            return false;
        }
    Json row = {{"sceneKey", name}, {"isSingle", true}, {"prefeb", {{"template", "Levels/" + name}}}};
    // The table as it should read afterwards; the edited text is measured against it below.
    Json want = table;
    want["Table"].push_back(row);
    // Keep the file as written: the new row goes after the last one, on a line of its own.
    const size_t close = text.rfind(']');
    if (close != std::string::npos) {
        // Step back over the white space before the bracket, so that the comma lands right behind
        // the last row and not on a line of its own.
        size_t end = close;
        while (end > 0 && std::isspace((unsigned char)text[end - 1])) --end;
        std::string line = Compact(row);
        // An empty list needs no comma but needs its closing bracket put on a new line; otherwise
        // the old spacing before the bracket is kept.
        std::string candidate = table["Table"].empty()
                                    ? text.substr(0, end) + "\n    " + line + "\n  " + text.substr(close)
                                    : text.substr(0, end) + ",\n    " + line + text.substr(end);
        try {
            // The last "]" in the text need not close "Table": another list may follow it. Only an
            // edit that parses to exactly the wanted table is accepted.
            if (Json::parse(candidate) == want) {
                out = candidate;
                return true;
            }
        } catch (const std::exception&) {
        }
    }
    // When the text edit does not work out, the whole table is written anew: same data, but the
    // file's own layout is lost.
    out = FormatLevelJson(want);
    return true;
}

std::string FormatLevelJson(const Json& j) {
    std::string out;
    Format(j, 0, 0, out);
    return out + "\n";
}

// A reader sees either the old file or the complete new one. The temporary file lies in the same
// folder because a rename cannot cross file systems, and LevelWatch ignores its ".tmp-" name.
bool WriteFileAtomically(const std::string& file, const std::string& text, std::string& why) {
    const std::string tmp = file + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text;
        // Flush before looking at the stream: a full disk may show only when the buffer is
        // written. The closing brace then closes the file before the rename.
        f.flush();
        if (!f) {
            std::error_code ec;
            fs::remove(tmp, ec);
            why = "cannot write " + tmp;
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, file, ec);
    if (ec) {
        // Do not leave the temporary file behind when the target could not be replaced.
        fs::remove(tmp, ec);
        why = "cannot replace " + file + " (" + ec.message() + ")";
        return false;
    }
    return true;
}

int RunNewLevelCommand(const std::vector<std::string>& args, const DataRootResolver& resolveDataRoot) {
    NewLevelOptions o;
    std::string error;
    if (!ParseNewLevelCommandLine(args, o, error)) return Refuse(error, 2);
    if (o.help) {
        std::fputs(NewLevelUsageText(), stdout);
        return 0;
    }
    std::string dataRoot;
    if (!resolveDataRoot(o.dataDir, dataRoot, error)) return Refuse(error, 2);
    const std::string tableFile = dataRoot + "/" + kTableFile;
    const std::string levelFile = dataRoot + "/Resources/Levels/" + o.name + ".json";
    std::string tableText;
    // Read before the level's name is looked at, so a wrong data folder is reported as "cannot
    // run" (2) and not as a refusal.
    if (!engine::Resources::ReadFile(tableFile, tableText, error)) return Refuse(error, 2);
    std::error_code ec;
    if (fs::exists(levelFile, ec)) return Refuse(levelFile + " exists already; pick another NAME", 1);

    Json level;
    if (o.from.empty()) {
        level = MinimalRunnerLevel(o.name);
    } else {
        Json table;
        try {
            table = Json::parse(tableText);
        } catch (const std::exception& e) {
            return Refuse(tableFile + ": expected valid JSON (" + e.what() + ")", 1);
        }
        std::string path = FromTemplatePath(table, o.from, error);
        if (path.empty()) return Refuse(error, 1);
        const std::string fromFile = dataRoot + "/Resources/" + path + ".json";
        std::string text;
        if (!engine::Resources::ReadFile(fromFile, text, error)) return Refuse(error, 1);
        try {
            level = Json::parse(text);
        } catch (const std::exception& e) {
            return Refuse(fromFile + ": expected valid JSON (" + e.what() + ")", 1);
        }
        // A copy must not keep the source's scene name, so a level that cannot be renamed is
        // refused.
        if (!RenameLevel(level, o.name, error)) return Refuse(fromFile + ": " + error, 1);
    }
    std::string newTable;
    // Done before the first write: a duplicate row or a broken table is found while there is still
    // nothing to take back.
    if (!AppendTableRow(tableText, o.name, newTable, error)) return Refuse(tableFile + ": " + error, 1);

    // The level first: a row naming a file not yet there would break the table for a watching game.
    if (!WriteFileAtomically(levelFile, FormatLevelJson(level), error)) return Refuse(error, 2);
    if (!WriteFileAtomically(tableFile, newTable, error)) {
        // Take the level back, or a second try with the same NAME would be refused because the
        // file exists.
        fs::remove(levelFile, ec);
        return Refuse(error, 2);
    }
    int rows = 0;
    try {
        // The new row is the last one, so the count is also its number, starting at 1.
        rows = (int)Json::parse(newTable)["Table"].size();
    } catch (const std::exception&) {
    }
    std::printf("wrote %s and row %d (%s) of the level table %s\n", levelFile.c_str(), rows, o.name.c_str(),
                tableFile.c_str());

    // The check below creates components from the level's JSON, so the types are registered before
    // its world exists.
    RegisterAllTypes();
    fs::path save = fs::temp_directory_path(ec) / ("troopline-new-level-" + std::to_string(::getpid()));
    fs::create_directories(save, ec);
    // Declared outside the block so the list survives the world, which has to be gone before its
    // save folder is removed.
    std::vector<CheckProblem> problems;
    {
        engine::WorldOptions wo;
        wo.dataRoot = dataRoot;
        wo.saveFolder = save.string();
        auto world = std::make_unique<engine::World>(wo);
        world->MakeCurrent();
        StartGameSystems(*world);
        problems = CheckFile(*world, levelFile);
    }
    fs::remove_all(save, ec);
    for (auto& p : problems) std::printf("%s\n", p.Line().c_str());
    // The files stay in place even with problems, so they can be corrected by hand; exit code 1
    // tells a script about it.
    if (!problems.empty()) {
        std::printf("troopline new-level: written, but troopline check finds %zu problem%s\n", problems.size(),
                    problems.size() == 1 ? "" : "s");
        return 1;
    }
    std::printf("troopline new-level: %s checks clean; play it with --level %s\n", o.name.c_str(), o.name.c_str());
    return 0;
}

}  // namespace tools
