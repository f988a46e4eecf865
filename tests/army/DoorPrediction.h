// What a door pair makes of an army, computed from the level-up table alone.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "army/LevelUpManager.h"
#include "army/ModelParent.h"
#include "combat/HealthObject.h"

namespace door_prediction {

using Scripts::TamskGameKit::Manager::LevelUpManager;
using Scripts::TamskGameKit::Tools::CharacterType;
using Scripts::TamskGameKit::Tools::LevelUpdater;

struct Unit {
    CharacterType type;
    int level;
    bool operator<(const Unit& o) const { return std::tie(type, level) < std::tie(o.type, o.level); }
    bool operator==(const Unit& o) const { return type == o.type && level == o.level; }
};

inline std::string Describe(const std::vector<Unit>& units) {
    std::string s;
    for (const Unit& u : units) s += Scripts::TamskGameKit::Tools::UnitKey(u.type, u.level, "") + "| ";
    return s;
}

inline int Total(const std::vector<Unit>& units) {
    int t = 0;
    for (const Unit& u : units) t += u.level;
    return t;
}

// The living soldiers of the army's list, sorted.
inline std::vector<Unit> ArmyOf(const ModelParent& army) {
    std::vector<Unit> out;
    for (auto& r : army.childList) {
        if (!r) continue;
        auto* h = r->GetComponent<Scripts::TamskGameKit::Tools::HealthObject>();
        if (h && h->IsDead()) continue;
        if (auto* u = r->GetComponent<LevelUpdater>()) out.push_back({u->type, u->level});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The upgrade: a copy of each soldier below the top level, then equal pairs merge upward while the
// table has a recipe for them.
inline std::vector<Unit> Upgraded(std::vector<Unit> units) {
    const size_t n = units.size();
    for (size_t i = 0; i < n; ++i)
        if (units[i].level < 3) units.push_back(units[i]);
    std::map<Unit, int> count;
    for (auto& u : units) ++count[u];
    LevelUpManager& table = LevelUpManager::Instance();
    for (auto type : {CharacterType::MeleeSoldier, CharacterType::RangedSoldier})
        for (int level = 1; level < 3; ++level) {
            LevelUpdater a;
            a.type = type;
            a.level = level;
            if (!table.IsCanMerge(a, a) || !table.MergeTwoSoldier(a, a)) continue;
            int pairs = count[{type, level}] / 2;
            count[{type, level}] -= pairs * 2;
            count[{type, level + 1}] += pairs;
        }
    std::vector<Unit> out;
    for (auto& [u, c] : count)
        for (int i = 0; i < c; ++i) out.push_back(u);
    return out;
}

// The downgrade: level 1 gone, every other soldier the table's template one level lower.
inline std::vector<Unit> Downgraded(const std::vector<Unit>& units) {
    std::vector<Unit> out;
    for (const Unit& u : units) {
        if (u.level == 1) continue;
        LevelUpdater lu;
        lu.type = u.type;
        lu.level = u.level;
        engine::Prefab lower = LevelUpManager::Instance().GetLevelSoldier(lu, u.level - 1);
        std::string err;
        Scripts::TamskGameKit::Tools::TemplateLevelUpdater t;
        if (lower && t.ReadFrom(lower, err)) out.push_back({t.type, t.level});
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace door_prediction
