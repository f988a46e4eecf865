// The level-up table: which two equal units merge into which unit, per kind and variant.
#pragma once

#include <vector>

#include "army/LevelUpdater.h"
#include "platform/data/Asset.h"

namespace Scripts::TamskGameKit::Data {

struct LevelUpSheetRow {
    Tools::TemplateLevelUpdater baseObj;
    Tools::TemplateLevelUpdater upperObj;

    // 1 when this row's base level is higher, else -1 (never 0).
    int CompareTo(const LevelUpSheetRow& other) const { return baseObj.level > other.baseObj.level ? 1 : -1; }

    static void Reflect(engine::Type<LevelUpSheetRow>& t) {
        t.field("baseObj", &LevelUpSheetRow::baseObj).field("upperObj", &LevelUpSheetRow::upperObj);
    }
};

class LevelUpSheetData : public engine::Asset {
public:
    std::vector<LevelUpSheetRow> Table;

    static void Reflect(engine::Type<LevelUpSheetData>& t) {
        t.base<engine::Asset>().field("Table", &LevelUpSheetData::Table);
    }
};

}  // namespace Scripts::TamskGameKit::Data
