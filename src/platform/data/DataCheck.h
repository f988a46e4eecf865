// Data rules: what the fields of a loaded object may hold. A type states its rules next to its
// fields, in its reflection description (`t.check(&Trap::CheckData)`); a checker walks every
// component of a loaded tree and runs the rules of its type and of each base type.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"

namespace engine {

// One problem: the file, the object path inside the tree ("Level1/Runner/Army"), the field
// ("ModelParent.childList[2]") and what is wrong.
struct DataProblem {
    std::string file;
    std::string object;
    std::string field;
    std::string message;

    // "file: object: field: message" (empty parts left out).
    std::string Line() const;
    bool operator==(const DataProblem&) const = default;
};

// A file as problem lines show it: relative to the working folder when inside it, else in full.
std::string ShownPath(const std::string& file);

// "Level1/Runner/Army" for an object of a loaded tree (its root's "(Clone)" and anything above the
// tree's root left out).
std::string ObjectPath(const GameObject* go, const GameObject* root = nullptr);

// Collects the problems of one tree.
class DataReport {
public:
    explicit DataReport(std::string file = "", const GameObject* root = nullptr) : file_(std::move(file)), root_(root) {}

    // `at` is the object the problem is on (null: the tree as a whole); `field` is written in full
    // ("Trap.damage", "tag").
    void Add(const GameObject* at, const std::string& field, const std::string& message);
    void Add(const Component* at, const std::string& field, const std::string& message);

    // Inside a rule: a field of the component being checked, named by the type that declares it
    // ("damage" becomes "Trap.damage").
    void Field(const std::string& field, const std::string& message);
    // Inside a rule: a problem of the component's object as a whole ("tag", "Collider").
    void OnObject(const std::string& field, const std::string& message);

    const std::string& file() const { return file_; }
    const GameObject* root() const { return root_; }
    std::vector<DataProblem>& problems() { return problems_; }
    const std::vector<DataProblem>& problems() const { return problems_; }
    bool empty() const { return problems_.empty(); }

    // Set by the walker around each rule it runs.
    void Enter(const Component* c, const std::string& typeName) {
        current_ = c;
        typeName_ = typeName;
    }

private:
    std::string file_;
    const GameObject* root_ = nullptr;
    std::vector<DataProblem> problems_;
    const Component* current_ = nullptr;
    std::string typeName_;
};

// A rule over a whole tree, for what spans objects (a path walk, a fight's lists).
using TreeRule = void (*)(GameObject* root, DataReport& report);

// Runs the rule of every component of the tree (inactive ones too), for its type and each base type.
void CheckComponents(GameObject* root, DataReport& report);

// Rules over a whole level that the layers above the game register (at most once each).
void AddLevelRule(TreeRule rule);
void RemoveLevelRule(TreeRule rule);
// A level as the game and the checker load it: every component's rules, then every level rule.
void CheckLevelTree(GameObject* root, DataReport& report);

// Formats a number for messages ("0.5", "1e+06").
inline std::string DataNumber(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// Range tests for rules; NaN and infinities are never in range.
inline bool InRange(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }
inline bool AboveZeroUpTo(double v, double hi) { return std::isfinite(v) && v > 0 && v <= hi; }

// Messages of those tests, naming the cap: "must be above 0 and at most 60 (cap kMaxSwingSeconds)
// (got 0): how long one swing takes".
inline std::string AboveZeroUpToMessage(double v, double hi, const char* cap, const std::string& what) {
    return "must be above 0 and at most " + DataNumber(hi) + " (cap " + cap + ") (got " + DataNumber(v) + "): " + what;
}
inline std::string InRangeMessage(double v, double lo, double hi, const char* cap, const std::string& what) {
    return "must be " + DataNumber(lo) + " to " + DataNumber(hi) + (cap ? std::string(" (cap ") + cap + ")" : std::string()) +
           " (got " + DataNumber(v) + "): " + what;
}

}  // namespace engine
