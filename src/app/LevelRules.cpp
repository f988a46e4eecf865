// The rules `troopline check` runs over a loaded level: what the game's classes expect of level data.
#include <cstdio>
#include <map>
#include <set>

#include "app/LevelCheck.h"
#include "army/LevelUpManager.h"
#include "army/LevelUpdater.h"
#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "army/ParticleManager.h"
#include "combat/RegularMovingBody.h"
#include "combat/ShotTower.h"
#include "combat/Trap.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Physics.h"

using namespace engine;
using Scripts::TamskGameKit::Manager::LevelUpManager;
using Scripts::TamskGameKit::Tools::CharacterType;
using Scripts::TamskGameKit::Tools::LevelUpdater;
using Scripts::TamskGameKit::Tools::RegularMovingBody;
using Scripts::TamskGameKit::Tools::ShotTower;
using Scripts::TamskGameKit::Tools::Trap;

namespace app {
namespace {

// CheckUnits uses this both as the upper bound of a soldier's level and as the point where the
// merge chain ends.
constexpr int kTopSoldierLevel = 3;

bool IsSoldier(const LevelUpdater& u) {
    return u.type == CharacterType::MeleeSoldier || u.type == CharacterType::RangedSoldier;
}

// Units: a soldier's level lies in 1..3, every unit has hit points, and every soldier below the top
// level finds a merge row (strays and the upgrade door merge it), as does what that row yields.
void CheckUnits(GameObject* level, CheckReport& report) {
    // Needs a LevelUpManager to exist already. If it has no sheet, the map stays empty and every
    // soldier of level 1 or 2 is reported.
    const auto& sheet = LevelUpManager::Instance()._sheetData;
    std::map<std::string, const Scripts::TamskGameKit::Data::LevelUpSheetRow*> rows;
    // Maps each base object's text to its row. When two rows share a base, emplace keeps the
    // first. The stored pointers hold only while the table is left unchanged.
    if (sheet)
        for (auto& r : sheet->Table) rows.emplace(r.baseObj.ToString(), &r);
    for (LevelUpdater* u : level->GetComponentsInChildren<LevelUpdater>(true)) {
        if (u->attribute.hp <= 0)
            report.Add(u, "LevelUpdater.attribute.hp", "hit points must be above 0 (got " + std::to_string(u->attribute.hp) + ")");
        // Other units need hit points only; the level range and the merge chain concern soldiers
        // alone.
        if (!IsSoldier(*u)) continue;
        if (u->level < 1 || u->level > kTopSoldierLevel) {
            report.Add(u, "LevelUpdater.level", "a soldier's level is 1 to 3 (got " + std::to_string(u->level) + ")");
            // An out-of-range level gives the chain walk no sensible length, so it is skipped.
            continue;
        }
        std::string key = u->ToString();
        std::set<std::string> seen;
        // Follows the merges up to the top level. A level 1 soldier needs its own row and then a
        // row for what that one yields; level 2 needs one row, and level 3 none.
        for (int lv = u->level; lv < kTopSoldierLevel; ++lv) {
            auto it = rows.find(key);
            if (it == rows.end()) {
                report.Add(u, "LevelUpdater",
                           "no merge row in the level-up table for \"" + key + "\"" +
                               (key == u->ToString() ? "" : " (what \"" + u->ToString() + "\" merges into)") +
                               ": two of them could not merge");
                // Without a row there is no next key to follow, so a unit gets at most one such
                // report.
                break;
            }
            // Stops when the table leads back to a unit already visited, such as a row that yields
            // its own base.
            if (!seen.insert(key).second) break;
            key = it->second->upperObj.ToString();
        }
    }
}

// Formats with %g to keep messages short: 0.5 prints as "0.5", where std::to_string would give
// "0.500000".
std::string Num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// A value the game divides by or waits on: 0 or less stalls or breaks it.
void Positive(CheckReport& report, const Component* at, const std::string& field, float v) {
    // Written as a negation so that NaN is reported too; "v <= 0" would be false for it.
    if (!(v > 0)) report.Add(at, field, "must be above 0 (got " + Num(v) + ")");
}

// Looks at the object's own components, not its children, and needs one collider whose trigger
// flag equals the one asked for.
bool HasCollider(const GameObject* go, bool trigger) {
    for (auto& c : go->components())
        if (auto* col = dynamic_cast<const Collider*>(c.get()); col && col->isTrigger() == trigger) return true;
    return false;
}

// The army: one per level; its starting soldiers are exactly the soldiers under its object, each in
// `childList` once and marked as belonging to it; what the army refers to is set.
void CheckArmy(GameObject* level, CheckReport& report) {
    std::vector<ModelParent*> armies = level->GetComponentsInChildren<ModelParent>(true);
    // Starts at 1, so each army after the first is reported; the checks below look at the first
    // one only.
    for (size_t i = 1; i < armies.size(); ++i)
        report.Add(armies[i], "ModelParent", "a second army in the level: the game talks to one only");
    // A level without an army is accepted, and the remaining army rules, the effect spawner
    // included, do not apply to it.
    if (armies.empty()) return;
    ModelParent* army = armies[0];
    Transform* home = army->transform();
    // Filled while walking childList, then used below to recognise children that the list leaves
    // out.
    std::set<const GameObject*> listed;
    if (army->childList.empty()) report.Add(army, "ModelParent.childList", "the army has no starting soldier: the level fails at once");
    for (size_t i = 0; i < army->childList.size(); ++i) {
        // The index goes into the field name, so the report points at the exact entry.
        const std::string field = "ModelParent.childList[" + std::to_string(i) + "]";
        GameObject* s = army->childList[i].get();
        if (!s) {
            report.Add(army, field, "an empty entry: every entry is a starting soldier");
            continue;
        }
        // A repeated entry is reported but still goes through the checks below, so its other
        // findings can appear twice as well.
        if (!listed.insert(s).second) report.Add(army, field, "lists " + ObjectPath(s) + " a second time");
        auto* child = s->GetComponent<ModelChild>();
        if (!child) report.Add(army, field, ObjectPath(s) + " is not a soldier (it has no ModelChild)");
        else if (!child->isOnQuene)
            report.Add(s, "ModelChild.isOnQuene", "a starting soldier of the army must have isOnQuene true, or the first touch recruits it again");
        // The parent must be the army object itself; a soldier nested one level deeper is
        // reported.
        if (s->transform()->parent() != home)
            report.Add(army, field, ObjectPath(s) + " does not stand under the army object, so it does not run with it");
    }
    // The failure check counts the army object's children: each one must be a listed soldier.
    for (Transform* t : home->children()) {
        // The reverse of the loop above: that one starts from the list and checks the hierarchy,
        // this one starts from the hierarchy and checks the list.
        GameObject* c = t->gameObject();
        if (listed.count(c)) continue;
        if (c->GetComponent<ModelChild>())
            report.Add(c, "ModelParent.childList", "a soldier under the army object that childList does not list");
        else
            report.Add(c, "", "only soldiers stand under the army object: the level's failure check counts every child");
    }
    Positive(report, army, "ModelParent.mergerSpeed", army->mergerSpeed);
    if (!army->targetGroup) report.Add(army, "ModelParent.targetGroup", "not set: the camera framing group of the army");
    if (!army->sceneParent) report.Add(army, "ModelParent.sceneParent", "not set: where dying soldiers leave the army to");
    if (!army->levelHUD) report.Add(army, "ModelParent.levelHUD", "not set: the display of the army's total");
    // The enemy display is required only if at least one of the two enemy lists has entries.
    if (!army->enemyHUD && !(army->meleeEnemyList.empty() && army->rangedEnemyList.empty()))
        report.Add(army, "ModelParent.enemyHUD", "not set, but the level has enemies whose total it shows");
    auto effects = level->GetComponentsInChildren<ParticleManager>(true);
    if (effects.empty()) report.Add(level, "ParticleManager", "the level has an army but no effect spawner for merges and deaths");
    // Every spawner is checked, not just the first, so each one lacking its effect gets its own
    // finding.
    for (ParticleManager* p : effects)
        if (!p->mergeEffect) report.Add(p, "ParticleManager.mergeEffect", "not set: the effect of merges and deaths");
}

// Every soldier, in the army or a stray: what contacts and animations need.
void CheckSoldiers(GameObject* level, CheckReport& report) {
    // May be null in a level without an army; the soldier checks still run, and only the stray
    // test at the end is left out.
    ModelParent* army = level->GetComponentInChildren<ModelParent>(true);
    for (ModelChild* s : level->GetComponentsInChildren<ModelChild>(true)) {
        GameObject* go = s->gameObject();
        if (go->tag() != "Player") report.Add(go, "tag", "a soldier carries the tag \"Player\" (got \"" + go->tag() + "\")");
        if (!go->GetComponent<Rigidbody>()) report.Add(go, "Rigidbody", "a soldier needs a rigid body for its contacts");
        // A trigger collider alone does not satisfy this, since HasCollider compares the flag
        // exactly.
        if (!HasCollider(go, false)) report.Add(go, "Collider", "a soldier needs a solid (not trigger) collider for its contacts");
        // The animator may sit on a child object, unlike the rigid body, collider and
        // LevelUpdater, which must be on the soldier itself.
        Animator* anim = go->GetComponentInChildren<Animator>(true);
        // The parameter can be asked for only once an animator with a controller is known to
        // exist, hence the else branch.
        if (!anim || !anim->controller) report.Add(go, "Animator", "a soldier needs an animator with a controller (its run, attack and death)");
        else if (!anim->HasParameter("StartRun"))
            report.Add(anim, "Animator.controller", "the soldier's controller has no boolean parameter \"StartRun\"");
        if (!go->GetComponent<LevelUpdater>()) report.Add(go, "LevelUpdater", "a soldier needs a LevelUpdater (its kind and level)");
        bool listed = false;
        if (army)
            for (auto& c : army->childList) listed = listed || c.get() == go;
        // Concerns unlisted soldiers at any depth below the army. A listed one with the flag off
        // is reported by CheckArmy instead, so the two messages do not overlap.
        if (army && !listed && !s->isOnQuene && go->transform()->IsChildOf(army->transform()))
            report.Add(go, "ModelChild.isOnQuene", "a stray (isOnQuene false) stands inside the army");
    }
}

// Road hazards: what they wait on or divide by, and the volumes their contacts need.
void CheckHazards(GameObject* level, CheckReport& report) {
    for (Trap* t : level->GetComponentsInChildren<Trap>(true)) {
        // Damage matters only in Value mode; in other modes a 0 is left alone.
        if (t->damageMode == Trap::DamageMode::Value && t->damage <= 0)
            report.Add(t, "Trap.damage", "a trap that takes hit points needs damage above 0 (got " + std::to_string(t->damage) + ")");
        // Likewise, the count is checked only when the trap's aftType is Value.
        if (t->aftType == Trap::AfterTrigger::Value && t->triggerCount < 1)
            report.Add(t, "Trap.triggerCount", "must be 1 or more (got " + std::to_string(t->triggerCount) + ")");
        // The mode decides which collider is wanted: Trigger needs a trigger collider, anything
        // else a solid one. A collider of the wrong kind counts as missing.
        const bool trigger = t->mode == Trap::Mode::Trigger;
        if (!HasCollider(t->gameObject(), trigger))
            report.Add(t, "Collider", std::string("a trap in ") + (trigger ? "Trigger" : "Collision") + " mode needs a " +
                                          (trigger ? "trigger" : "solid") + " collider on its object");
    }
    for (ShotTower* t : level->GetComponentsInChildren<ShotTower>(true)) {
        // The interval is a time between shots, so 0, a negative value or NaN is reported.
        Positive(report, t, "ShotTower.interval", t->interval);
        if (!t->createPos) report.Add(t, "ShotTower.createPos", "not set: where the bullets start");
        if (!t->shotRoot) report.Add(t, "ShotTower.shotRoot", "not set: the gun that turns to its target");
        if (!HasCollider(t->gameObject(), true)) report.Add(t, "Collider", "a tower needs a trigger collider: the volume it watches");
    }
    using Kind = RegularMovingBody::RegularMovingType;
    // Only the fields that the body's type uses are checked: a Rotate body with a bulletSpeed of 0
    // passes, while a Bullet needs both its speed and its distance above 0.
    for (RegularMovingBody* b : level->GetComponentsInChildren<RegularMovingBody>(true)) {
        if (b->type == Kind::Pendulum) Positive(report, b, "RegularMovingBody.eulerDuration", b->eulerDuration);
        if (b->type == Kind::Rotate) Positive(report, b, "RegularMovingBody.rotateDuration", b->rotateDuration);
        if (b->type == Kind::Bullet) {
            Positive(report, b, "RegularMovingBody.bulletSpeed", b->bulletSpeed);
            Positive(report, b, "RegularMovingBody.maxDistance", b->maxDistance);
        }
    }
}

}  // namespace

// A null level adds no findings. The four checks share nothing but the report, so their order
// affects only the order of the findings.
void CheckLevelRules(GameObject* level, CheckReport& report) {
    if (!level) return;
    CheckUnits(level, report);
    CheckArmy(level, report);
    CheckSoldiers(level, report);
    CheckHazards(level, report);
}

}  // namespace app
