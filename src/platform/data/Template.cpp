/*
 * Turns parsed JSON templates into live object trees and makes copies of trees that already live.
 * A build runs from BuildTemplate into Builder::BuildFile, which recurses through objects and
 * nested instances, queues references as it meets them and binds them once the tree of that file
 * stands, so a reference may point forward. The first fault is kept as one message with its file
 * and JSON path; the calls unwind on it and BuildTemplate destroys the partial tree. Cloning
 * creates all objects and components first, then copies fields through a map from originals to
 * copies. In both cases FinishConstruction comes last, after references, name and pose are set.
 */
#include "platform/data/Template.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"

namespace engine {

namespace {

// Bounds the recursion. The outermost root has depth 0, so depth 64 still builds and 65 fails. A
// child list adds one and so does entering an instanced file: an instance in the root's child list
// is at depth 1 and the root of its template at depth 2.
constexpr int kMaxDepth = 64;

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Objects with a local "id" in one template file; references resolve within the file that wrote them.
struct IdScope {
    // The name shown in error messages; BuildFile fills it in, using the asset path when the
    // template has no file name.
    std::string file;
    // Keys are stored without the leading '#', so "#gun" and "gun" are the same id and count as a
    // duplicate.
    std::unordered_map<std::string, GameObject*> ids;
    // A reference read from a field whose target may not be built yet. It keeps its own copy of
    // the JSON and the path where it was written, because by the time it is resolved the builder's
    // path has moved on.
    struct Pending {
        Json ref;
        // Returns false when the object is not of the wanted type; ResolveRefs relies on that to
        // offer one candidate after another.
        std::function<bool(Object*)> bind;
        std::string wantType;
        std::string path;
    };
    std::vector<Pending> refs;
    // (component, field) pairs set by overrides in this file: each may be set once, since a second
    // load would replace a list whose elements still wait for their references.
    std::set<std::pair<const Object*, std::string>> overridden;
    // Nested instances (by id) that the instancing file builds from another template: {"#army": {"instance": ...}}.
    struct Swap {
        // Replaces the path the nested instance names in its own "instance" key.
        std::string templatePath;
        IdScope* from;         // the file that wrote the swap, for messages
        std::string jsonPath;  // where in that file
    };
    // Keyed by id without '#'. Must be filled before the file is built, since it decides which
    // template each named nested instance comes from.
    std::unordered_map<std::string, Swap> swaps;
    // Ids in `swaps` that a nested instance really had. BuildInstance compares the two after the
    // build and reports a swap that matched nothing.
    std::set<std::string> swapsUsed;
};

// Carries the state of one build: the current file's scope, the position in its JSON and the chain
// of files being built. An error is never cleared, so a new build needs a new Builder.
class Builder : public LoadContext {
public:
    explicit Builder(World& w) : world(w) {}

    // Keeps the first message only, because failures met while unwinding are consequences of it.
    // The result is false so that callers can write `return Fail(...)`. An empty path is shown as
    // "/", as in "Units/X.json: /: expected an object ...".
    bool Fail(const std::string& expected) override {
        if (error.empty()) error = (scope ? scope->file : std::string("template")) + ": " + (path.empty() ? std::string("/") : path) + ": expected " + expected;
        return false;
    }
    // Needs a current scope, so it works only during BuildFile. True means the reference was
    // queued, not that it is valid: its form, id and type are checked in ResolveRefs.
    bool DeferRef(const Json& j, std::function<bool(Object*)> bind, const std::string& wantType) override {
        scope->refs.push_back({j, std::move(bind), wantType, path});
        return true;
    }
    bool failed() const { return !error.empty(); }

    // Builds a whole template file (its root object) under `parent`; refs of the file are bound here.
    // Returns the root whenever one was made, even on failure, so the caller can remove it.
    GameObject* BuildFile(const Template& t, Transform* parent, int depth, IdScope& fileScope) {
        // The nested file has its own ids and its own JSON paths. The outer scope and path are put
        // back at the end, so that the outer file's later messages and ids go to the right place.
        IdScope* savedScope = scope;
        std::string savedPath = path;
        fileScope.file = t.file.empty() ? t.assetPath : t.file;
        scope = &fileScope;
        path.clear();
        // Stays on the stack while the file's objects are built, which is how BuildInstance sees a
        // cycle. It is popped afterwards, so the same template can be used again by a sibling.
        stack.push_back(t.assetPath);
        std::string defaultName = t.assetName.empty() ? "GameObject" : t.assetName;
        GameObject* go = BuildObject(t.root, parent, depth, defaultName);
        // Has to wait for the whole tree, since an object may refer to one that comes later in the
        // file. It also runs before the instancing file applies its overrides, so these meet
        // references that are already bound.
        if (!failed()) ResolveRefs(fileScope);
        stack.pop_back();
        scope = savedScope;
        path = savedPath;
        return go;
    }

    World& world;
    // Empty as long as nothing has failed; failed() tests just this.
    std::string error;
    // Points to a scope owned by the caller of BuildFile, and is null outside of it; Fail then
    // names "template" instead of a file.
    IdScope* scope = nullptr;
    // Asset paths of the files being built, outermost first.
    std::vector<std::string> stack;

private:
    bool ExpectObject(const Json& j, const char* what) {
        if (j.is_object()) return true;
        return Fail(what);
    }

    // The result does not tell success from failure: it is null when the fault came before the
    // object was made and a partial object when it came later. Callers have to check failed().
    GameObject* BuildObject(const Json& j, Transform* parent, int depth, const std::string& defaultName) {
        if (depth > kMaxDepth) {
            Fail("at most " + std::to_string(kMaxDepth) + " levels of children and instances");
            return nullptr;
        }
        if (!ExpectObject(j, "an object {\"name\": ..., \"components\": [...], \"children\": [...]}")) return nullptr;
        // Branches off before the key check, because an instance allows "overrides" and "instance"
        // as well.
        if (j.contains("instance")) return BuildInstance(j, parent, depth);
        static const std::set<std::string> keys = {"name", "id", "tag", "layer", "active", "position",
                                                   "rotation", "scale", "components", "children"};
        // Runs before anything is created. A misspelt key such as "postion" is an error here
        // rather than a setting silently ignored.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!keys.count(it.key())) {
                LoadContext::Scope s(*this, it.key());
                Fail("a key of an object (name, id, tag, layer, active, position, rotation, scale, components, children, "
                     "instance); unknown key " + Quote(it.key()));
                return nullptr;
            }
        std::string name = defaultName;
        if (j.contains("name")) {
            LoadContext::Scope s(*this, "name");
            if (!j["name"].is_string()) {
                Fail("a text");
                return nullptr;
            }
            name = j["name"].get<std::string>();
        }
        // From here on a failure returns the object made so far, so that whoever removes the root
        // removes this too.
        GameObject* go = GameObject::CreateUnderConstruction(name, parent);
        if (!ApplyObject(go, j)) return go;
        AddContent(go, j, depth);
        return go;
    }

    // The components and children an object or an instance adds.
    void AddContent(GameObject* go, const Json& j, int depth) {
        // Nothing is returned on failure; it shows only through failed(). Children are skipped
        // when a component fails.
        if (j.contains("components")) {
            LoadContext::Scope s(*this, "components");
            if (!AddComponents(go, j["components"])) return;
        }
        if (j.contains("children")) {
            LoadContext::Scope s(*this, "children");
            AddChildren(go, j["children"], depth);
        }
    }

    // {"instance": "Units/X", "name", "id", "position", ..., "overrides": {...}, "components", "children"}
    GameObject* BuildInstance(const Json& j, Transform* parent, int depth) {
        static const std::set<std::string> keys = {"instance", "name", "id", "tag", "layer", "active", "position",
                                                   "rotation", "scale", "overrides", "components", "children"};
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!keys.count(it.key())) {
                LoadContext::Scope s(*this, it.key());
                Fail("a key of a template instance (instance, name, id, tag, layer, active, position, rotation, scale, "
                     "overrides, components, children); unknown key " + Quote(it.key()));
                return nullptr;
            }
        // Held to the end of the function, which keeps the template's JSON alive while BuildFile
        // walks it.
        std::shared_ptr<Template> t;
        {
            // The enclosing block ends this path step, so later messages about the instance do not
            // carry "instance" in their path.
            LoadContext::Scope s(*this, "instance");
            if (!j["instance"].is_string()) {
                Fail("a template path");
                return nullptr;
            }
            std::string want = j["instance"].get<std::string>();
            const IdScope::Swap* swap = nullptr;
            // The swaps in the current scope were put there by the file that instanced this one.
            // If that file wrote {"#army": {"instance": "Pieces/B"}} and this object is
            // {"instance": "Pieces/A", "id": "army"}, `want` becomes "Pieces/B". An instance
            // without an id cannot be swapped.
            if (j.contains("id") && j["id"].is_string()) {
                std::string id = j["id"].get<std::string>();
                if (!id.empty() && id[0] == '#') id.erase(0, 1);
                auto sw = scope->swaps.find(id);
                if (sw != scope->swaps.end()) {
                    swap = &sw->second;
                    want = swap->templatePath;
                    scope->swapsUsed.insert(id);
                }
            }
            std::string err;
            auto a = world.Service<Resources>().LoadByType(want, typeid(Template), err);
            t = std::dynamic_pointer_cast<Template>(a);
            if (!t) {
                if (swap) {
                    // The fault is in the file that asked for the swap.
                    IdScope* saved = scope;
                    std::string savedPath = path;
                    scope = swap->from;
                    path = swap->jsonPath;
                    Fail("an existing template for the swap (" + err + ")");
                    scope = saved;
                    path = savedPath;
                } else {
                    Fail("an existing template (" + err + ")");
                }
                return nullptr;
            }
            // With A and B on the stack and A wanted again, the message reads "cycle A -> B -> A".
            // The depth limit would also end such a recursion, but without naming the chain. A
            // swapped-in template is checked as well, since `t` is already the replacement.
            if (std::find(stack.begin(), stack.end(), t->assetPath) != stack.end()) {
                std::string chain;
                for (auto& p : stack) chain += p + " -> ";
                Fail("a template that does not contain itself (cycle " + chain + t->assetPath + ")");
                return nullptr;
            }
        }
        // Belongs to this one instance and ends with it. The outer file can reach ids of the
        // nested file through its override keys, but not through its own references.
        IdScope inner;
        // Swaps are read ahead of the build because they choose what gets built; the other
        // overrides need the finished objects and are applied below.
        if (j.contains("overrides") && !CollectSwaps(j["overrides"], inner)) return nullptr;
        GameObject* go = BuildFile(*t, parent, depth + 1, inner);
        // A partial root is passed up even after a failure, so that it can be destroyed with the
        // rest.
        if (!go || failed()) return go;
        // An unused swap means that no nested instance written in the template's own file has this
        // id. Instances further down, inside other files, have their own scope and do not count.
        for (auto& [id, path] : inner.swaps)
            if (!inner.swapsUsed.count(id)) {
                LoadContext::Scope s(*this, "overrides");
                LoadContext::Scope si(*this, "#" + id);
                LoadContext::Scope sp(*this, "instance");
                Fail("an id of a nested instance in " + t->assetPath + " (\"#" + id + "\" is none)");
                return go;
            }
        if (j.contains("name")) {
            LoadContext::Scope s(*this, "name");
            if (!j["name"].is_string()) {
                Fail("a text");
                return go;
            }
            go->set_name(j["name"].get<std::string>());
        }
        // The scope is the outer file's again, so an "id" here is registered there. The root may
        // also have an id from its own template; that one lives in `inner`, and the two do not
        // collide.
        if (!ApplyObject(go, j)) return go;
        // Comes after the instance's own keys, so an override on "." that sets a position wins
        // over "position" on the instance. References written in overrides are queued in the outer
        // scope and resolve to ids of the outer file.
        if (j.contains("overrides")) {
            LoadContext::Scope s(*this, "overrides");
            if (!ApplyOverrides(go, inner, j["overrides"])) return go;
        }
        // Added last, so override paths are looked up before these children exist and the keys
        // above address only what the template built.
        AddContent(go, j, depth);
        return go;
    }

    // {"#id": {"instance": "Pieces/Other", ...}}: that nested instance of the instanced file is built from
    // another template; its other overrides then apply to what was built.
    bool CollectSwaps(const Json& o, IdScope& inner) {
        if (!o.is_object()) return true;  // ApplyOverrides names the fault
        LoadContext::Scope s(*this, "overrides");
        for (auto it = o.begin(); it != o.end(); ++it) {
            // Entries that are not objects are passed over here without an error; ApplyOverrides
            // reports them later.
            if (!it.value().is_object() || !it.value().contains("instance")) continue;
            LoadContext::Scope sk(*this, it.key());
            LoadContext::Scope si(*this, "instance");
            if (it.key().empty() || it.key()[0] != '#')
                return Fail("an #id key for a template swap (a nested instance is named by its id)");
            if (!it.value()["instance"].is_string()) return Fail("a template path");
            // Records the scope and path of this very key, so that a template that fails to load
            // deep inside the nested file is still reported where the swap was written. The stored
            // scope outlives `inner`.
            inner.swaps[it.key().substr(1)] = {it.value()["instance"].get<std::string>(), scope, path};
        }
        return true;
    }

    // id, tag, layer, active and the local pose.
    bool ApplyObject(GameObject* go, const Json& j) {
        // Keys are applied one by one and a fault leaves the earlier ones in place; that is
        // acceptable because a failed build is discarded as a whole. Absent keys leave the object
        // as it is, which lets instances and overrides change just a part.
        if (j.contains("id")) {
            LoadContext::Scope s(*this, "id");
            if (!j["id"].is_string() || j["id"].get<std::string>().empty()) return Fail("a text id");
            std::string id = j["id"].get<std::string>();
            if (!id.empty() && id[0] == '#') id.erase(0, 1);
            // emplace refuses a key that is already there, so the first object keeps the id and
            // the second use is the fault.
            if (!scope->ids.emplace(id, go).second) return Fail("an id used once in this template (" + Quote(id) + " is used twice)");
        }
        if (j.contains("tag")) {
            LoadContext::Scope s(*this, "tag");
            if (!j["tag"].is_string()) return Fail("a text");
            go->set_tag(j["tag"].get<std::string>());
        }
        // Takes a layer name known to the world, or a whole number from 0 to 31. So 5 is accepted,
        // while 32, -1 and 5.0 are refused. The range is tested on long long before the cast,
        // since 4294967296 cut down to int could pass as layer 0.
        if (j.contains("layer")) {
            LoadContext::Scope s(*this, "layer");
            const Json& l = j["layer"];
            if (l.is_string()) {
                int n = world.NameToLayer(l.get<std::string>());
                if (n < 0) return Fail("a layer name (unknown layer " + Quote(l.get<std::string>()) + ")");
                go->set_layer(n);
            } else if (l.is_number_integer() && l.get<long long>() >= 0 && l.get<long long>() < 32) {
                go->set_layer((int)l.get<long long>());
            } else {
                return Fail("a layer name");
            }
        }
        if (j.contains("active")) {
            LoadContext::Scope s(*this, "active");
            if (!j["active"].is_boolean()) return Fail("true or false");
            go->SetActive(j["active"].get<bool>());
        }
        // The pose is local to the parent. Each value is read into a local copy and set only after
        // it parsed, so a bad value does not reach the transform.
        Transform* tr = go->transform();
        if (j.contains("position")) {
            LoadContext::Scope s(*this, "position");
            Vector3 v = tr->localPosition();
            if (!ValueTraits<Vector3>::Get()->FromJson(&v, j["position"], *this)) return false;
            tr->set_localPosition(v);
        }
        if (j.contains("rotation")) {
            LoadContext::Scope s(*this, "rotation");
            Quaternion q = tr->localRotation();
            if (!ValueTraits<Quaternion>::Get()->FromJson(&q, j["rotation"], *this)) return false;
            tr->set_localRotation(q);
        }
        if (j.contains("scale")) {
            LoadContext::Scope s(*this, "scale");
            Vector3 v = tr->localScale();
            if (!ValueTraits<Vector3>::Get()->FromJson(&v, j["scale"], *this)) return false;
            tr->set_localScale(v);
        }
        return true;
    }

    // Fields of one entry are loaded before the next component is added. A field that refers to a
    // later component therefore depends on DeferRef.
    bool AddComponents(GameObject* go, const Json& list) {
        if (!list.is_array()) return Fail("a list of components [{\"component\": \"Type\", ...fields}]");
        for (size_t i = 0; i < list.size(); ++i) {
            LoadContext::Scope s(*this, std::to_string(i));
            const Json& c = list[i];
            if (!c.is_object() || !c.contains("component") || !c["component"].is_string())
                return Fail("a component {\"component\": \"Type\", ...fields}");
            std::string typeName = c["component"].get<std::string>();
            const TypeInfo* info = TypeRegistry::Get().Find(typeName);
            Component* comp = nullptr;
            // The object already has its transform, so this entry sets fields on the existing one
            // instead of adding another.
            if (info && info->type == typeid(Transform)) {
                comp = go->transform();
            } else {
                // A type that is registered but has no createComponent gets the same message as an
                // unknown name, because it cannot be added either.
                if (!info || !info->createComponent) {
                    LoadContext::Scope sc(*this, "component");
                    return Fail("a component type (unknown type " + Quote(typeName) + ")");
                }
                comp = go->AddComponent(*info);
            }
            if (!LoadFields(comp, *info, c, "component", nullptr)) return false;
        }
        return true;
    }

    // The result of BuildObject is not kept: the child was created under this transform and goes
    // away with the root if the build fails. failed() is the test, as a partial child is not null.
    bool AddChildren(GameObject* go, const Json& list, int depth) {
        if (!list.is_array()) return Fail("a list of child objects");
        for (size_t i = 0; i < list.size(); ++i) {
            LoadContext::Scope s(*this, std::to_string(i));
            BuildObject(list[i], go->transform(), depth + 1, "GameObject");
            if (failed()) return false;
        }
        return true;
    }

    // Every key but `skip` is a field of `info` by its code name.
    bool LoadFields(Component* comp, const TypeInfo& info, const Json& j, const char* skip, IdScope* overrideScope) {
        // The reflected fields work on an untyped address, which fromObject derives from the
        // component. `info` must therefore describe the component's actual type.
        void* base = info.fromObject ? info.fromObject(comp) : nullptr;
        if (!base) return Fail("a reflected component type");
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (skip && it.key() == skip) continue;
            LoadContext::Scope s(*this, it.key());
            // Starts again from `base` for each key, so that one lookup cannot affect the address
            // used for the next.
            void* self = base;
            const FieldInfo* f = info.FindField(it.key(), self);
            if (!f) return Fail("a field of " + info.name + " (unknown field " + Quote(it.key()) + ")");
            // Null for plain components. For overrides it catches two keys that lead to one
            // object: if "#gun" and "Body/Gun" are the same object and both set "damage", the
            // second fails.
            if (overrideScope && !overrideScope->overridden.emplace(comp, it.key()).second)
                return Fail("each field overridden once (" + info.name + "." + it.key() + " is set through another key too)");
            if (!f->load(self, it.value(), *this)) return false;
        }
        return true;
    }

    // The first step of `path` below `from` whose name more than one child carries, or "".
    static std::string SharedName(const Transform* from, std::string_view path) {
        // Follows the path one step at a time through the first child of each name. For "Body/Gun"
        // with one "Body" holding two children named "Gun", the first step counts one and goes on,
        // the second counts two and returns "Gun". A step with no match ends the walk with "".
        while (!path.empty() && from) {
            const size_t slash = path.find('/');
            const std::string_view part = path.substr(0, slash);
            const Transform* next = nullptr;
            int named = 0;
            for (Transform* c : from->children())
                if (c->gameObject()->name() == part && named++ == 0) next = c;
            if (named > 1) return std::string(part);
            from = next;
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        }
        return "";
    }

    // {"<child path or #id>": {"<Component>": {"field": value}, "GameObject": {"active": false, ...}, "instance": ...}}
    bool ApplyOverrides(GameObject* root, IdScope& inner, const Json& o) {
        if (!o.is_object()) return Fail("an object {\"<child path or #id>\": {\"<Component>\": {\"field\": value}}}");
        for (auto it = o.begin(); it != o.end(); ++it) {
            LoadContext::Scope s(*this, it.key());
            const std::string& key = it.key();
            GameObject* target = nullptr;
            // Looks in the ids of the instanced file, not in those of the file that writes the
            // override.
            if (!key.empty() && key[0] == '#') {
                auto f = inner.ids.find(key.substr(1));
                if (f == inner.ids.end()) return Fail("an id of the instanced template (no object " + Quote(key) + ")");
                target = f->second;
            } else if (key.empty() || key == ".") {
                target = root;
            } else {
                Transform* t = root->transform()->Find(key);
                if (!t) return Fail("a child path inside the instance (no child " + Quote(key) + ")");
                // A path reaches the first child of a name: where two share it, the override would
                // land on one of them by chance.
                if (std::string twice = SharedName(root->transform(), key); !twice.empty())
                    return Fail("a child path that names one object (two children are named " + Quote(twice) +
                                "; address it by its #id)");
                target = t->gameObject();
            }
            if (!it.value().is_object()) return Fail("an object {\"<Component>\": {\"field\": value}}");
            for (auto c = it.value().begin(); c != it.value().end(); ++c) {
                if (c.key() == "instance") continue;  // a template swap, made while building
                LoadContext::Scope sc(*this, c.key());
                if (!c.value().is_object()) return Fail("an object of fields");
                if (c.key() == "GameObject") {
                    // "id" is left out on purpose of scope: ApplyObject would register it among
                    // the ids of the outer file, which names nested objects through the instance.
                    static const std::set<std::string> keys = {"tag", "layer", "active", "position", "rotation", "scale", "name"};
                    for (auto k = c.value().begin(); k != c.value().end(); ++k)
                        if (!keys.count(k.key())) {
                            LoadContext::Scope sk(*this, k.key());
                            return Fail("one of name, tag, layer, active, position, rotation, scale");
                        }
                    // ApplyObject does not handle names, so it is done here. The new name counts
                    // at once: keys visited later find this object by it in their paths.
                    if (c.value().contains("name")) {
                        LoadContext::Scope sk(*this, "name");
                        if (!c.value()["name"].is_string()) return Fail("a text");
                        target->set_name(c.value()["name"].get<std::string>());
                    }
                    if (!ApplyObject(target, c.value())) return false;
                    continue;
                }
                const TypeInfo* info = TypeRegistry::Get().Find(c.key());
                if (!info) return Fail("a component type (unknown type " + Quote(c.key()) + ")");
                Component* comp = nullptr;
                // Takes the first component whose type is the named one or derives from it, so an
                // override may name a base type.
                for (auto& cc : target->components()) {
                    const TypeInfo* ti = TypeRegistry::Get().TypeOf(cc.get());
                    if (ti && ti->IsA(info)) {
                        comp = cc.get();
                        break;
                    }
                }
                if (!comp) return Fail("a component " + info->name + " on " + Quote(key) + " (it has none)");
                // Passes the component's actual type rather than the named one, so fields of the
                // derived type can be set even when the key names its base. `scope` is the outer
                // file's, which makes the once-per-field rule span all override keys of that file.
                if (!LoadFields(comp, *TypeRegistry::Get().TypeOf(comp), c.value(), nullptr, scope)) return false;
            }
        }
        return true;
    }

    // Binds the queued references of one file and stops at the first fault. The path is set to
    // where each reference was written, for the message, and put back afterwards.
    void ResolveRefs(IdScope& s) {
        std::string saved = path;
        for (auto& p : s.refs) {
            path = p.path;
            const Json& j = p.ref;
            if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string()) {
                Fail("a reference {\"ref\": \"#id\"} or {\"ref\": \"#id\", \"component\": \"Type\"}");
                break;
            }
            // Refuses other keys, since a misspelt "component" would otherwise be dropped and the
            // reference could bind to a different component.
            bool badKey = false;
            for (auto it = j.begin(); it != j.end(); ++it)
                if (it.key() != "ref" && it.key() != "component") badKey = true;
            if (badKey) {
                Fail("a reference with only \"ref\" and \"component\"");
                break;
            }
            std::string id = j["ref"].get<std::string>();
            if (id.empty() || id[0] != '#') {
                Fail("a local reference \"#id\" (got " + Quote(id) + ")");
                break;
            }
            // Searches this file's ids only; an id inside a nested template is reported as
            // dangling.
            auto f = s.ids.find(id.substr(1));
            if (f == s.ids.end()) {
                Fail("a reference to an object of this template (dangling reference: no object with id " + Quote(id) + ")");
                break;
            }
            GameObject* go = f->second;
            if (j.contains("component")) {
                if (!j["component"].is_string()) {
                    Fail("a component type name under \"component\"");
                    break;
                }
                std::string tn = j["component"].get<std::string>();
                const TypeInfo* info = TypeRegistry::Get().Find(tn);
                if (!info) {
                    Fail("a component type (unknown type " + Quote(tn) + ")");
                    break;
                }
                // As with overrides, the first component that is of the named type or derives from
                // it is taken. The field's own type is checked after that, by bind.
                Component* comp = nullptr;
                for (auto& cc : go->components()) {
                    const TypeInfo* ti = TypeRegistry::Get().TypeOf(cc.get());
                    if (ti && ti->IsA(info)) {
                        comp = cc.get();
                        break;
                    }
                }
                if (!comp) {
                    Fail("a component " + tn + " on " + Quote(id) + " (dangling reference: it has none)");
                    break;
                }
                if (!p.bind(comp)) {
                    Fail("a reference to a " + p.wantType + " (" + tn + " on " + Quote(id) + " is not one)");
                    break;
                }
                continue;
            }
            // Without a component name the object itself is offered first and then its components
            // in order; the first one accepted wins. If an object carries two components that fit,
            // naming the type under "component" can tell them apart when their types differ.
            bool bound = p.bind(go);
            for (size_t i = 0; !bound && i < go->components().size(); ++i) bound = p.bind(go->components()[i].get());
            if (!bound) {
                Fail("a reference to a " + p.wantType + " (" + Quote(id) + " has none)");
                break;
            }
        }
        s.refs.clear();
        path = saved;
    }
};

// Maps every object of the original tree to its copy.
class TreeMap : public CloneContext {
public:
    // An object that is not in the map comes back unchanged, so a reference that points outside
    // the copied tree stays on the same target, and null stays null.
    Object* Remap(Object* o) const override {
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    }
    std::unordered_map<Object*, Object*> map;
};

// `position` and `rotation` may be null, which leaves the root with the local pose of the original
// under its new parent. `want` names an object of the source tree whose copy is handed back
// through `wantCopy`.
GameObject* CloneTree(GameObject* original, Transform* parent, const Vector3* position, const Quaternion* rotation,
                      const Object* want, Ref<Object>* wantCopy) {
    if (!original || !original->alive()) {
        if (World* w = World::Current()) w->Service<Resources>().Report("Instantiate: the object to clone is null or gone");
        return nullptr;
    }
    // The source tree is listed first, so a copy placed inside the original is never copied itself.
    struct Node {
        GameObject* src;
        int parent;
    };
    // Built level by level: root A at index 0, then its children B and C at 1 and 2 with parent 0.
    // A parent's index is always lower than its child's, so copies[parent] exists when the child
    // is made.
    std::vector<Node> nodes{{original, -1}};
    // The size is read again on each pass because the loop appends to the list. A child that is
    // being destroyed is left out along with everything below it.
    for (size_t i = 0; i < nodes.size(); ++i)
        for (Transform* ch : nodes[i].src->transform()->children())
            if (!ch->gameObject()->IsBeingDestroyed()) nodes.push_back({ch->gameObject(), (int)i});
    TreeMap m;
    std::vector<GameObject*> copies;
    std::vector<std::pair<Component*, Component*>> comps;
    for (auto& n : nodes) {
        GameObject* src = n.src;
        GameObject* go = GameObject::CreateUnderConstruction(src->name(), n.parent < 0 ? parent : copies[(size_t)n.parent]->transform());
        copies.push_back(go);
        m.map[src] = go;
        // Mapped by hand, because the component loop below skips the transform: the copy got its
        // own when it was created.
        m.map[src->transform()] = go->transform();
        go->set_tag(src->tag());
        go->set_layer(src->layer());
        go->SetActive(src->activeSelf());
        Transform* st = src->transform();
        go->transform()->set_localPosition(st->localPosition());
        go->transform()->set_localRotation(st->localRotation());
        go->transform()->set_localScale(st->localScale());
        for (auto& c : src->components()) {
            if (c.get() == st) continue;
            const TypeInfo* info = TypeRegistry::Get().TypeOf(c.get());
            // createComponent is needed to make the copy and fromObject to reach its fields.
            // Without either, the component is logged and skipped while the rest of the tree is
            // still copied.
            if (!info || !info->createComponent || !info->fromObject) {
                Debug::LogError("Instantiate: a component of " + src->name() + " has no registered type and is not copied");
                continue;
            }
            Component* copy = go->AddComponent(*info);
            m.map[c.get()] = copy;
            comps.emplace_back(c.get(), copy);
        }
    }
    GameObject* root = copies.front();
    root->set_name(original->name() + "(Clone)");
    // Waits until all copies exist, since a field may refer to any object or component in the tree
    // and Remap must already know its copy.
    for (auto& [src, dst] : comps) {
        const TypeInfo* info = TypeRegistry::Get().TypeOf(src);
        void* s = info->fromObject(src);
        void* d = info->fromObject(dst);
        // Each type lists its own fields, so the walk goes up through the bases. toBase moves both
        // addresses to the base part before that base's fields are copied; where there is no
        // toBase the walk ends.
        for (const TypeInfo* t = info; t; t = t->base) {
            for (auto& f : t->fields)
                if (f.copy) f.copy(d, s, m);
            if (!t->toBase) break;
            s = t->toBase(s);
            d = t->toBase(d);
        }
    }
    // Sets the pose through set_position and set_rotation, not the local setters used for the
    // copied nodes, and does so after the parent is in place.
    if (position) root->transform()->set_position(*position);
    if (rotation) root->transform()->set_rotation(*rotation);
    // Read from the map before construction finishes, and stored in a Ref because the copy may be
    // gone by the time the caller looks at it.
    if (want && wantCopy) *wantCopy = m.Remap(const_cast<Object*>(want));
    // Awake may destroy the copy at once; the caller reads it through a Ref.
    Ref<GameObject> rootRef(root);
    root->world().FinishConstruction(root);
    return rootRef.get();
}

// The world comes from the parent when there is one, else it is the current world; with neither
// the result is null and nothing is reported.
GameObject* BuildTemplate(const Template& t, Transform* parent, const Vector3* position, const Quaternion* rotation) {
    World* w = parent ? &parent->world() : World::Current();
    if (!w) return nullptr;
    Builder b(*w);
    IdScope scope;
    GameObject* root = b.BuildFile(t, parent, 0, scope);
    // Both tests are needed, as a failed build can still return a root.
    if (b.failed() || !root) {
        // Everything is still under construction: no callback has run, so this leaves no trace.
        if (root) w->DestroyImmediate(root);
        w->Service<Resources>().Report(b.failed() ? b.error : t.file + ": expected a template object");
        return nullptr;
    }
    // Appended after the build, so it follows whatever name the template or its instance keys
    // gave: "Tank" becomes "Tank(Clone)". Child objects keep their names.
    root->set_name(root->name() + "(Clone)");
    if (position) root->transform()->set_position(*position);
    if (rotation) root->transform()->set_rotation(*rotation);
    Ref<GameObject> rootRef(root);
    w->FinishConstruction(root);
    // Null when the object was destroyed while construction finished, so a null result does not by
    // itself mean a bad template.
    return rootRef.get();
}

}  // namespace

// Checks just that the text is JSON and that its root is an object. Keys, types and references are
// checked at each build, so a template that parses can still fail to instantiate. `error` is
// written only on failure.
std::shared_ptr<Template> Template::Parse(const std::string& text, const std::string& resourcePath, const std::string& file,
                                          std::string& error) {
    auto t = std::make_shared<Template>();
    t->assetPath = resourcePath;
    t->file = file.empty() ? resourcePath : file;
    size_t s = resourcePath.find_last_of('/');
    // The part after the last slash: "Units/Tank" gives "Tank", and a path without a slash is used
    // whole. It names the root when the JSON has no "name".
    t->assetName = s == std::string::npos ? resourcePath : resourcePath.substr(s + 1);
    try {
        t->root = Json::parse(text);
    } catch (const std::exception& e) {
        error = t->file + ": expected valid JSON (" + e.what() + ")";
        return nullptr;
    }
    if (!t->root.is_object()) {
        error = t->file + ": /: expected a template object {\"name\": ..., \"components\": [...]}";
        return nullptr;
    }
    return t;
}

// Accepts null, which clears the field, or an object with the single key "template". The template
// is loaded but not built here, so BuildInstance's cycle check plays no part. The field is changed
// only on success.
bool PrefabValueType::FromJson(void* dst, const Json& j, LoadContext& ctx) const {
    auto* p = static_cast<Prefab*>(dst);
    if (j.is_null()) {
        p->reset();
        return true;
    }
    if (!j.is_object() || j.size() != 1 || !j.contains("template") || !j["template"].is_string())
        return ctx.Fail("a template reference {\"template\": \"path\"}");
    World* w = World::Current();
    // During a build the builder's world takes precedence, since the parent may belong to a world
    // other than the current one. Other load contexts use the current world.
    if (auto* b = dynamic_cast<Builder*>(&ctx)) w = &b->world;
    if (!w) return ctx.Fail("a world to load templates in");
    std::string err;
    auto a = std::dynamic_pointer_cast<Template>(
        w->Service<Resources>().LoadByType(j["template"].get<std::string>(), typeid(Template), err));
    if (!a) return ctx.Fail("an existing template (" + err + ")");
    *p = std::move(a);
    return true;
}

// Writes the form FromJson reads: null for an empty field, else the asset path under "template".
Json PrefabValueType::ToJson(const void* src) const {
    auto& p = *static_cast<const Prefab*>(src);
    return p ? Json{{"template", p->assetPath}} : Json(nullptr);
}

GameObject* Instantiate(const Template& t, Transform* parent) { return BuildTemplate(t, parent, nullptr, nullptr); }

// A null template is reported to the parent's world, or to the current one without a parent, and
// gives null.
GameObject* Instantiate(const Prefab& t, Transform* parent) {
    if (!t) {
        if (World* w = parent ? &parent->world() : World::Current())
            w->Service<Resources>().Report("Instantiate: the template is null");
        return nullptr;
    }
    return BuildTemplate(*t, parent, nullptr, nullptr);
}

GameObject* Instantiate(const Prefab& t, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    if (!t) {
        if (World* w = parent ? &parent->world() : World::Current())
            w->Service<Resources>().Report("Instantiate: the template is null");
        return nullptr;
    }
    return BuildTemplate(*t, parent, &position, &rotation);
}

GameObject* Instantiate(GameObject* original, Transform* parent) {
    return CloneTree(original, parent, nullptr, nullptr, nullptr, nullptr);
}

GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    return CloneTree(original, parent, &position, &rotation, nullptr, nullptr);
}

// Clones the component's whole object with its children, then picks out the copy that matches
// `original`.
Component* InstantiateComponent(Component* original, Transform* parent, const Vector3* position, const Quaternion* rotation) {
    if (!original || !original->alive()) {
        if (World* w = World::Current()) w->Service<Resources>().Report("Instantiate: the component to clone is null or gone");
        return nullptr;
    }
    // A Ref rather than a pointer, because it is read after CloneTree has finished construction,
    // when Awake may already have destroyed the copied component though its object survives.
    Ref<Object> copy;
    if (!CloneTree(original->gameObject(), parent, position, rotation, original, &copy)) return nullptr;
    return dynamic_cast<Component*>(copy.get());
}

}  // namespace engine
