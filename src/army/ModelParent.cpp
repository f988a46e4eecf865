#include "army/ModelParent.h"

#include <algorithm>

#include "army/LevelUpManager.h"
#include "army/ModelChild.h"
#include "army/ParticleManager.h"
#include "combat/HealthObject.h"
#include "flow/GameManager.h"
#include "platform/core/Debug.h"
#include "platform/physics/Physics.h"
#include "platform/tween/Tween.h"
#include "platform/audio/AudioSystem.h"

using namespace engine;
using Scripts::TamskGameKit::Manager::LevelUpManager;
using Scripts::TamskGameKit::Tools::HealthObject;
using Scripts::TamskGameKit::Tools::IsDeadObject;

namespace {

void SetKinematic(GameObject* go, bool on) {
    if (auto* rb = go->GetComponent<Rigidbody>()) rb->set_isKinematic(on);
}

}  // namespace

void ModelParent::Start() {
    if (LevelHUD* hud = levelHUD.get())
        if (Text* t = hud->levelText.get()) t->text = std::to_string(currentlevel);
    InitEnemyHUDValue();
    // The starting soldiers are framed like every later one; level data lists them once, in childList.
    if (FramingGroup* g = targetGroup.get())
        for (const Ref<GameObject>& r : childList)
            if (GameObject* go = r.get()) g->AddMember(go->transform(), 1.0f, 1.0f);
}

void ModelParent::Update() {
    if (!isEnd && CheckLastChild()) {
        Debug::Log("-----------------------游戏结束-----------------------");
        Invoke("ShowFailPanel", 2.0f);
        isEnd = true;
    }
}

void ModelParent::UpdateLevel() {
    int sum = 0;
    for (const Ref<GameObject>& r : childList) {
        GameObject* go = r.get();
        if (!go || IsDeadObject(go)) continue;
        if (auto* u = go->GetComponent<LevelUpdater>()) sum += u->level;
    }
    if (LevelHUD* hud = levelHUD.get()) {
        if (sum > 0) {
            hud->ShowAgain();
            hud->UpdateLevelText((float)currentlevel, (float)sum);
        } else {
            hud->Fadeout();
        }
    }
    currentlevel = sum;
}

void ModelParent::UpdateTotalLevel(int level) {
    LevelHUD* hud = levelHUD.get();
    if (currentlevel + level <= 0) {
        if (hud) hud->Fadeout();
        return;
    }
    if (hud) {
        hud->ShowAgain();
        hud->UpdateLevelText((float)currentlevel, (float)(currentlevel + level));
    }
    currentlevel += level;
}

void ModelParent::ReportEnemyDead(int level) {
    LevelHUD* hud = enemyHUD.get();
    // Also at or below zero: a unit reported that was never counted would otherwise drive it negative.
    if (currentEnemyHUDValue - level <= 0) {
        currentEnemyHUDValue = 0;
        if (hud) hud->Fadeout();
        return;
    }
    if (hud) hud->UpdateLevelText((float)currentEnemyHUDValue, (float)(currentEnemyHUDValue - level));
    currentEnemyHUDValue -= level;
}

void ModelParent::InitEnemyHUDValue() {
    currentEnemyHUDValue = 0;
    for (const ObjList* list : {&meleeEnemyList, &rangedEnemyList})
        for (const Ref<GameObject>& r : *list)
            if (GameObject* go = r.get())
                if (auto* u = go->GetComponent<LevelUpdater>()) currentEnemyHUDValue += u->level;
}

ModelParent::LevelUpdater* ModelParent::FindSameTypeInChildList(LevelUpdater* target, const std::string& extra) {
    if (!target) return nullptr;
    for (const Ref<GameObject>& r : childList) {
        GameObject* go = r.get();
        // A dead soldier (the last one stays listed) takes no part in a merge.
        if (!go || go->IsBeingDestroyed() || IsDeadObject(go)) continue;
        auto* u = go->GetComponent<LevelUpdater>();
        if (u && u->level == target->level && u->type == target->type && u->extra == extra) return u;
    }
    return nullptr;
}

void ModelParent::MergeModel(LevelUpdater* target) {
    if (!target) return;
    LevelUpdater* partner = FindSameTypeInChildList(target, target->extra);
    if (!partner) return;
    LevelUpManager& levels = LevelUpManager::Instance();
    // A pair without a recipe joins like a pair that may not merge.
    Prefab updater = levels.IsCanMerge(*partner, *target) ? levels.MergeTwoSoldier(*partner, *target) : nullptr;
    if (!updater) {
        if (auto* child = target->GetComponent<ModelChild>())
            if (Animator* a = child->anim.get()) a->SetBool("StartRun", true);
        childList.emplace_back(target->gameObject());
        UpdateLevel();
        return;
    }
    EraseObject(childList, partner->gameObject());
    EraseObject(childList, target->gameObject());
    SetKinematic(partner->gameObject(), true);
    SetKinematic(target->gameObject(), true);
    mergeCoroutine = StartCoroutine(MergeModelIE(target->transform(), partner->transform(), updater));
}

void ModelParent::Readmit(GameObject* soldier) {
    if (!soldier || soldier->IsBeingDestroyed() || IsDeadObject(soldier)) return;
    SetKinematic(soldier, false);
    if (std::none_of(childList.begin(), childList.end(), [soldier](const Ref<GameObject>& r) { return r.get() == soldier; }))
        childList.emplace_back(soldier);
    if (FramingGroup* g = targetGroup.get()) g->AddMember(soldier->transform(), 1.0f, 1.0f);
    UpdateLevel();
}

bool ModelParent::MergePairBroken(const Ref<Transform>& moveTrans, const Ref<Transform>& targetTrans) {
    return !moveTrans || !targetTrans || IsDeadObject(moveTrans->gameObject()) || IsDeadObject(targetTrans->gameObject());
}

GameObject* ModelParent::FinishMerge(Transform* moveTrans, Transform* targetTrans, Prefab updater, Vector3 effectAt) {
    GameObject* fx = nullptr;
    if (ParticleManager* pm = ParticleManager::Instance.get())
        fx = pm->PlayCustomeEffect(effectAt, Vector3(0, 0, -1), pm->mergeEffect, 2.0f);
    const Vector3 place = targetTrans->position() + Vector3(0, 0, -0.2f);
    Destroy(moveTrans->gameObject());
    Destroy(targetTrans->gameObject());
    GameObject* made = Instantiate(updater, place, Quaternion::identity(), transform());
    if (!made) return nullptr;
    if (auto* lu = made->GetComponent<LevelUpdater>()) Audio::Raise("merge", (float)lu->level);
    if (auto* child = made->GetComponent<ModelChild>()) {
        child->isOnQuene = true;
        if (Animator* a = child->anim.get()) a->SetBool("StartRun", true);
    }
    if (fx) fx->transform()->SetParent(made->transform(), true);
    if (FramingGroup* g = targetGroup.get()) {
        g->AddMember(made->transform(), 1.0f, 1.0f);
        g->RemoveMember(targetTrans);
    }
    return made;
}

Routine ModelParent::MergeModelIE(Ref<Transform> moveTrans, Ref<Transform> targetTrans, Prefab updater) {
    // Either soldier gone or dead ends the walk; the survivor goes back into the army.
    auto giveUp = [&] {
        if (moveTrans) Readmit(moveTrans->gameObject());
        if (targetTrans) Readmit(targetTrans->gameObject());
    };
    if (MergePairBroken(moveTrans, targetTrans)) {
        giveUp();
        co_return;
    }
    while (Vector3::Distance(moveTrans->position(), targetTrans->position()) > 0.2f) {
        co_await Wait::Frame();
        if (MergePairBroken(moveTrans, targetTrans)) {
            giveUp();
            co_return;
        }
        const float k = Mathf::Clamp(Time::deltaTime() * mergerSpeed, 0.0f, 1.0f);
        moveTrans->set_position(Vector3::Lerp(moveTrans->position(), targetTrans->position(), k));
    }
    GameObject* made = FinishMerge(moveTrans.get(), targetTrans.get(), updater, transform()->position() + Vector3::up() * 0.5f);
    if (!made) co_return;
    childList.emplace_back(made);
    UpdateLevel();
}

Routine ModelParent::UpdateLevelIE(float interval) {
    while (true) {
        co_await Wait::Seconds(interval);
        UpdateLevel();
    }
}

bool ModelParent::CheckLastChild() { return transform()->childCount() == 0; }

void ModelParent::ShowFailPanel() {
    if (GameManager* gm = GameManager::Instance()) gm->LevelFailed();
}

void ModelParent::ShowWinPanel(float time) { Invoke("ShowWinPanel", time); }

void ModelParent::ShowWinPanel() {
    if (GameManager* gm = GameManager::Instance()) gm->LevelVictory();
}

void ModelParent::GetChildList() {
    childList.clear();
    for (Transform* c : transform()->children()) childList.emplace_back(c->gameObject());
}

void ModelParent::InitChildList() {
    initChildList.clear();
    for (ModelChild* c : world().FindObjectsOfType<ModelChild>()) initChildList.emplace_back(c);
    for (const Ref<ModelChild>& c : initChildList)
        if (ModelChild* m = c.get()) m->Init();
}

void ModelParent::Reflect(Type<ModelParent>& t) {
    t.base<Component>()
        .field("childList", &ModelParent::childList)
        .field("targetGroup", &ModelParent::targetGroup)
        .field("mergerSpeed", &ModelParent::mergerSpeed)
        .field("sceneParent", &ModelParent::sceneParent)
        .field("meleeEnemyList", &ModelParent::meleeEnemyList)
        .field("rangedEnemyList", &ModelParent::rangedEnemyList)
        .field("levelHUD", &ModelParent::levelHUD)
        .field("enemyHUD", &ModelParent::enemyHUD)
        .field("currentlevel", &ModelParent::currentlevel)
        .method("UpdateLevel", &ModelParent::UpdateLevel)
        .method("ShowFailPanel", &ModelParent::ShowFailPanel)
        .method("ShowWinPanel", static_cast<void (ModelParent::*)()>(&ModelParent::ShowWinPanel))
        .method("GetChildList", &ModelParent::GetChildList)
        .method("InitChildList", &ModelParent::InitChildList)
        .method("MatchMeleeChildAndEnemy", &ModelParent::MatchMeleeChildAndEnemy)
        .method("MatchRangedSoldierChildAndEnemy", &ModelParent::MatchRangedSoldierChildAndEnemy)
        .method("MatchChildAndEnemy", &ModelParent::MatchChildAndEnemy)
        .method("AttackWall", &ModelParent::AttackWall)
        .method("AttackBoss", &ModelParent::AttackBoss);
    ReflectBattle(t);
}
