#include "army/RegisterArmyTypes.h"

#include "army/LevelUpSheetData.h"
#include "army/LevelUpdater.h"

void RegisterArmyTypes(engine::TypeRegistry& r) {
    using namespace Scripts::TamskGameKit;
    using Tools::CharacterType;
    if (!r.FindEnum(typeid(CharacterType)))
        r.Enum<CharacterType>("CharacterType", {{"MeleeSoldier", CharacterType::MeleeSoldier},
                                                {"RangedSoldier", CharacterType::RangedSoldier},
                                                {"MeleeEnemy", CharacterType::MeleeEnemy},
                                                {"RangedEnemy", CharacterType::RangedEnemy},
                                                {"Wall", CharacterType::Wall},
                                                {"Boss", CharacterType::Boss}});
    if (r.Find("LevelUpdater")) return;
    r.Register<Tools::CharacterAttribute>("CharacterAttribute");
    r.Register<Tools::LevelUpdater>("LevelUpdater");
    r.Register<Data::LevelUpSheetRow>("LevelUpSheetRow");
    r.Register<Data::LevelUpSheetData>("LevelUpSheetData");
}
