// Answers from the level-up table: may two units merge, into which template, and a kind's template per level.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "army/LevelUpSheetData.h"
#include "army/LevelUpdater.h"

namespace Scripts::TamskGameKit::Manager {

class LevelUpManager {
public:
    static constexpr const char* kSheetPath = "Data/LevelUpSheet";

    // Loads the table from the resources.
    LevelUpManager();
    // Builds the service from a table already in hand.
    explicit LevelUpManager(std::shared_ptr<Data::LevelUpSheetData> sheet);
    static LevelUpManager& Instance();

    std::shared_ptr<Data::LevelUpSheetData> _sheetData;
    std::map<std::string, engine::Prefab> _objDict;
    std::map<std::string, std::vector<engine::Prefab>> _lvDict;

    bool IsCanMerge(const Tools::LevelUpdater& obj1, const Tools::LevelUpdater& obj2) const;
    // The template two units merge into; none when they may not merge or the table has no recipe
    // for the pair (callers then treat them as not mergeable).
    engine::Prefab MergeTwoSoldier(const Tools::LevelUpdater& obj1, const Tools::LevelUpdater& obj2) const;
    // The template of obj's kind key at `level` (1-based); none outside the kind's list.
    engine::Prefab GetLevelSoldier(const Tools::LevelUpdater& obj, int level) const;

private:
    void Build();
};

}  // namespace Scripts::TamskGameKit::Manager
