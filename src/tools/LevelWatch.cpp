/*
 * Notices data files saved while the game runs and brings them into the level in play. Tick stamps
 * the folder, waits until two looks agree and hands the differing paths to Act, which warns about
 * some and passes the rest to Reload. Reload checks the data in a scratch world; only when no
 * problem is found does it swap the checked assets into the playing world and restart the level.
 * Otherwise the game's data stays as it was and ShowProblems draws the problem lines over it. The
 * JSON diff helpers feed the log: which values changed, and which live objects hold them now.
 */
#include "tools/LevelWatch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

#include <unistd.h>

#include "flow/GameData.h"
#include "flow/GameManager.h"
#include "flow/SaveKey.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/data/Settings.h"
#include "platform/data/Template.h"
#include "platform/ui/Graphic.h"
#include "tools/HeldLog.h"
#include "tools/LevelCheck.h"
#include "tools/StartScene.h"

namespace fs = std::filesystem;
using namespace engine;
using Scripts::TamskGameKit::Data::LevelSceneData;

namespace tools {

namespace {

// Caps the overlay's lines only; Reload writes every problem to the log.
constexpr size_t kShownProblems = 12;

// With position 0, rfind can match only at the very start, so it never scans the rest of the
// string.
bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// The size test keeps the subtraction from wrapping on short paths, and it also refuses a bare
// ".json" with no name before it.
bool IsJson(const std::string& path) { return path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0; }

// "~1" and "~0" stand for "/" and "~" inside a JSON pointer segment.
std::string PointerSegment(const std::string& key) {
    // Going character by character means the "~" of an escape just written is never escaped again:
    // "a/b~c" gives "a~1b~0c".
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// How deep the text's brackets go, outside strings: a walk over a value nested past what any level
// writes is not worth the stack it takes.
size_t NestingDepth(const std::string& text) {
    // Only the deepest point counts, so {"a":[1],"b":[2]} gives 2, not 3. The text need not be
    // valid JSON, as this runs before the parse.
    size_t depth = 0, most = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Jump over the escaped character, so that \" does not end the string and brackets
            // later in it are not counted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            most = std::max(most, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closing bracket without its opener is ignored by the test above; otherwise the
            // unsigned depth would wrap round to a huge number.
            --depth;
        }
    }
    return most;
}

// A file's JSON when it can be compared value by value; null otherwise.
Json ReadForDiff(const std::string& file) {
    std::string text, err;
    // The depth is tested before parsing because Diff, SameValue and the comparison of values all
    // recurse once per level. A missing file ends here too, so a deleted file reads as null.
    if (!Resources::ReadFile(file, text, err) || NestingDepth(text) > 128) return Json();
    // Parsing without exceptions marks bad text as discarded, which is turned into plain null so
    // that callers have one "nothing to compare" value.
    Json j = Json::parse(text, nullptr, false);
    return j.is_discarded() ? Json() : j;
}

// What a JSON value is in a template file, so a changed value can be found again on live objects.
enum class Role { Object, Components, Component, Overrides, OverrideTarget, OverrideComponent, Field, Other };

// Walks both versions side by side, down to the values that differ.
void Diff(const Json& a, const Json& b, const std::string& path, Role role, const std::string& component,
          const std::vector<std::string>& field, size_t limit, std::vector<JsonChange>& out) {
    // Equal subtrees are cut off here, and a full `out` stops the recursion from adding more,
    // whichever branch it is in.
    if (out.size() >= limit || a == b) return;
    // One step into a child: the pointer path grows by the escaped key, while role, component and
    // field path are given by the caller because they depend on where the key sits.
    auto down = [&](const Json& va, const Json& vb, const std::string& key, Role r, const std::string& c,
                    std::vector<std::string> f) {
        Diff(va, vb, path + "/" + PointerSegment(key), r, c, f, limit, out);
    };
    if (a.is_object() && b.is_object()) {
        // Keys of the old version come first, then those only the new one has, so each key is
        // visited once.
        std::vector<std::string> keys;
        for (auto it = a.begin(); it != a.end(); ++it) keys.push_back(it.key());
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!a.contains(it.key())) keys.push_back(it.key());
        for (const std::string& k : keys) {
            // A key missing on one side becomes null. Null against an object or a list fits
            // neither walk below, so something added or removed is reported whole, at its own
            // path.
            const Json va = a.contains(k) ? a[k] : Json();
            const Json vb = b.contains(k) ? b[k] : Json();
            std::vector<std::string> f = field;
            // The role decides what a key means. For
            // /children/3/overrides/./LevelUpdater/attribute/hp it goes Object, Object, Overrides,
            // OverrideTarget for ".", OverrideComponent for "LevelUpdater", then Field twice,
            // leaving component "LevelUpdater" and field ["attribute", "hp"].
            switch (role) {
                case Role::Object:
                    if (k == "components") down(va, vb, k, Role::Components, "", {});
                    else if (k == "children") down(va, vb, k, Role::Object, "", {});
                    else if (k == "overrides") down(va, vb, k, Role::Overrides, "", {});
                    else down(va, vb, k, Role::Other, "", {});
                    break;
                case Role::Component: {
                    // The old version names the type, and the new one is asked only when the old
                    // has no "component" key. That key itself is no field, so it goes down as
                    // Other and loses its component.
                    const std::string type = a.value("component", b.value("component", std::string()));
                    down(va, vb, k, k == "component" ? Role::Other : Role::Field, k == "component" ? "" : type,
                         {k});
                    break;
                }
                case Role::Overrides: down(va, vb, k, Role::OverrideTarget, "", {}); break;
                case Role::OverrideTarget:
                    // These two keys sit beside the component names in an override but are not
                    // components, so their values must not be looked up as fields later.
                    if (k == "GameObject" || k == "instance") down(va, vb, k, Role::Other, "", {});
                    else down(va, vb, k, Role::OverrideComponent, k, {});
                    break;
                case Role::OverrideComponent: down(va, vb, k, Role::Field, component, {k}); break;
                case Role::Field:
                    f.push_back(k);
                    down(va, vb, k, Role::Field, component, f);
                    break;
                default: down(va, vb, k, Role::Other, "", {}); break;
            }
        }
        return;
    }
    // Lists of numbers are kept whole: [0, 0, 5] against [0, 0, 6] is one change showing both
    // lists, not a change at index 2.
    const bool vector = a.is_array() && !a.empty() && a[0].is_number();
    // Only lists of equal length are walked by index. After an insertion the indexes no longer
    // pair the same elements, so the whole list is reported as one change instead.
    if (a.is_array() && b.is_array() && a.size() == b.size() && !vector) {
        for (size_t i = 0; i < a.size(); ++i) {
            const std::string k = std::to_string(i);
            if (role == Role::Components) down(a[i], b[i], k, Role::Component, "", {});
            else if (role == Role::Object) down(a[i], b[i], k, Role::Object, "", {});
            else if (role == Role::Field) {
                std::vector<std::string> f = field;
                f.push_back(k);
                down(a[i], b[i], k, Role::Field, component, f);
            } else down(a[i], b[i], k, Role::Other, "", {});
        }
        return;
    }
    // Only values under a Field role carry a component and a field path; the empty ones make
    // ValueInPlay pass over the change. Two whole documents that cannot be walked are reported at
    // "/".
    out.push_back({path.empty() ? "/" : path, role == Role::Field ? component : "", role == Role::Field ? field : std::vector<std::string>{}, a, b});
}

// The value at `keys` inside a field's JSON form.
const Json* Dig(const Json& j, const std::vector<std::string>& keys, size_t from) {
    // Walks by pointer without copying, so the result lives only as long as `j`. With nothing left
    // after `from` it is `j` itself.
    const Json* at = &j;
    for (size_t i = from; i < keys.size(); ++i) {
        // The key forms mirror Diff: names in objects, decimal indexes in lists. The digit test
        // comes before std::stoul, which throws on text that is no number.
        if (at->is_object() && at->contains(keys[i])) at = &(*at)[keys[i]];
        else if (at->is_array() && !keys[i].empty() && std::all_of(keys[i].begin(), keys[i].end(), ::isdigit) &&
                 std::stoul(keys[i]) < at->size())
            at = &(*at)[std::stoul(keys[i])];
        else return nullptr;
    }
    return at;
}

// Fields hold floats: 0.3 read back is 0.30000001.
bool SameValue(const Json& live, const Json& written) {
    if (live.is_number() && written.is_number()) {
        const double a = live.get<double>(), b = written.get<double>();
        // The tolerance is absolute up to 1 and relative above it: 0.3 may be off by 0.00001, 2000
        // by 0.02.
        return std::fabs(a - b) <= 1e-5 * std::max(1.0, std::fabs(b));
    }
    // Lists are compared element by element so that the tolerance reaches vectors as well; objects
    // fall through to exact comparison.
    if (live.is_array() && written.is_array() && live.size() == written.size()) {
        for (size_t i = 0; i < live.size(); ++i)
            if (!SameValue(live[i], written[i])) return false;
        return true;
    }
    return live == written;
}

// Parents are visited before their children, and a null root is simply skipped.
void EachObject(GameObject* go, const std::function<void(GameObject*)>& f) {
    if (!go) return;
    f(go);
    for (Transform* ch : go->transform()->children()) EachObject(ch->gameObject(), f);
}

std::string ShortName(GameObject* go) {
    std::string n = go->name();
    // Instances carry the "(Clone)" suffix: "Boss(Clone)" becomes "Boss". A name that is nothing
    // but the suffix stays, so the result is not emptied.
    if (n.size() > 7 && n.compare(n.size() - 7, 7, "(Clone)") == 0) n.resize(n.size() - 7);
    return n;
}

// The overlay: a screen-space canvas above every panel, a dark band with the problem lines.
constexpr const char* kOverlay = R"({
  "name": "WatchProblems", "layer": "UI",
  "components": [
    {"component": "RectTransform"},
    {"component": "Canvas", "renderMode": "ScreenSpaceOverlay", "referenceResolution": [720, 1280],
     "matchWidthOrHeight": 0, "sortingOrder": 1000}
  ],
  "children": [
    {"name": "Band", "components": [
      {"component": "RectTransform", "anchorMin": [0, 0.68], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"component": "Image", "color": "#5A0A0AE0", "raycastTarget": false}
    ]},
    {"id": "text", "name": "Lines", "components": [
      {"component": "RectTransform", "anchorMin": [0, 0.68], "anchorMax": [1, 1], "sizeDelta": [-32, -32]},
      {"component": "Text", "text": "", "fontSize": 20, "alignment": "UpperLeft", "color": "#FFFFFFFF",
       "raycastTarget": false}
    ]}
  ]
})";

}  // namespace

// The error-code overloads keep a folder that vanishes or cannot be read from throwing into the
// game loop. A folder that cannot be opened gives an empty map.
FolderStamps StampFolder(const std::string& folder) {
    FolderStamps out;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        FileStamp s;
        s.size = it->file_size(e2);
        auto t = it->last_write_time(e2);
        if (e2) continue;  // gone between listing and looking: the next look sees it
        // Stamps are only compared for equality, so the epoch of the file clock does not matter.
        s.mtime = (int64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
        // Generic form uses "/" on every platform, which the prefixes in ReloadsWithTheLevel rely
        // on.
        out[it->path().lexically_relative(folder).generic_string()] = s;
    }
    return out;
}

// The first pass finds new and rewritten files, the second those that are gone. No path can come
// from both, so the list has no duplicates.
std::vector<std::string> ChangedFiles(const FolderStamps& before, const FolderStamps& after) {
    std::vector<std::string> out;
    for (auto& [p, s] : after) {
        auto it = before.find(p);
        if (it == before.end() || !(it->second == s)) out.push_back(p);
    }
    for (auto& [p, s] : before)
        if (!after.count(p)) out.push_back(p);
    // Removed files were appended after the others, so the path order has to be restored.
    std::sort(out.begin(), out.end());
    return out;
}

bool ReloadsWithTheLevel(const std::string& p) {
    // Asking for the ending first keeps temporary names out: "Levels/A.json.tmp-4711" does not end
    // in ".json" and starts no reload.
    if (!IsJson(p)) return false;
    return StartsWith(p, "Levels/") || StartsWith(p, "Pieces/") || StartsWith(p, "Units/") || StartsWith(p, "Puzzle/") ||
           p == std::string(kLevelTablePath) + ".json";
}

std::string JsonChange::Line() const {
    auto show = [](const Json& j) { return j.is_null() ? std::string("(none)") : j.dump(); };
    return path + ": " + show(before) + " -> " + show(after);
}

std::vector<JsonChange> JsonChanges(const Json& before, const Json& after, size_t limit) {
    std::vector<JsonChange> out;
    // The root of a template file is itself an object with components, children and overrides,
    // hence the starting role.
    Diff(before, after, "", Role::Object, "", {}, limit, out);
    return out;
}

std::string ValueInPlay(GameObject* level, const JsonChange& change) {
    // A removed value has nothing to look for, and a change outside a component field has no live
    // counterpart.
    if (!level || change.component.empty() || change.field.empty() || change.after.is_null()) return {};
    const TypeInfo* want = TypeRegistry::Get().Find(change.component);
    if (!want) return {};
    std::vector<std::string> holders;
    std::map<std::string, int> others;
    EachObject(level, [&](GameObject* go) {
        for (auto& c : go->components()) {
            const TypeInfo* ti = TypeRegistry::Get().TypeOf(c.get());
            // IsA lets a component derived from the named type count too, as it holds the same
            // field.
            if (!ti || !ti->IsA(want) || !ti->fromObject) continue;
            // Field addresses are worked out from the pointer that fromObject returns, so that one
            // must be used rather than c.get().
            void* self = ti->fromObject(c.get());
            const FieldInfo* f = ti->FindField(change.field[0], self);
            if (!f || !f->address || !f->type) continue;
            const Json value = f->type->ToJson(f->address(self));
            // Start at 1 because field[0] was already used to find the reflected field; for
            // ["attribute", "hp"] only "hp" is looked up inside its JSON.
            const Json* at = Dig(value, change.field, 1);
            if (!at) continue;
            if (SameValue(*at, change.after)) holders.push_back(ShortName(go));
            else ++others[at->dump()];
        }
    });
    std::string name = change.component;
    for (auto& k : change.field) name += "." + k;
    // Finding no holder is worth a line: the file changed, but the level in play has no object
    // with the new value, perhaps because the file belongs to another level.
    if (holders.empty())
        return name + " = " + change.after.dump() + " is on no object of " + ShortName(level) + " (the level in play)";
    std::string on;
    // At most four names are listed: with six holders the line ends in "and 2 more".
    for (size_t i = 0; i < holders.size() && i < 4; ++i) on += (i ? ", " : "") + holders[i];
    if (holders.size() > 4) on += " and " + std::to_string(holders.size() - 4) + " more";
    return name + " = " + change.after.dump() + " in play on " + on;
}

// resources_ is built from the member dataRoot_, since the parameter has been moved from by then.
// This depends on dataRoot_ being declared before resources_ in the class.
LevelWatch::LevelWatch(World& game, std::string dataRoot)
    : game_(game), dataRoot_(std::move(dataRoot)), resources_(dataRoot_ + "/Resources") {
    // This first stamp is what later looks are compared with, so files already there do not count
    // as changes.
    seen_ = StampFolder(resources_);
    for (auto& [p, s] : seen_)
        if (ReloadsWithTheLevel(p)) {
            // Kept as the "before" side of the first diff. A file that cannot be parsed is held as
            // null.
            good_[p] = ReadForDiff(resources_ + "/" + p);
        }
    Debug::Log("watch: watching " + resources_ + " (" + std::to_string(seen_.size()) +
               " files); a saved level, piece, unit or level table restarts the level in play");
}

LevelWatch::~LevelWatch() = default;

// Needs a clock that moves forward. A change is acted on at the second look that sees it: saved at
// 0.1 s with looks at 0.2 and 0.4, it is handled at 0.4.
void LevelWatch::Tick(double now) {
    if (now - lastPoll_ < pollSeconds) return;
    lastPoll_ = now;
    FolderStamps stamps = StampFolder(resources_);
    // The folder is back to what was last handled, for instance after a save was undone, so a
    // change still waiting is dropped.
    if (stamps == seen_) {
        hasPending_ = false;
        return;
    }
    // Act only once the folder holds still between two looks: an editor may write in steps.
    if (!hasPending_ || !(stamps == pending_)) {
        pending_ = std::move(stamps);
        hasPending_ = true;
        return;
    }
    // Compare before the move on the next line, which empties pending_.
    std::vector<std::string> changed = ChangedFiles(seen_, pending_);
    // Marked as seen before acting, whatever the outcome: a version with problems is checked once,
    // not at every look, and tried again only when some file changes.
    seen_ = std::move(pending_);
    hasPending_ = false;
    Act(changed);
}

void LevelWatch::Act(const std::vector<std::string>& changed) {
    std::vector<std::string> reloading, launchOnly;
    for (auto& p : changed) {
        // Names with ".tmp" or "~" are taken for leftovers of a save in progress and get no
        // warning.
        if (ReloadsWithTheLevel(p)) reloading.push_back(p);
        else if (p.find(".tmp") == std::string::npos && p.find('~') == std::string::npos) launchOnly.push_back(p);
    }
    for (auto& p : launchOnly)
        Debug::LogWarning("watch: " + p + " changed; it is read at launch only: restart the game to use it");
    // Without this, a change to a launch-only file would restart the player's level for nothing.
    if (reloading.empty()) return;
    Reload(reloading);
}

// Returns true only after the level was restarted. Until the checks are passed nothing in the
// game's caches is touched, so a refusal has nothing to undo.
bool LevelWatch::Reload(const std::vector<std::string>& changed) {
    std::string list;
    for (auto& p : changed) list += (list.empty() ? "" : ", ") + p;
    Debug::Log("watch: " + list + " changed; checking");
    const auto began = std::chrono::steady_clock::now();

    // Check everything the table reaches in a world of its own, reading the files afresh; keep what it
    // loaded, so the game plays exactly the files that were checked.
    std::vector<CheckProblem> found;
    std::vector<Resources::CacheEntry> checked;
    {
        std::error_code ec;
        // The process id keeps two running games from sharing, and deleting, one scratch folder. A
        // separate save folder also keeps the check away from the player's save.
        fs::path save = fs::temp_directory_path(ec) / ("troopline-watch-" + std::to_string(::getpid()));
        fs::create_directories(save, ec);
        {
            // Declared before the scratch world, so it is destroyed after it and still covers that
            // world's shutdown.
            HeldLog quiet;
            WorldOptions wo;
            wo.dataRoot = dataRoot_;
            wo.saveFolder = save.string();
            World scratch(wo);
            scratch.MakeCurrent();
            StartGameSystems(scratch);
            found = CheckShippedLevels(scratch);
            // Entries are collected only from a check without problems. The copies share ownership
            // of their assets, which therefore outlive the scratch world.
            if (found.empty())
                for (auto& e : scratch.Service<Resources>().CachedEntries())
                    if (e.type == typeid(Template) || e.type == typeid(LevelSceneData)) checked.push_back(e);
        }
        // The scratch world was made current and is gone by now, so the playing world must be
        // current again before GameManager::Instance() and the restart below.
        game_.MakeCurrent();
        fs::remove_all(save, ec);
    }
    std::shared_ptr<LevelSceneData> table;
    for (auto& e : checked)
        if (e.type == typeid(LevelSceneData) && e.path == kLevelTablePath) table = std::dynamic_pointer_cast<LevelSceneData>(e.asset);
    // An empty table has to be refused here: below, row 0 is taken as the fallback and needs to
    // exist.
    if (found.empty() && (!table || table->Table.empty()))
        found.push_back({resources_ + "/" + kLevelTablePath + ".json", "", "Table", "the level table has no rows"});
    GameManager* gm = GameManager::Instance();
    if (found.empty() && !gm) found.push_back({"", "", "", "no game manager is running"});
    if (!found.empty()) {
        // The list is replaced, not extended, so the overlay shows the latest check only. good_
        // stays untouched and remains the base for the next diff.
        problems_.clear();
        for (auto& p : found) problems_.push_back(p.Line());
        for (auto& line : problems_) Debug::LogError("watch: " + line);
        Debug::LogWarning("watch: " + std::to_string(problems_.size()) + " problem" + (problems_.size() == 1 ? "" : "s") +
                          "; the game keeps the last good version");
        ShowProblems();
        return false;
    }

    // What changed, value by value, against the last good version.
    std::vector<JsonChange> changes;
    // A deleted file reads as null, so its whole former content shows up as one change to
    // "(none)".
    for (auto& p : changed) {
        Json now = ReadForDiff(resources_ + "/" + p);
        const Json before = good_.count(p) ? good_[p] : Json();
        for (auto& c : JsonChanges(before, now)) {
            Debug::Log("watch: " + p + ": " + c.Line());
            changes.push_back(c);
        }
        good_[p] = now;
    }

    // The game's caches of templates and the level table take the checked versions.
    Resources& res = game_.Service<Resources>();
    // Every template and table is dropped, not just the changed ones: an entry the check did not
    // reach would otherwise linger in its old form.
    res.Forget([](const std::string&, std::type_index t) { return t == typeid(Template) || t == typeid(LevelSceneData); });
    for (auto& e : checked) res.Put(e.path, e.type, e.asset);
    // The manager holds its own pointer to the table, which replacing the cache entry does not
    // change.
    gm->sceneSheet = table;
    const int rows = (int)table->Table.size();
    // Rows may have been deleted: with 9 rows the valid indexes are 0 to 8, so a current index of
    // 9 goes back to 0, and the saved setting follows.
    if (gm->curLevel < 0 || gm->curLevel >= rows) {
        gm->curLevel = 0;
        Settings::SetInt(SaveKey::CurrentLevel, 0);
    }
    // Comes after the caches, the table and the index are in place, because the restart is what
    // builds the level from them.
    gm->RestartLevel();
    ++reloads_;
    problems_.clear();
    ShowProblems();

    // Read after the restart, since the previous root belonged to the old level. It may be null;
    // the name is then "?" and ValueInPlay returns nothing.
    GameObject* level = nullptr;
    if (auto* root = Scripts::TamskGameKit::Manager::SceneManager::Instance().currentSceneRoot.get())
        level = root->gameObject();
    const std::string name = level ? ShortName(level) : std::string("?");
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.2f", took);
    Debug::Log("watch: reloaded " + name + " (row " + std::to_string(gm->curLevel + 1) + " of " + std::to_string(rows) +
               ") after changes to " + list + ", checked and restarted in " + secs + " s");
    // Several changes can lead to the same sentence, for instance the same field set to the same
    // value in two files; each sentence is logged once.
    std::set<std::string> said;
    for (auto& c : changes) {
        std::string v = ValueInPlay(level, c);
        if (!v.empty() && said.insert(v).second) Debug::Log("watch: " + v);
    }
    return true;
}

// Brings the overlay in line with problems_, so it must be called after each change to that list.
void LevelWatch::ShowProblems() {
    // The overlay is built when first needed, and again if the reference has become null. With no
    // problems there is nothing to build.
    if (!overlay_.get()) {
        if (problems_.empty()) return;
        std::string err;
        auto t = Template::Parse(kOverlay, "Watch/Problems", "the watch overlay", err);
        GameObject* go = t ? Instantiate(*t) : nullptr;
        if (!go) {
            Debug::LogError("watch: cannot show the problems on screen: " + (t ? Resources::lastError() : err));
            return;
        }
        // One overlay serves all later reloads, so it has to outlive the scene changes that a
        // restart brings.
        DontDestroyOnLoad(go);
        overlay_ = go;
        // The name must match the second child in kOverlay; if it is not found the band appears
        // without text.
        if (Transform* lines = go->transform()->Find("Lines")) overlayText_ = lines->gameObject()->GetComponent<Text>();
    }
    GameObject* go = overlay_.get();
    if (problems_.empty()) {
        go->SetActive(false);
        return;
    }
    std::string text = "Not reloaded: " + std::to_string(problems_.size()) + " problem" +
                       (problems_.size() == 1 ? "" : "s") + " (the game plays the last good version)\n";
    // With 15 problems, 12 are shown and the last line says "... and 3 more in the log".
    for (size_t i = 0; i < problems_.size() && i < kShownProblems; ++i) text += "\n" + problems_[i];
    if (problems_.size() > kShownProblems)
        text += "\n... and " + std::to_string(problems_.size() - kShownProblems) + " more in the log";
    if (Text* t = overlayText_.get()) t->text = text;
    go->SetActive(true);
}

}  // namespace tools
