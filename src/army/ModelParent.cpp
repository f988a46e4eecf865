/*
 * Keeps the army's soldier list, its level total and its merges in step, and watches for the end
 * of the level. A soldier handed to MergeModel either joins childList or leaves with a listed
 * partner on a walk, whose end lists the soldier made from the two. Changes to the list are
 * followed by UpdateLevel, which recounts the living and moves the display from the old total to
 * the new. Defeat is judged by the children of the army object instead, so soldiers on a merge
 * walk still hold it off. FixedUpdate spreads overlapping soldiers, and CheckData verifies the
 * level data these steps rely on.
 */
#include "army/ModelParent.h"
#include "combat/Enemy.h"
#include <set>
#include "platform/data/DataCheck.h"

#include <algorithm>
#include <cmath>

#include "army/LevelUpManager.h"
#include "army/ModelChild.h"
#include "army/ParticleManager.h"
#include "combat/HealthObject.h"
#include "flow/GameManager.h"
#include "platform/core/Debug.h"
#include "platform/physics/Physics.h"
#include "platform/tween/Tween.h"
#include "platform/audio/AudioSystem.h"
#include "ui/VictoryStars.h"

using namespace engine;
using Scripts::TamskGameKit::Manager::LevelUpManager;
using Scripts::TamskGameKit::Tools::HealthObject;
using Scripts::TamskGameKit::Tools::IsDeadObject;

namespace {

void SetKinematic(GameObject* go, bool on) {
    // An object without a rigid body is left as it is.
    if (auto* rb = go->GetComponent<Rigidbody>()) rb->set_isKinematic(on);
}

}  // namespace

void ModelParent::TallyTheWin(Scripts::TamskGameKit::UI::WinTally& w) {
    // The question goes to whoever subscribed, so an army answers only for a level it stands in,
    // and not for a puzzle.
    if (w.puzzle || !transform()->IsChildOf(w.level)) return;
    w.army = true;
    w.kept = currentlevel;
    // Guards against a peak below what is left: with 12 kept and a recorded peak of 10, 12 is
    // reported.
    w.peak = std::max(peakLevel, currentlevel);
}

void ModelParent::Start() {
    auto& question = world().Service<Scripts::TamskGameKit::UI::WinTallyQuestion>();
    question.OnTallyTheWin.Add<&ModelParent::TallyTheWin>(this);
    if (LevelHUD* hud = levelHUD.get())
        if (Text* t = hud->levelText.get()) t->text = std::to_string(currentlevel);
    InitEnemyHUDValue();
    // Starts the peak from the listed soldiers, so a run whose total never changes still has one.
    peakLevel = std::max(peakLevel, LivingTotal());
    // The starting soldiers are framed like every later one; level data lists them once, in childList.
    if (FramingGroup* g = targetGroup.get())
        for (const Ref<GameObject>& r : childList)
            if (GameObject* go = r.get()) g->AddMember(go->transform(), 1.0f, 1.0f);
}

void ModelParent::Update() {
    // isEnd lets this run once; without it, each frame of the two-second delay would schedule
    // another fail panel.
    if (!isEnd && CheckLastChild()) {
        Debug::Log("-----------------------游戏结束-----------------------");
        Invoke("ShowFailPanel", 2.0f);
        isEnd = true;
    }
}

bool ModelParent::InFormation(const ModelChild& soldier) const {
    // A soldier on a merge walk is kinematic and so fails the test below, which keeps the spacing
    // from pushing it off its path.
    if (!soldier.isOnQuene || soldier.transform()->parent() != transform() || soldier.IsDead()) return false;
    const Rigidbody* r = soldier.rb.get();
    return r && r->isActiveAndEnabled() && !r->isKinematic();
}

void ModelParent::FixedUpdate() {
    // The two lists run in parallel: index i must name the same soldier in both, so they are
    // cleared and filled together. The raw pointers are used only within this step.
    spacing_.clear();
    spacingMoved_.clear();
    Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        Transform* s = t->GetChild(i);
        auto* c = s->gameObject()->GetComponent<ModelChild>();
        if (!c || !InFormation(*c)) continue;
        auto* shape = s->gameObject()->GetComponent<CapsuleCollider>();
        if (!shape || !shape->isActiveAndEnabled()) continue;
        const Vector3 scale = s->lossyScale();
        // The wider horizontal scale decides, and its sign is dropped: radius 0.5 under a scale of
        // x 2 and z -3 gives 1.5.
        spacing_.push_back({s->position(), shape->radius() * std::max(std::fabs(scale.x), std::fabs(scale.z))});
        spacingMoved_.push_back(s);
    }
    // A false result leaves the transforms untouched.
    if (!army_spacing::SpreadApart(spacing_, spacingScratch_)) return;
    for (size_t i = 0; i < spacing_.size(); ++i) {
        Transform* s = spacingMoved_[i];
        const Vector3 p = s->position();
        // Writes back only soldiers whose x or z changed, and keeps their own height.
        if (p.x != spacing_[i].position.x || p.z != spacing_[i].position.z)
            s->set_position({spacing_[i].position.x, p.y, spacing_[i].position.z});
    }
}

int ModelParent::LivingTotal() const {
    int sum = 0;
    for (const Ref<GameObject>& r : childList) {
        GameObject* go = r.get();
        // Empty and dead entries add nothing: living levels 1 and 2 beside a dead 4 give 3.
        if (!go || IsDeadObject(go)) continue;
        if (auto* u = go->GetComponent<LevelUpdater>()) sum += u->level;
    }
    return sum;
}

void ModelParent::UpdateLevel() {
    // Counts afresh instead of adjusting the old total, so calling it again without a change in
    // the list gives the same result.
    const int sum = LivingTotal();
    if (LevelHUD* hud = levelHUD.get()) {
        if (sum > 0) {
            hud->ShowAgain();
            hud->UpdateLevelText((float)currentlevel, (float)sum);
        } else {
            hud->Fadeout();
        }
    }
    // Stored after the display call, which needs the old total as its starting number.
    currentlevel = sum;
    peakLevel = std::max(peakLevel, currentlevel);
}

void ModelParent::UpdateTotalLevel(int level) {
    LevelHUD* hud = levelHUD.get();
    // Takes a change, not a new total: at 5, a level of -2 shows 5 going to 3.
    if (currentlevel + level <= 0) {
        if (hud) hud->Fadeout();
        return;
    }
    if (hud) {
        hud->ShowAgain();
        hud->UpdateLevelText((float)currentlevel, (float)(currentlevel + level));
    }
    currentlevel += level;
    peakLevel = std::max(peakLevel, currentlevel);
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
    // Subtracted last because the display starts from the old value: losing a level 3 enemy at 7
    // shows 7 going to 4.
    currentEnemyHUDValue -= level;
}

void ModelParent::InitEnemyHUDValue() {
    // Starting from zero keeps a second call from counting the enemies twice.
    currentEnemyHUDValue = 0;
    for (const ObjList* list : {&meleeEnemyList, &rangedEnemyList})
        for (const Ref<GameObject>& r : *list)
            if (GameObject* go = r.get())
                if (auto* u = go->GetComponent<LevelUpdater>()) currentEnemyHUDValue += u->level;
}

// Returns the first match in list order, with level, type and extra all equal. The target itself
// is not excluded, so it must not be in childList yet when a partner is sought for it.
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
    // Without a partner nothing changes here: the target is not listed by this call.
    if (!partner) return;
    LevelUpManager& levels = LevelUpManager::Instance();
    // A pair without a recipe joins like a pair that may not merge.
    Prefab updater = levels.IsCanMerge(*partner, *target) ? levels.MergeTwoSoldier(*partner, *target) : nullptr;
    // An empty template means the pair will not merge; the target then becomes an ordinary running
    // member and the total is recounted.
    if (!updater) {
        if (auto* child = target->GetComponent<ModelChild>())
            if (Animator* a = child->anim.get()) a->SetBool("StartRun", true);
        childList.emplace_back(target->gameObject());
        UpdateLevel();
        return;
    }
    // Both leave the list before the walk starts, so neither can be chosen as partner for another
    // merge meanwhile. LivingTotal leaves them out until the walk ends.
    EraseObject(childList, partner->gameObject());
    EraseObject(childList, target->gameObject());
    // Kinematic bodies are not pushed by physics, and InFormation rejects them, so the walk alone
    // moves the pair.
    SetKinematic(partner->gameObject(), true);
    SetKinematic(target->gameObject(), true);
    // The target does the walking and the listed partner is walked to. The field holds the handle
    // of the latest walk only.
    mergeCoroutine = StartCoroutine(MergeModelIE(target->transform(), partner->transform(), updater));
}

void ModelParent::Readmit(GameObject* soldier) {
    // Callers may pass both halves of a broken pair: one that is dead or being destroyed is turned
    // away here.
    if (!soldier || soldier->IsBeingDestroyed() || IsDeadObject(soldier)) return;
    SetKinematic(soldier, false);
    // A second entry for the same soldier would count its level twice in LivingTotal.
    if (std::none_of(childList.begin(), childList.end(), [soldier](const Ref<GameObject>& r) { return r.get() == soldier; }))
        childList.emplace_back(soldier);
    if (FramingGroup* g = targetGroup.get()) g->AddMember(soldier->transform(), 1.0f, 1.0f);
    UpdateLevel();
}

bool ModelParent::MergePairBroken(const Ref<Transform>& moveTrans, const Ref<Transform>& targetTrans) {
    // The references are tested first, because the death checks go through them.
    return !moveTrans || !targetTrans || IsDeadObject(moveTrans->gameObject()) || IsDeadObject(targetTrans->gameObject());
}

GameObject* ModelParent::FinishMerge(Transform* moveTrans, Transform* targetTrans, Prefab updater, Vector3 effectAt) {
    GameObject* fx = nullptr;
    if (ParticleManager* pm = ParticleManager::Instance.get())
        fx = pm->PlayCustomeEffect(effectAt, Vector3(0, 0, -1), pm->mergeEffect, 2.0f);
    // Read before the pair is destroyed, and set 0.2 back along z from the target.
    const Vector3 place = targetTrans->position() + Vector3(0, 0, -0.2f);
    Destroy(moveTrans->gameObject());
    Destroy(targetTrans->gameObject());
    GameObject* made = Instantiate(updater, place, Quaternion::identity(), transform());
    // The pair is already given up at this point, so the caller has nothing to readmit.
    if (!made) return nullptr;
    if (auto* lu = made->GetComponent<LevelUpdater>()) Audio::Raise("merge", (float)lu->level);
    if (auto* child = made->GetComponent<ModelChild>()) {
        // Marks it as a member at once; otherwise a touch could recruit it again, and InFormation
        // would not space it.
        child->isOnQuene = true;
        if (Animator* a = child->anim.get()) a->SetBool("StartRun", true);
    }
    // Attached to the new soldier so that the effect travels with it.
    if (fx) fx->transform()->SetParent(made->transform(), true);
    if (FramingGroup* g = targetGroup.get()) {
        // Added before the old target is removed, so the group is not left empty in between.
        g->AddMember(made->transform(), 1.0f, 1.0f);
        g->RemoveMember(targetTrans);
    }
    return made;
}

// Holds references instead of raw pointers because either soldier can vanish while the routine
// waits for a frame.
Routine ModelParent::MergeModelIE(Ref<Transform> moveTrans, Ref<Transform> targetTrans, Prefab updater) {
    // Either soldier gone or dead ends the walk; the survivor goes back into the army.
    auto giveUp = [&] {
        if (moveTrans) Readmit(moveTrans->gameObject());
        if (targetTrans) Readmit(targetTrans->gameObject());
    };
    // Needed before the loop too, since its condition already reads both positions.
    if (MergePairBroken(moveTrans, targetTrans)) {
        giveUp();
        co_return;
    }
    while (Vector3::Distance(moveTrans->position(), targetTrans->position()) > 0.2f) {
        co_await Wait::Frame();
        // Checked again after each wait, before either transform is used.
        if (MergePairBroken(moveTrans, targetTrans)) {
            giveUp();
            co_return;
        }
        // Covers a share of the remaining gap each frame, so the walk slows as it closes. At speed
        // 5 and 0.02 seconds k is 0.1, and a gap of 1 to a standing target falls to 0.9, then
        // 0.81, passing under 0.2 after 16 frames. The clamp stops overshooting: speed 100 would
        // give 2.
        const float k = Mathf::Clamp(Time::deltaTime() * mergerSpeed, 0.0f, 1.0f);
        moveTrans->set_position(Vector3::Lerp(moveTrans->position(), targetTrans->position(), k));
    }
    // The effect appears half a unit above the army object, not where the pair met.
    GameObject* made = FinishMerge(moveTrans.get(), targetTrans.get(), updater, transform()->position() + Vector3::up() * 0.5f);
    if (!made) co_return;
    // FinishMerge leaves the new soldier unlisted, so it must be added before the recount.
    childList.emplace_back(made);
    UpdateLevel();
}

Routine ModelParent::UpdateLevelIE(float interval) {
    // Has no end of its own: it recounts after each interval until the routine is stopped from
    // outside.
    while (true) {
        co_await Wait::Seconds(interval);
        UpdateLevel();
    }
}

bool ModelParent::CheckLastChild() { return transform()->childCount() == 0; }

void ModelParent::ShowFailPanel() {
    if (GameManager* gm = GameManager::Instance()) gm->LevelFailed();
}

// Invoke looks the method up by name; Reflect registers the overload without arguments under it,
// so the delayed call does not come back here.
void ModelParent::ShowWinPanel(float time) { Invoke("ShowWinPanel", time); }

void ModelParent::ShowWinPanel() {
    if (GameManager* gm = GameManager::Instance()) gm->LevelVictory();
}

void ModelParent::GetChildList() {
    // Rebuilt from the direct children without a filter, in their order under the army object.
    childList.clear();
    for (Transform* c : transform()->children()) childList.emplace_back(c->gameObject());
}

void ModelParent::InitChildList() {
    initChildList.clear();
    // Searches the whole world, so strays are included. The list is complete before the first Init
    // runs.
    for (ModelChild* c : world().FindObjectsOfType<ModelChild>()) initChildList.emplace_back(c);
    for (const Ref<ModelChild>& c : initChildList)
        if (ModelChild* m = c.get()) m->Init();
}

void ModelParent::Reflect(Type<ModelParent>& t) {
    // Invoke depends on the method names below, so renaming ShowFailPanel or ShowWinPanel here
    // must be matched in those calls.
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
    t.check(&ModelParent::CheckData);
}
namespace {
// The kind of the unit an entry names, for the enemy lists' rules.
std::string ListEntryProblem(const GameObject* g, Scripts::TamskGameKit::Tools::CharacterType kind, const GameObject* root) {
    if (!g) return "an empty entry: each entry is an enemy of the fight";
    if (!g->GetComponent<Enemy>()) return ObjectPath(g, root) + " is not an enemy (it has no Enemy)";
    auto* u = g->GetComponent<Scripts::TamskGameKit::Tools::LevelUpdater>();
    // An enemy without a LevelUpdater passes, as there is no kind to compare.
    if (u && u->type != kind)
        return ObjectPath(g, root) + " is a " + Scripts::TamskGameKit::Tools::CharacterTypeName(u->type) + ", not a " +
               Scripts::TamskGameKit::Tools::CharacterTypeName(kind);
    // An empty string means the entry is fine.
    return "";
}
}  // namespace

// Stops at the first problem, so later checks can rely on the earlier ones.
void ModelParent::CheckData(DataReport& r) const {
    const GameObject* root = r.root();
    Transform* home = transform();
    std::set<const GameObject*> listed;
    if (childList.empty()) return r.Field("childList", "the army has no starting soldier: the level fails at once");
    for (size_t i = 0; i < childList.size(); ++i) {
        const std::string field = "childList[" + std::to_string(i) + "]";
        GameObject* s = childList[i].get();
        if (!s) return r.Field(field, "an empty entry: every entry is a starting soldier");
        // The insert fails for a soldier already seen. The set is used again below to find
        // children the list misses.
        if (!listed.insert(s).second) return r.Field(field, "lists " + ObjectPath(s, root) + " a second time");
        auto* child = s->GetComponent<ModelChild>();
        if (!child) return r.Field(field, ObjectPath(s, root) + " is not a soldier (it has no ModelChild)");
        if (!child->isOnQuene)
            return r.Add(s, "ModelChild.isOnQuene", "a starting soldier of the army must have isOnQuene true, or the first touch recruits it again");
        if (s->transform()->parent() != home)
            return r.Field(field, ObjectPath(s, root) + " does not stand under the army object, so it does not run with it");
    }
    // The failure check counts the army object's children: each one must be a listed soldier.
    for (Transform* t : home->children()) {
        GameObject* c = t->gameObject();
        if (listed.count(c)) continue;
        if (c->GetComponent<ModelChild>()) return r.Add(c, "ModelParent.childList", "a soldier under the army object that childList does not list");
        return r.Add(c, "", "only soldiers stand under the army object: the level's failure check counts every child");
    }
    if (!AboveZeroUpTo(mergerSpeed, kMaxMergerSpeed))
        return r.Field("mergerSpeed", AboveZeroUpToMessage(mergerSpeed, kMaxMergerSpeed, "ModelParent::kMaxMergerSpeed",
                                                           "how fast two soldiers walk into each other to merge, in metres a second"));
    if (!targetGroup) return r.Field("targetGroup", "not set: the camera framing group of the army");
    if (!sceneParent) return r.Field("sceneParent", "not set: where dying soldiers leave the army to");
    if (!levelHUD) return r.Field("levelHUD", "not set: the display of the army's total");
    // A level without enemies may leave this display out.
    if (!enemyHUD && !(meleeEnemyList.empty() && rangedEnemyList.empty()))
        return r.Field("enemyHUD", "not set, but the level has enemies whose total it shows");
    for (size_t i = 0; i < meleeEnemyList.size(); ++i)
        if (std::string p = ListEntryProblem(meleeEnemyList[i].get(), CharacterType::MeleeEnemy, root); !p.empty())
            return r.Field("meleeEnemyList[" + std::to_string(i) + "]", p);
    for (size_t i = 0; i < rangedEnemyList.size(); ++i)
        if (std::string p = ListEntryProblem(rangedEnemyList[i].get(), CharacterType::RangedEnemy, root); !p.empty())
            return r.Field("rangedEnemyList[" + std::to_string(i) + "]", p);
    // The wall is optional, and one without a LevelUpdater is accepted.
    if (Enemy* w = wall.get())
        if (auto* u = w->GetComponent<LevelUpdater>(); u && u->type != CharacterType::Wall)
            return r.Field("wall", ObjectPath(w->gameObject(), root) + " is not of the kind Wall: the wall the army breaks at its Wall point");
    if (Enemy* b = boss.get()) {
        auto* u = b->GetComponent<LevelUpdater>();
        // Stricter than the wall check: a boss must have a LevelUpdater.
        if (!(u && u->type == CharacterType::MeleeEnemy && u->extra == "Boss"))
            return r.Field("boss", ObjectPath(b->gameObject(), root) + " is not a boss: a MeleeEnemy whose extra is \"Boss\"");
    }
}

