/*
 * Turns the level-up table into lookups at construction and answers merge questions from them.
 * Build registers each row as a recipe with the shared MergeManager and files the templates by
 * unit string and by kind. MergeTwoSoldier gets a result string from those recipes and maps it
 * back to a template, while GetLevelSoldier indexes the kind's list.
 */
#include "army/LevelUpManager.h"

#include "army/MergeManager.h"
#include "kit/LoggerSTD/MyLogger.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"

namespace Scripts::TamskGameKit::Manager {

using LoggerSTD::MyLogger;

LevelUpManager::LevelUpManager() : LevelUpManager(engine::Resources::Load<Data::LevelUpSheetData>(kSheetPath)) {}

LevelUpManager::LevelUpManager(std::shared_ptr<Data::LevelUpSheetData> sheet) : _sheetData(std::move(sheet)) {
    Build();
}

LevelUpManager& LevelUpManager::Instance() { return engine::World::Current()->Service<LevelUpManager>(); }

void LevelUpManager::Build() {
    _objDict.clear();
    _lvDict.clear();
    if (!_sheetData) {
        // Nothing merges without the table; the resource loader has said why it is missing.
        MyLogger::LogError(std::string("LevelUpManager: no level-up table at ") + kSheetPath);
        // An empty table stands in, so the loop below runs zero times and both lookups stay empty.
        _sheetData = std::make_shared<Data::LevelUpSheetData>();
    }
    MergeManager& recipes = MergeManager::Instance();
    for (const Data::LevelUpSheetRow& row : _sheetData->Table) {
        std::string b = row.baseObj.ToString();
        std::string u = row.upperObj.ToString();
        // emplace keeps the first template filed under a string; later rows naming the same unit
        // don't replace it.
        _objDict.emplace(b, row.baseObj.gameObject());
        _objDict.emplace(u, row.upperObj.gameObject());
        std::vector<std::string> mats{b, b}, result{u};
        recipes.AddStringDataIntoDict(MergeManager::FormattingItemArrToStr(mats, true),
                                      MergeManager::FormattingItemArrToStr(result, true));
        auto& list = _lvDict[row.baseObj.GetTypeString()];
        // The base is added only if the list doesn't reach its level yet. Row 1 to 2 adds both
        // templates; row 2 to 3 finds two entries and adds only the upper one. A kind's rows must
        // therefore come in rising level order, as index plus one is read as the level.
        if ((int)list.size() < row.baseObj.level) list.push_back(row.baseObj.gameObject());
        list.push_back(row.upperObj.gameObject());
    }
    MyLogger::Log("Done _lvDict", "");
}

bool LevelUpManager::IsCanMerge(const Tools::LevelUpdater& obj1, const Tools::LevelUpdater& obj2) const {
    // Level 3 is the top, so such a unit never merges, whatever the table holds.
    if (obj1.level == 3) return false;
    if (obj2.level == 3) return false;
    return obj1.level == obj2.level && obj1.type == obj2.type;
}

engine::Prefab LevelUpManager::MergeTwoSoldier(const Tools::LevelUpdater& obj1, const Tools::LevelUpdater& obj2) const {
    if (!IsCanMerge(obj1, obj2)) return nullptr;
    std::vector<std::string> results = MergeManager::Instance().ExchangeItem({obj1.ToString(), obj2.ToString()});
    if (results.empty()) return nullptr;
    auto it = _objDict.find(results.front());
    return it == _objDict.end() ? nullptr : it->second;
}

engine::Prefab LevelUpManager::GetLevelSoldier(const Tools::LevelUpdater& obj, int level) const {
    auto it = _lvDict.find(obj.GetTypeString());
    if (it == _lvDict.end()) return nullptr;
    if (level < 1 || level > (int)it->second.size()) return nullptr;
    return it->second[level - 1];
}

}  // namespace Scripts::TamskGameKit::Manager
