/*
 * Walks a loaded object tree, runs the check function of each component's type and its base types,
 * and collects what they find as problems with file, object path and field. CheckLevelTree runs
 * these component rules first, then the registered tree rules, all into one DataReport. The report
 * carries the component and type name now being checked: Enter sets them before each rule, and
 * Field and OnObject read them, so a rule need not name its object.
 */
#include "platform/data/DataCheck.h"

#include <algorithm>
#include <filesystem>

namespace engine {

std::string DataProblem::Line() const {
    std::string s = file.empty() ? "(no file)" : file;
    if (!object.empty()) s += ": " + object;
    if (!field.empty()) s += ": " + field;
    return s + ": " + message;
}

std::string ShownPath(const std::string& file) {
    namespace fs = std::filesystem;
    if (file.empty()) return file;
    std::error_code ec;
    // weakly_canonical accepts a path whose last parts do not exist, so a missing file can still
    // be shown.
    fs::path p = fs::weakly_canonical(fs::absolute(file, ec), ec);
    if (ec) return file;
    fs::path rel = p.lexically_relative(fs::current_path(ec));
    // An empty result means the two paths have no relative form, and a leading ".." means the file
    // lies outside the working folder.
    if (ec || rel.empty() || *rel.begin() == "..") return p.string();
    return rel.string();
}

std::string ObjectPath(const GameObject* go, const GameObject* root) {
    if (!go) return "";
    std::string path;
    for (const Transform* t = go->transform(); t; t = t->parent()) {
        const GameObject* at = t->gameObject();
        std::string n = at->name();
        const bool top = !t->parent() || at == root;
        // Only the topmost name loses the suffix, and only when something is left: "Level1(Clone)"
        // becomes "Level1", but an object named just "(Clone)" keeps its name.
        if (top && n.size() > 7 && n.compare(n.size() - 7, 7, "(Clone)") == 0) n.resize(n.size() - 7);
        path = path.empty() ? n : n + "/" + path;
        if (at == root) break;
    }
    return path;
}

void DataReport::Add(const GameObject* at, const std::string& field, const std::string& message) {
    problems_.push_back({file_, ObjectPath(at, root_), field, message});
}

void DataReport::Add(const Component* at, const std::string& field, const std::string& message) {
    Add(at ? at->gameObject() : nullptr, field, message);
}

void DataReport::Field(const std::string& field, const std::string& message) {
    // An empty field names the component as a whole.
    Add(current_, typeName_.empty() || field.empty() ? typeName_ + field : typeName_ + "." + field, message);
}

void DataReport::OnObject(const std::string& field, const std::string& message) { Add(current_, field, message); }

namespace {

void CheckObject(GameObject* go, DataReport& report) {
    const TypeRegistry& types = TypeRegistry::Get();
    for (const auto& c : go->components()) {
        const TypeInfo* ti = types.TypeOf(c.get());
        void* self = ti && ti->fromObject ? ti->fromObject(c.get()) : nullptr;
        // Base types first: a collider's own rules before a box's.
        std::vector<std::pair<const TypeInfo*, void*>> chain;
        // self is converted along with t, because a base part may sit at another address than the
        // whole object; each check must get the pointer that matches its own type.
        for (const TypeInfo* t = ti; t && self; t = t->base) {
            chain.emplace_back(t, self);
            if (!t->toBase) break;
            self = t->toBase(self);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (!it->first->check) continue;
            report.Enter(c.get(), it->first->name);
            it->first->check(it->second, report);
        }
    }
    // Without this reset, a tree rule that calls Field later would have its problem put on the
    // last component checked.
    report.Enter(nullptr, "");
    for (Transform* t : go->transform()->children()) CheckObject(t->gameObject(), report);
}

std::vector<TreeRule>& LevelRules() {
    static std::vector<TreeRule> rules;
    return rules;
}

}  // namespace

void CheckComponents(GameObject* root, DataReport& report) {
    if (root) CheckObject(root, report);
}

void AddLevelRule(TreeRule rule) {
    auto& rules = LevelRules();
    if (std::find(rules.begin(), rules.end(), rule) == rules.end()) rules.push_back(rule);
}

void RemoveLevelRule(TreeRule rule) { std::erase(LevelRules(), rule); }

void CheckLevelTree(GameObject* root, DataReport& report) {
    if (!root) return;
    CheckComponents(root, report);
    // A rule must not add or remove level rules while it runs, as that would invalidate this
    // loop's iterators.
    for (TreeRule r : LevelRules()) r(root, report);
}

}  // namespace engine
