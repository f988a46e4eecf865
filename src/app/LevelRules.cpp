// The rules `troopline check` runs over a loaded level: what the game's classes expect of level data.
#include <map>
#include <set>

#include "app/LevelCheck.h"
#include "army/LevelUpManager.h"
#include "army/LevelUpdater.h"
#include "platform/core/GameObject.h"

using namespace engine;
using Scripts::TamskGameKit::Manager::LevelUpManager;
using Scripts::TamskGameKit::Tools::CharacterType;
using Scripts::TamskGameKit::Tools::LevelUpdater;

namespace app {
namespace {

constexpr int kTopSoldierLevel = 3;

bool IsSoldier(const LevelUpdater& u) {
    return u.type == CharacterType::MeleeSoldier || u.type == CharacterType::RangedSoldier;
}

// Units: a soldier's level lies in 1..3, every unit has hit points, and every soldier below the top
// level finds a merge row (strays and the upgrade door merge it), as does what that row yields.
void CheckUnits(GameObject* level, CheckReport& report) {
    const auto& sheet = LevelUpManager::Instance()._sheetData;
    std::map<std::string, const Scripts::TamskGameKit::Data::LevelUpSheetRow*> rows;
    if (sheet)
        for (auto& r : sheet->Table) rows.emplace(r.baseObj.ToString(), &r);
    for (LevelUpdater* u : level->GetComponentsInChildren<LevelUpdater>(true)) {
        if (u->attribute.hp <= 0)
            report.Add(u, "LevelUpdater.attribute.hp", "hit points must be above 0 (got " + std::to_string(u->attribute.hp) + ")");
        if (!IsSoldier(*u)) continue;
        if (u->level < 1 || u->level > kTopSoldierLevel) {
            report.Add(u, "LevelUpdater.level", "a soldier's level is 1 to 3 (got " + std::to_string(u->level) + ")");
            continue;
        }
        std::string key = u->ToString();
        std::set<std::string> seen;
        for (int lv = u->level; lv < kTopSoldierLevel; ++lv) {
            auto it = rows.find(key);
            if (it == rows.end()) {
                report.Add(u, "LevelUpdater",
                           "no merge row in the level-up table for \"" + key + "\"" +
                               (key == u->ToString() ? "" : " (what \"" + u->ToString() + "\" merges into)") +
                               ": two of them could not merge");
                break;
            }
            if (!seen.insert(key).second) break;
            key = it->second->upperObj.ToString();
        }
    }
}

}  // namespace

void CheckLevelRules(GameObject* level, CheckReport& report) {
    if (!level) return;
    CheckUnits(level, report);
}

}  // namespace app
