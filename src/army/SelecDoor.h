// A pair of doors across the path: the first soldier through picks the side. Left of the pair's
// centre upgrades the army (equal copies of the lower soldiers, which merge in); anywhere else
// downgrades it (level-1 soldiers die, the others become the template one level lower).
#pragma once

#include <vector>

#include "army/LevelUpdater.h"
#include "platform/core/GameObject.h"
#include "platform/data/Template.h"

class SelecDoor : public engine::Component {
public:
    using CharacterType = Scripts::TamskGameKit::Tools::CharacterType;
    using ObjList = std::vector<engine::Ref<engine::GameObject>>;

    ObjList level1, level2, level3;
    std::vector<engine::Prefab> LevelMeleeSoldierList, LevelRangedSoldierList, LevelDinosaurList;
    engine::Ref<engine::Transform> leftDoor, rightDoor;
    engine::Vector3 scale{1.1f, 1.3f, 1.1f};
    bool isFirst = true;

    void OnTriggerEnter(engine::Collider* other) override;

    void Upgrade(ObjList& list);
    void Downgrade(ObjList& list);
    void PlayDoorAnimation(engine::Transform* door);
    void GetLevelList(const ObjList& list);
    engine::Prefab GenerateModel(CharacterType type, int level);
    engine::GameObject* InstantiateUpadetModel(engine::GameObject* model);

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<SelecDoor>& t);
};
