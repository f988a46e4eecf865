// Flat rings on the ground under a group of units (the scope): under the army, under an enemy
// group, or glued to one unit. They sit at the group's centre and grow with its number of units.
#pragma once

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/framing/FramingGroup.h"
#include "platform/tween/Tween.h"
#include "ui/LevelHUD.h"

enum class ScopeType { PlayerGroup = 0, EnemyGroup = 1, Single = 2 };

class ScopeController : public engine::Component {
public:
    engine::Ref<engine::FramingGroup> targetGroup;
    engine::Ref<engine::Transform> enemyParentTranform;
    engine::Ref<engine::Transform> targetTransform;
    ScopeType scopeType = ScopeType::PlayerGroup;
    engine::Ref<LevelHUD> level_hud;
    std::vector<engine::Ref<engine::Transform>> childList;
    int lastCount = -1;

    void Update() override;

    void SetScopeScaleAndPosByChildCount(int childCount, engine::Vector3 pos);
    void SetScopeScale(int childCount);
    void ChangeScopeScale(float scale);
    engine::Vector3 GetEnemyGroupCenterPoint();
    static engine::Vector3 Calculate_CenterPoint(const std::vector<engine::Ref<engine::Transform>>& points);

    // Whether the ring's last fade has begun (it is destroyed soon after).
    bool fading() const { return fadeStarted_; }

    static void Reflect(engine::Type<ScopeController>& t);

private:
    // Fades the ring out once and destroys it; later frames leave the running fade alone.
    void FadeAway();
    bool fadeStarted_ = false;
};

// On a group object: fades the group's ring once the group holds a single child.
class CheckChild : public engine::Component {
public:
    engine::Ref<engine::GameObject> scope;
    std::vector<engine::Ref<engine::Transform>> childList;

    void Update() override;

    engine::Vector3 GetCenterPoint();
    static engine::Vector3 Calculate_CenterPoint(const std::vector<engine::Ref<engine::Transform>>& points);

    static void Reflect(engine::Type<CheckChild>& t);

private:
    bool fadeStarted_ = false;
};

// Fades the main colour alpha of every material of the ring's renderer to 0; the tween ends with
// the ring's object.
engine::Tween FadeRingMaterial(engine::GameObject* ring, float duration);
