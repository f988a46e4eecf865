// The army: its ordered soldiers, the merge partner search and follow-up merge, the level totals,
// the level's end; and the battle operations that pair soldiers with enemies.
#pragma once

#include <string>
#include <vector>

#include "army/FormationSpacing.h"
#include "army/LevelUpdater.h"
#include "platform/core/Routine.h"
#include "platform/data/Template.h"
#include "platform/framing/FramingGroup.h"
#include "ui/LevelHUD.h"
#include "ui/SingletonMono.h"

namespace Scripts::TamskGameKit::UI {
struct WinTally;
}

class Enemy;
class ModelChild;
namespace Scripts::TamskGameKit::Tools {
class HealthObject;
}

class ModelParent : public SingletonMono<ModelParent> {
public:
    using CharacterType = Scripts::TamskGameKit::Tools::CharacterType;
    using LevelUpdater = Scripts::TamskGameKit::Tools::LevelUpdater;
    using ObjList = std::vector<engine::Ref<engine::GameObject>>;

    ObjList childList;
    engine::Ref<engine::FramingGroup> targetGroup;
    float mergerSpeed = 5.0f;
    engine::Ref<engine::Transform> sceneParent;
    ObjList meleeSoldierList, rangedSoldierList;
    ObjList meleeEnemyList, rangedEnemyList;
    engine::Ref<Enemy> wall, boss;
    engine::Coroutine mergeCoroutine;
    std::vector<engine::Ref<ModelChild>> initChildList;
    engine::Ref<LevelHUD> levelHUD;
    engine::Ref<LevelHUD> enemyHUD;
    int currentlevel = 1;
    // The biggest total the army has shown this run: the victory's stars weigh what is left against it.
    int peakLevel = 0;
    bool isEnd = false;
    int currentEnemyHUDValue = 0;

    void Start() override;
    void Update() override;
    // At a victory of its level: the army's total now and the biggest it reached.
    void TallyTheWin(Scripts::TamskGameKit::UI::WinTally& w);
    // Spreads the soldiers it keeps apart in code (InFormation) where they overlap.
    void FixedUpdate() override;
    // Whether the army keeps `soldier` apart in code: a living, dynamic member standing under the
    // army object. Its body is then in the army's crowd and passes through the others'.
    bool InFormation(const ModelChild& soldier) const;
    int crowdId() const { return gameObject()->GetInstanceID(); }

    // ---- bookkeeping ----
    void UpdateLevel();
    // The sum of the levels of the living soldiers of childList.
    int LivingTotal() const;
    void UpdateTotalLevel(int level);
    void ReportEnemyDead(int level);
    void InitEnemyHUDValue();
    LevelUpdater* FindSameTypeInChildList(LevelUpdater* target, const std::string& extra);
    void MergeModel(LevelUpdater* target);
    engine::Routine MergeModelIE(engine::Ref<engine::Transform> moveTrans, engine::Ref<engine::Transform> targetTrans,
                                 engine::Prefab updater);
    // Either soldier of a merge walk gone or dead: the walk cannot finish.
    static bool MergePairBroken(const engine::Ref<engine::Transform>& moveTrans, const engine::Ref<engine::Transform>& targetTrans);
    // The end of a merge walk: the pair gives way to a running soldier made from `updater` at the
    // target's place, framed in its stead (null when it could not be made). Not yet listed.
    engine::GameObject* FinishMerge(engine::Transform* moveTrans, engine::Transform* targetTrans, engine::Prefab updater,
                                    engine::Vector3 effectAt);
    engine::Routine UpdateLevelIE(float interval);
    bool CheckLastChild();
    void ShowFailPanel();
    void ShowWinPanel(float time);
    void ShowWinPanel();
    void GetChildList();
    void InitChildList();

    // ---- battle ----
    void MatchMeleeChildAndEnemy();
    void MatchRangedSoldierChildAndEnemy();
    void MatchChildAndEnemy();
    void AttackWall();
    void AttackBoss();
    engine::Routine MoveToTargertAttack(engine::Ref<engine::Transform> move, engine::Ref<engine::Transform> target,
                                        bool isEnemyAttack = false, bool isNeedTargetAttack = true, float moveSpeed = 1.5f);
    void FindNearestEnemyShoot(engine::GameObject* attacker);
    void FindNearestChildShoot(engine::GameObject* attacker, bool isForwardTarget = true);
    bool CheckLastEnemy();
    void GetSameTypeList(CharacterType targetType, ObjList& sameTypeList);
    void GetMeleeSoldierList();
    void GetRangedSoldierList();
    void GetMeleeEnemyList();
    void GetRangedEnemyList();
    // Soldiers that joined the army after the fight began (a merge finishing, a late recruit) take part.
    void JoinLateSoldiers();

    // Puts a soldier back into the army as an ordinary member (not kinematic, listed, framed),
    // used when a merge walk ends without its partner.
    void Readmit(engine::GameObject* soldier);

    // The fastest two soldiers walk into each other to merge, in metres a second.
    static constexpr float kMaxMergerSpeed = 100.0f;

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<ModelParent>& t);
    // Reflection of the battle's level data (wall, boss...).
    static void ReflectBattle(engine::Type<ModelParent>& t);

private:
    std::vector<army_spacing::Member> spacing_;
    std::vector<engine::Transform*> spacingMoved_;
    army_spacing::Scratch spacingScratch_;
};

// Takes `go` out of an army or enemy list. Compared through get(): clang finds Ref == T* ambiguous
// under C++20's rewritten comparisons.
inline void EraseObject(ModelParent::ObjList& list, engine::GameObject* go) {
    std::erase_if(list, [go](const engine::Ref<engine::GameObject>& r) { return r.get() == go; });
}
