// The behaviour of every opposing unit: melee and ranged enemies, the wall and the boss.
#pragma once

#include <vector>

#include "army/LevelUpdater.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"

namespace Scripts::TamskGameKit::Tools {
// Declared only: Refs and pointers to them are all this header needs.
class HealthObject;
class AttackObject;
}  // namespace Scripts::TamskGameKit::Tools

// Lives in the global namespace, unlike the other combat types, so those are named in full or
// through the alias.
class Enemy : public engine::Component {
public:
    using HealthObject = Scripts::TamskGameKit::Tools::HealthObject;

    // When set, Init looks up no animator or AttackObject and StartAttack does nothing.
    bool isStatic = false;
    engine::Ref<engine::Renderer> wallRdr;
    engine::Ref<engine::Animator> anim;
    engine::Ref<HealthObject> health;
    engine::Ref<Scripts::TamskGameKit::Tools::LevelUpdater> m_levelUpdater;
    engine::Ref<Scripts::TamskGameKit::Tools::AttackObject> attackObject;
    // The layers and radius of the sphere that FindSoliderAttack searches.
    int m_MagneticLayers = 0;
    float m_Radius = 0.0f;
    std::vector<engine::Ref<engine::GameObject>> meleeSoldierList, rangedSoldierList;
    // Killed through Seckill when this unit falls as a wall; other kinds leave them alone.
    std::vector<engine::Ref<HealthObject>> lifeBindList;
    engine::Ref<engine::GameObject> brokenRoot;
    engine::Ref<engine::CanvasGroup> cg;
    // Shared by WallShowHp and BossShowHp; cleared by the first that applies, so a unit's bar is
    // asked for at most once.
    bool isFirstAssaulted = true;

    void Start() override;

    void Init();
    void StartAttack(HealthObject* target, bool isRanged = false);
    void StopAttack();
    engine::GameObject* FindNearestChild();
    engine::GameObject* FindNearestChild(const std::vector<engine::Ref<engine::GameObject>>& list);
    void FindSoliderAttack();
    void WallShowHp();
    // The boss's bar on the game panel, from its first hit on.
    void BossShowHp();
    void Assaulted(HealthObject* target);
    void Dead(HealthObject* healthObject);

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<Enemy>& t);
};
