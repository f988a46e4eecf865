/*
 * Tells the type registry about the army's components, data rows and enums in guarded groups. A
 * group is looked up by one marker name and skipped whole when that name is present, so a repeated
 * call adds nothing. A type added to a group therefore depends on the group's marker, not on its
 * own name.
 */
#include "army/RegisterArmyTypes.h"

#include "army/FightFraming.h"
#include "army/LevelUpSheetData.h"
#include "army/LevelUpdater.h"
#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "army/ParticleManager.h"
#include "army/ScopeController.h"
#include "army/SelecDoor.h"

void RegisterArmyTypes(engine::TypeRegistry& r) {
    using namespace Scripts::TamskGameKit;
    using Tools::CharacterType;
    // The enum is looked up by its C++ type, while the groups below are looked up by a registered
    // name.
    if (!r.FindEnum(typeid(CharacterType)))
        r.Enum<CharacterType>("CharacterType", {{"MeleeSoldier", CharacterType::MeleeSoldier},
                                                {"RangedSoldier", CharacterType::RangedSoldier},
                                                {"MeleeEnemy", CharacterType::MeleeEnemy},
                                                {"RangedEnemy", CharacterType::RangedEnemy},
                                                {"Wall", CharacterType::Wall},
                                                {"Boss", CharacterType::Boss}});
    if (!r.Find("LevelUpdater")) {
        r.Register<Tools::CharacterAttribute>("CharacterAttribute");
        r.Register<Tools::LevelUpdater>("LevelUpdater");
        r.Register<Data::LevelUpSheetRow>("LevelUpSheetRow");
        r.Register<Data::LevelUpSheetData>("LevelUpSheetData");
    }
    if (!r.Find("ModelParent")) {
        r.Register<ModelParent>("ModelParent");
        r.Register<ModelChild>("ModelChild");
        r.Register<ParticleManager>("ParticleManager");
    }
    if (!r.Find("SelecDoor")) r.Register<SelecDoor>("SelecDoor");
    // ScopeType shares this guard and goes in ahead of ScopeController, whose scopeType field uses
    // it.
    if (!r.Find("ScopeController")) {
        r.Enum<ScopeType>("ScopeType", {{"PlayerGroup", ScopeType::PlayerGroup},
                                        {"EnemyGroup", ScopeType::EnemyGroup},
                                        {"Single", ScopeType::Single}});
        r.Register<ScopeController>("ScopeController");
        r.Register<CheckChild>("CheckChild");
        r.Register<FightFraming>("FightFraming");
    }
}
