/*
 * Loads level templates and level tables, runs the level rules over what gets built, and turns
 * every failure into a `CheckProblem` naming file, object and field. `RunCheckCommand` reads the
 * options, sets up a save folder and a `CheckWorld`, and hands over to `CheckFile` or
 * `CheckShippedLevels`; template checks end in `CheckTemplate`, which builds, judges and destroys
 * one level. Loader errors arrive as plain text, so `ProblemFromLoaderError` cuts them up and
 * `LocateInJson` walks the JSON again to name the object. Types must be registered and a world
 * made current before anything is loaded.
 */
#include "tools/LevelCheck.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include <unistd.h>

#include "tools/ToolOptions.h"
#include "tools/Game.h"
#include "tools/HeldLog.h"
#include "tools/StartScene.h"
#include "army/LevelUpManager.h"
#include "army/LevelUpSheetData.h"
#include "flow/GameData.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"

namespace fs = std::filesystem;
using namespace engine;
using Scripts::TamskGameKit::Data::LevelSceneDataRow;

namespace tools {
namespace {

// Paths inside the working folder are shown relative to it, so lines stay short and clickable.
std::string Display(const std::string& file) { return ShownPath(file); }

// The file name without its folders and last extension: "a/Level1.v2.json" gives "Level1.v2". A
// name whose only dot comes first, such as ".json", is kept whole rather than becoming empty.
std::string Stem(const std::string& path) {
    size_t s = path.find_last_of('/');
    std::string base = s == std::string::npos ? path : path.substr(s + 1);
    size_t d = base.rfind('.');
    return d == std::string::npos || d == 0 ? base : base.substr(0, d);
}

// Cuts at slashes and drops empty pieces, so "/children/0" gives "children" and "0", and leading,
// doubled or trailing slashes add nothing.
std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < path.size()) {
        if (path[i] == '/') {
            ++i;
            continue;
        }
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        out.push_back(path.substr(i, j - i));
        i = j;
    }
    return out;
}

// Digits only, and at least one. `LocateInJson` relies on this before it calls `std::stoul`, which
// throws on text that does not start with a number.
bool IsIndex(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// "attribute", "hp" and "3" become "attribute.hp[3]".
std::string FieldPath(const std::string& head, const std::vector<std::string>& segs, size_t from) {
    std::string f = head;
    for (size_t i = from; i < segs.size(); ++i) f += IsIndex(segs[i]) ? "[" + segs[i] + "]" : (f.empty() ? "" : ".") + segs[i];
    return f;
}

// A node's own "name" wins; an instance without one goes by the stem of the template it instances;
// anything else gets the fallback.
std::string NodeName(const Json& node, const std::string& fallback) {
    if (node.is_object()) {
        if (node.contains("name") && node["name"].is_string()) return node["name"].get<std::string>();
        if (node.contains("instance") && node["instance"].is_string()) return Stem(node["instance"].get<std::string>());
    }
    return fallback;
}

// Finds the object and the field a JSON path of a template or table file points at.
void LocateInJson(const Json& doc, const std::string& file, const std::string& jsonPath, std::string& object,
                  std::string& field) {
    // Example: "/children/0/components/2/childList/1" in a file whose root is named Level1, with a
    // child Army whose third component is a ModelParent, gives the object "Level1/Army" and the
    // field "ModelParent.childList[1]".
    std::vector<std::string> segs = Split(jsonPath);
    // The same test by which `CheckFile` tells a table from a template; change both together, or
    // table errors will be described as if they lay in a level.
    if (doc.is_object() && doc.contains("Table") && !doc.contains("components") && !doc.contains("children")) {
        if (segs.size() >= 2 && segs[0] == "Table" && IsIndex(segs[1])) {
            object = "Table[" + segs[1] + "]";
            size_t k = std::stoul(segs[1]);
            const Json& t = doc["Table"];
            // The scene key is only a help to the reader, so each step towards it is tested: the
            // row may be the very thing that is malformed. "/Table/2/prefeb/template" gives
            // "Table[2]", the key if there is one, and the field "prefeb.template".
            if (t.is_array() && k < t.size() && t[k].is_object() && t[k].contains("sceneKey") && t[k]["sceneKey"].is_string())
                object += " " + t[k]["sceneKey"].get<std::string>();
            field = FieldPath("", segs, 2);
        } else {
            field = FieldPath("", segs, 0);
        }
        return;
    }
    const Json* node = &doc;
    object = NodeName(doc, Stem(file));
    size_t i = 0;
    while (i < segs.size()) {
        const std::string& s = segs[i];
        bool hasIndex = i + 1 < segs.size() && IsIndex(segs[i + 1]);
        // Goes down one child and takes two segments. An index past the end of the list does not
        // match here and falls through to the bottom, where the rest of the path becomes the
        // field, such as "children[7]". If the path ends on a child, the field stays empty: the
        // object itself is at fault.
        if (s == "children" && hasIndex && node->contains("children") && (*node)["children"].is_array() &&
            std::stoul(segs[i + 1]) < (*node)["children"].size()) {
            node = &(*node)["children"][std::stoul(segs[i + 1])];
            object += "/" + NodeName(*node, "GameObject");
            i += 2;
            continue;
        }
        if (s == "components" && hasIndex) {
            std::string type = "component " + segs[i + 1];
            // `value` returns a copy or the empty default, and the const reference keeps it alive
            // to the end of this block. Until a type name is found in it, the component goes by
            // its number, as in "component 2".
            const Json& list = node->value("components", Json());
            size_t k = std::stoul(segs[i + 1]);
            if (list.is_array() && k < list.size() && list[k].is_object() && list[k].contains("component") &&
                list[k]["component"].is_string())
                type = list[k]["component"].get<std::string>();
            // The type name itself is wrong: the field is "component".
            field = i + 2 < segs.size() && segs[i + 2] == "component" ? type + ".component" : FieldPath(type, segs, i + 2);
            return;
        }
        if (s == "overrides" && i + 1 < segs.size()) {
            // The key itself is at fault: the instance's override names it.
            if (i + 2 == segs.size()) {
                field = "overrides." + segs[i + 1];
                return;
            }
            // An override key is the path of an object inside the instance, so it extends the
            // object path: "/overrides/Body/hp" gives ".../Body" and the field "hp". The key "."
            // adds nothing to the path.
            if (segs[i + 1] != "." && !segs[i + 1].empty()) object += "/" + segs[i + 1];
            field = FieldPath("", segs, i + 2);
            return;
        }
        field = FieldPath("", segs, i);
        return;
    }
}

bool ReadJson(const std::string& file, Json& out) {
    std::string text, err;
    if (!Resources::ReadFile(file, text, err)) return false;
    // With exceptions turned off, bad JSON comes back as a discarded value, so unreadable and
    // unparsable files both end in false.
    out = Json::parse(text, nullptr, false);
    return !out.is_discarded();
}

// A load context for rows of a table file: the same field loaders the resource loader uses.
class RowLoadContext : public LoadContext {
public:
    // Keeps the first failure only, with the path in front; `CheckTable` cuts that path off again,
    // since it already names the row and field. Returns false so a loader can pass the result
    // straight on.
    bool Fail(const std::string& expected) override {
        if (error.empty()) error = path + ": expected " + expected;
        return false;
    }
    // A table row belongs to no scene, so there is no object a reference could be resolved to
    // later.
    bool DeferRef(const Json&, std::function<bool(Object*)>, const std::string&) override {
        return Fail("no object references in a table");
    }
    std::string error;
};

// What the log held back while a level was built: its errors become problems.
std::vector<std::string> Errors(const CaptureSink& log) {
    std::vector<std::string> out;
    for (auto& l : log.lines)
        if (l.type == LogType::Error) out.push_back(l.message);
    return out;
}

void Append(std::vector<CheckProblem>& out, std::vector<CheckProblem> more) {
    for (auto& p : more) out.push_back(std::move(p));
}

using Rules = void (*)(GameObject*, CheckReport&);

// Builds one parsed template, runs the rules over it, and removes it again.
std::vector<CheckProblem> CheckTemplate(World& world, const Template& t, const std::string& file,
                                        Rules rules = &CheckLevelRules) {
    // `Instantiate` is handed no world, so the right one is made current first.
    world.MakeCurrent();
    std::vector<CheckProblem> out;
    auto logged = std::make_shared<CaptureSink>();
    std::string shown = Display(file);
    std::vector<CheckProblem> found;
    {
        // The hold covers the build, the rules and the removal, and ends with this block on the
        // early return too. Its destructor always turns the console back on, so holds must not be
        // nested: the inner one would end the outer one's silence.
        HeldLog quiet(logged);
        GameObject* root = Instantiate(t);
        if (!root) {
            out.push_back(ProblemFromLoaderError(Resources::lastError(), file));
            return out;
        }
        // The root is reached through this reference afterwards, so it is destroyed only if the
        // reference still yields it once the rules have run.
        Ref<GameObject> keep(root);
        CheckReport report(shown, root);
        rules(root, report);
        found = std::move(report.problems());
        if (GameObject* r = keep.get()) DestroyImmediate(r);
    }
    // Errors that the level's own components logged while being built.
    for (auto& e : Errors(*logged)) found.push_back({shown, "", "", "logged while loading: " + e});
    // The rules' problems come first, then the logged errors; warnings and plain log lines are
    // left out by `Errors`.
    Append(out, std::move(found));
    return out;
}

// The name the template would have as a resource: a file at Resources/Data/Level1.json under the
// data root gives "Data/Level1". Both paths are made canonical first, so links and ".." do not
// hide that a file lies inside. A file elsewhere gets a made-up name such as "Check/Level1".
std::string ResourcePathOf(World& world, const std::string& file) {
    std::error_code ec;
    fs::path res = fs::weakly_canonical(fs::path(world.options().dataRoot) / "Resources", ec);
    fs::path p = fs::weakly_canonical(fs::absolute(file, ec), ec);
    fs::path rel = p.lexically_relative(res);
    if (!rel.empty() && *rel.begin() != "..") return rel.replace_extension().generic_string();
    return "Check/" + Stem(file);
}

// Needs a `doc` that is an object with a "Table" key, as `CheckFile` has tested: the const `[]`
// cannot add a missing key. A bad row is reported and passed over, so the others still get
// checked.
std::vector<CheckProblem> CheckTable(World& world, const Json& doc, const std::string& file) {
    std::vector<CheckProblem> out;
    const std::string shown = Display(file);
    auto add = [&](const std::string& object, const std::string& field, const std::string& message) {
        out.push_back({shown, object, field, message});
    };
    const Json& rows = doc["Table"];
    if (!rows.is_array()) {
        add("", "Table", "expected a list of level rows");
        return out;
    }
    if (rows.empty()) add("", "Table", "the level table lists no level");
    const TypeInfo* info = TypeRegistry::Get().Of<LevelSceneDataRow>();
    std::set<std::string> keys;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string object = "Table[" + std::to_string(i) + "]";
        const Json& r = rows[i];
        if (!r.is_object()) {
            add(object, "", "expected a row {\"sceneKey\": ..., \"prefeb\": {\"template\": ...}}");
            continue;
        }
        if (r.contains("sceneKey") && r["sceneKey"].is_string()) object += " " + r["sceneKey"].get<std::string>();
        LevelSceneDataRow row;
        // Every field is tried even after one fails, so a single run names all the bad fields of a
        // row. Such a row is then left half filled, which is why the checks on key and template
        // are skipped for it.
        bool loaded = true;
        for (auto it = r.begin(); it != r.end(); ++it) {
            void* self = &row;
            const FieldInfo* f = info ? info->FindField(it.key(), self) : nullptr;
            if (!f) {
                add(object, it.key(), "unknown field \"" + it.key() + "\" of a level row (sceneKey, isSingle, prefeb)");
                loaded = false;
                continue;
            }
            RowLoadContext ctx;
            LoadContext::Scope s(ctx, it.key());
            if (!f->load(self, it.value(), ctx)) {
                add(object, it.key(), ctx.error.substr(ctx.error.find(": ") + 2));
                loaded = false;
            }
        }
        if (!loaded) continue;
        // A row without a key is not entered in `keys`, so two of them are not called duplicates
        // of each other. Neither key problem stops the row's template from being checked.
        if (row.sceneKey.empty()) add(object, "sceneKey", "the row has no scene key");
        else if (!keys.insert(row.sceneKey).second)
            add(object, "sceneKey", "scene key \"" + row.sceneKey + "\" is used by an earlier row too");
        if (!row.prefeb) {
            add(object, "prefeb", "the row names no level template");
            continue;
        }
        Append(out, CheckTemplate(world, *row.prefeb, row.prefeb->file, &CheckLevelRowRules));
    }
    return out;
}

}  // namespace

std::vector<CheckProblem> CheckLevelTemplate(World& world, const Template& level, const std::string& file) {
    return CheckTemplate(world, level, file, &CheckLevelRowRules);
}

// Example: "L.json: /children/0/hp: expected a number" gives the file "L.json" and the message
// "expected a number (at /children/0/hp)". The file in the error replaces the fallback, since the
// fault may lie in another template that the level uses.
CheckProblem ProblemFromLoaderError(const std::string& error, const std::string& fallbackFile) {
    CheckProblem p;
    p.file = Display(fallbackFile);
    p.message = error.empty() ? "the template could not be loaded" : error;
    size_t j = error.find(".json: ");
    // With no file name in the error there is nothing to take apart: the whole text is the
    // message, under the fallback file.
    if (j == std::string::npos) return p;
    std::string file = error.substr(0, j + 5);
    std::string rest = error.substr(j + 7);
    p.file = Display(file);
    p.message = rest;
    // Without a JSON path the fault concerns the file as a whole, so object and field stay empty.
    if (rest.empty() || rest[0] != '/') return p;
    size_t colon = rest.find(": ");
    std::string jsonPath = rest.substr(0, colon);
    p.message = colon == std::string::npos ? rest : rest.substr(colon + 2) + " (at " + jsonPath + ")";
    // The error holds only a path, so the file is read again to find names for it. If that fails,
    // the raw path stands in as the field.
    Json doc;
    if (ReadJson(file, doc)) LocateInJson(doc, file, jsonPath, p.object, p.field);
    else p.field = jsonPath;
    return p;
}

std::vector<CheckProblem> CheckFile(World& world, const std::string& file) {
    world.MakeCurrent();
    const std::string shown = Display(file);
    std::string text, err;
    if (!Resources::ReadFile(file, text, err)) return {{shown, "", "", err}};
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        // The parser's own message says where.
        std::string why;
        // The first parse gives no reason, so a failed text is parsed once more with exceptions
        // on, just to collect the message.
        try {
            Json again = Json::parse(text);
            (void)again;
        } catch (const std::exception& e) {
            why = e.what();
        }
        return {{shown, "", "", "expected valid JSON (" + why + ")"}};
    }
    if (doc.is_object() && doc.contains("Table") && !doc.contains("components") && !doc.contains("children"))
        return CheckTable(world, doc, file);
    std::string absolute = fs::absolute(file).lexically_normal().string();
    auto t = Template::Parse(text, ResourcePathOf(world, file), absolute, err);
    if (!t) return {ProblemFromLoaderError(err, file)};
    // The default rules apply here, which do not ask for a scene root. A file can therefore pass
    // when named by itself and still fail as a row of the level table, where `CheckLevelRowRules`
    // applies.
    return CheckTemplate(world, *t, absolute);
}

std::vector<CheckProblem> CheckShippedLevels(World& world) {
    std::string file = Resources::ResolvePath(world, kLevelTablePath, ".json");
    if (!fs::is_regular_file(file)) return {{Display(file), "", "", "the level table is missing"}};
    std::vector<CheckProblem> out;
    // Every soldier's merge rule reads the level-up table: when it does not load, say that first.
    using Scripts::TamskGameKit::Manager::LevelUpManager;
    // A sheet that cannot be found is passed over here; one that is found but does not load ends
    // the whole check with that single problem.
    if (!Resources::FindFile(world, LevelUpManager::kSheetPath, {".json"}).empty()) {
        std::string sheetError;
        {
            HeldLog quiet;
            world.MakeCurrent();
            if (!Resources::Load<Scripts::TamskGameKit::Data::LevelUpSheetData>(world, LevelUpManager::kSheetPath))
                sheetError = Resources::lastError();
        }
        if (!sheetError.empty())
            return {ProblemFromLoaderError(sheetError, Resources::ResolvePath(world, LevelUpManager::kSheetPath, ".json"))};
    }
    Append(out, CheckFile(world, file));
    // The game reads the table through the resource loader: whatever that refuses is a problem too.
    std::string tableError;
    {
        HeldLog quiet;
        world.MakeCurrent();
        if (!Resources::Load<Scripts::TamskGameKit::Data::LevelSceneData>(world, kLevelTablePath))
            tableError = Resources::lastError();
    }
    if (!tableError.empty()) {
        CheckProblem p = ProblemFromLoaderError(tableError, file);
        bool known = false;
        // Compared by place and not by message, because `CheckTable` and the resource loader may
        // word the same fault differently.
        for (auto& q : out) known = known || (q.file == p.file && q.object == p.object && q.field == p.field);
        if (!known) out.push_back(p);
    }
    // The start scene and the game panel every level plays in.
    auto shared = [&](const std::string& path, Rules rules) {
        std::shared_ptr<Template> t;
        {
            // The hold must end before `CheckTemplate` starts its own, hence the inner block.
            HeldLog quiet;
            t = Resources::Load<Template>(world, path);
        }
        if (!t) out.push_back(ProblemFromLoaderError(Resources::lastError(), Resources::ResolvePath(world, path, ".json")));
        else Append(out, CheckTemplate(world, *t, t->file, rules));
    };
    shared(kStartScenePath, &CheckStartSceneRules);
    std::shared_ptr<Scripts::TamskGameKit::Data::PanelData> panels;
    {
        HeldLog quiet;
        panels = Resources::Load<Scripts::TamskGameKit::Data::PanelData>(world, "Data/PanelData");
    }
    using Scripts::TamskGameKit::Data::PanelData;
    const std::string panelTable = Display(Resources::ResolvePath(world, "Data/PanelData", ".json"));
    // Without the panel table there are no rows to look at, so the check ends with what was found
    // so far.
    if (!panels) {
        out.push_back({panelTable, "", "Table", Resources::lastError()});
        return out;
    }
    // The rows the game opens, as the launch holds them to.
    for (auto name : Scripts::TamskGameKit::Data::kOpenedPanels)
        if (std::string problem = PanelData::RowProblem(panels.get(), name); !problem.empty())
            out.push_back({panelTable, "", "Table", problem});
    // Of the panels, only the game panel's template is built and put through the rules; the others
    // the game opens are judged by their table row alone.
    if (const auto* row = panels->Find(Scripts::TamskGameKit::Data::PanelName::Game); row && row->prefeb)
        Append(out, CheckTemplate(world, *row->prefeb, row->prefeb->file, &CheckGamePanelRules));
    return out;
}

namespace {

// A fresh world per file: nothing of one level can leak into the check of the next.
struct CheckWorld {
    // The game systems are started once the new world is current. `saveDir` keeps whatever this
    // world saves in the folder the caller chose.
    explicit CheckWorld(const std::string& dataRoot, const std::string& saveDir) {
        WorldOptions wo;
        wo.dataRoot = dataRoot;
        wo.saveFolder = saveDir;
        world = std::make_unique<World>(wo);
        world->MakeCurrent();
        StartGameSystems(*world);
    }
    std::unique_ptr<World> world;
};

}  // namespace

int RunCheckCommand(const std::vector<std::string>& args, const DataRootResolver& resolveDataRoot) {
    CheckOptions o;
    std::string error;
    if (!ParseCheckCommandLine(args, o, error)) {
        std::fprintf(stderr, "troopline check: %s\n", error.c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(CheckUsageText(), stdout);
        return 0;
    }
    std::string dataRoot;
    if (!resolveDataRoot(o.dataDir, dataRoot, error)) {
        std::fprintf(stderr, "troopline check: %s\n", error.c_str());
        return 2;
    }
    // All names are tested before any file is checked, so one mistyped name ends the command with
    // 2 and no partial report.
    for (auto& f : o.files) {
        std::error_code ec;
        if (!fs::is_regular_file(f, ec)) {
            std::fprintf(stderr, "troopline check: cannot read %s (no such file)\n", f.c_str());
            return 2;
        }
    }
    std::error_code ec;
    // The process id in the name gives two checks running at once a folder each.
    fs::path save = fs::temp_directory_path(ec) / ("troopline-check-" + std::to_string(::getpid()));
    fs::create_directories(save, ec);
    // Has to come before the first world: building levels and looking up the row type in
    // `CheckTable` both depend on registered types.
    RegisterAllTypes();
    std::vector<CheckProblem> problems;
    size_t checked = 0;
    if (o.files.empty()) {
        CheckWorld cw(dataRoot, save.string());
        problems = CheckShippedLevels(*cw.world);
        checked = 1;
    } else {
        for (auto& f : o.files) {
            // Lives for one turn of the loop, so each world is gone before the next is made. All
            // files share the one save folder.
            CheckWorld cw(dataRoot, save.string());
            Append(problems, CheckFile(*cw.world, f));
            ++checked;
        }
    }
    // Every `CheckWorld` is out of scope by now, so the folder is no longer in use.
    fs::remove_all(save, ec);
    // Problems and the closing count go to stdout, while reasons for not running go to stderr, so
    // the report can be piped on its own.
    for (auto& p : problems) std::printf("%s\n", p.Line().c_str());
    if (problems.empty()) {
        std::printf("troopline check: %s clean\n", o.files.empty() ? "the shipped levels are" : "every file is");
        return 0;
    }
    std::printf("troopline check: %zu problem%s\n", problems.size(), problems.size() == 1 ? "" : "s");
    return 1;
}

}  // namespace tools
