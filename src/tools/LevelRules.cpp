// The rules `troopline check` runs over a loaded level: what the game's classes expect of level data.
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "tools/LevelCheck.h"
#include "army/LevelUpManager.h"
#include "army/LevelUpdater.h"
#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "army/ParticleManager.h"
#include "army/SelecDoor.h"
#include "combat/AttackObject.h"
#include "flow/Scene.h"
#include "combat/BlockHPBar.h"
#include "combat/BulletPool.h"
#include "combat/Enemy.h"
#include "combat/HealthObject.h"
#include "combat/RegularMovingBody.h"
#include "combat/ShotTower.h"
#include "combat/Trap.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Physics.h"
#include "path/PlayerMoveControl.h"
#include "path/PlayerWayLineMove.h"
#include "path/WayPoint.h"
#include "platform/core/Event.h"
#include "platform/render/RenderTypes.h"
#include "platform/tween/TweenPath.h"
#include "puzzle/BlockManager.h"
#include "puzzle/BlockRoller.h"
#include "puzzle/PuzzleLevelStart.h"
#include "puzzle/PuzzleSolver.h"
#include "ui/LevelPanels.h"

using namespace engine;
using Scripts::TamskGameKit::Manager::LevelUpManager;
using Scripts::TamskGameKit::Tools::CharacterType;
using Scripts::TamskGameKit::Tools::AttackObject;
using Scripts::TamskGameKit::Tools::BlockHPBar;
using Scripts::TamskGameKit::Tools::BulletPool;
using Scripts::TamskGameKit::TPhysics::BlockRoller;
using Scripts::TamskGameKit::TPhysics::PuzzleSolver;
using Scripts::TamskGameKit::Tools::HealthObject;
using Scripts::TamskGameKit::Tools::LevelUpdater;
using Scripts::TamskGameKit::Tools::RegularMovingBody;
using Scripts::TamskGameKit::Tools::ShotTower;
using Scripts::TamskGameKit::Tools::Trap;

namespace tools {
namespace {

constexpr int kTopSoldierLevel = 3;

bool IsSoldier(const LevelUpdater& u) {
    return u.type == CharacterType::MeleeSoldier || u.type == CharacterType::RangedSoldier;
}

// Units: a soldier's level lies in 1..3, every unit has hit points, and every soldier below the top
// level finds a merge row (strays and the upgrade door merge it), as does what that row yields.
void CheckUnits(GameObject* level, CheckReport& report) {
    const auto& sheet = LevelUpManager::Instance()._sheetData;
    std::map<std::string, const Scripts::TamskGameKit::Data::LevelUpSheetRow*> rows;
    if (sheet)
        for (auto& r : sheet->Table) rows.emplace(r.baseObj.ToString(), &r);
    for (LevelUpdater* u : level->GetComponentsInChildren<LevelUpdater>(true)) {
        if (u->attribute.hp <= 0)
            report.Add(u, "LevelUpdater.attribute.hp", "hit points must be above 0 (got " + std::to_string(u->attribute.hp) + ")");
        if (!IsSoldier(*u)) continue;
        if (u->level < 1 || u->level > kTopSoldierLevel) {
            report.Add(u, "LevelUpdater.level", "a soldier's level is 1 to 3 (got " + std::to_string(u->level) + ")");
            continue;
        }
        std::string key = u->ToString();
        std::set<std::string> seen;
        for (int lv = u->level; lv < kTopSoldierLevel; ++lv) {
            auto it = rows.find(key);
            if (it == rows.end()) {
                report.Add(u, "LevelUpdater",
                           "no merge row in the level-up table for \"" + key + "\"" +
                               (key == u->ToString() ? "" : " (what \"" + u->ToString() + "\" merges into)") +
                               ": two of them could not merge");
                break;
            }
            if (!seen.insert(key).second) break;
            key = it->second->upperObj.ToString();
        }
    }
}

std::string Num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// A value the game divides by or waits on: 0 or less stalls or breaks it.
void Positive(CheckReport& report, const Component* at, const std::string& field, float v) {
    if (!(v > 0)) report.Add(at, field, "must be above 0 (got " + Num(v) + ")");
}

bool HasCollider(const GameObject* go, bool trigger) {
    for (auto& c : go->components())
        if (auto* col = dynamic_cast<const Collider*>(c.get()); col && col->isTrigger() == trigger) return true;
    return false;
}

// The army: one per level; its starting soldiers are exactly the soldiers under its object, each in
// `childList` once and marked as belonging to it; what the army refers to is set.
void CheckArmy(GameObject* level, CheckReport& report) {
    std::vector<ModelParent*> armies = level->GetComponentsInChildren<ModelParent>(true);
    for (size_t i = 1; i < armies.size(); ++i)
        report.Add(armies[i], "ModelParent", "a second army in the level: the game talks to one only");
    if (armies.empty()) return;
    ModelParent* army = armies[0];
    Transform* home = army->transform();
    std::set<const GameObject*> listed;
    if (army->childList.empty()) report.Add(army, "ModelParent.childList", "the army has no starting soldier: the level fails at once");
    for (size_t i = 0; i < army->childList.size(); ++i) {
        const std::string field = "ModelParent.childList[" + std::to_string(i) + "]";
        GameObject* s = army->childList[i].get();
        if (!s) {
            report.Add(army, field, "an empty entry: every entry is a starting soldier");
            continue;
        }
        if (!listed.insert(s).second) report.Add(army, field, "lists " + ObjectPath(s) + " a second time");
        auto* child = s->GetComponent<ModelChild>();
        if (!child) report.Add(army, field, ObjectPath(s) + " is not a soldier (it has no ModelChild)");
        else if (!child->isOnQuene)
            report.Add(s, "ModelChild.isOnQuene", "a starting soldier of the army must have isOnQuene true, or the first touch recruits it again");
        if (s->transform()->parent() != home)
            report.Add(army, field, ObjectPath(s) + " does not stand under the army object, so it does not run with it");
    }
    // The failure check counts the army object's children: each one must be a listed soldier.
    for (Transform* t : home->children()) {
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
    if (!army->enemyHUD && !(army->meleeEnemyList.empty() && army->rangedEnemyList.empty()))
        report.Add(army, "ModelParent.enemyHUD", "not set, but the level has enemies whose total it shows");
    auto effects = level->GetComponentsInChildren<ParticleManager>(true);
    if (effects.empty()) report.Add(level, "ParticleManager", "the level has an army but no effect spawner for merges and deaths");
    for (ParticleManager* p : effects)
        if (!p->mergeEffect) report.Add(p, "ParticleManager.mergeEffect", "not set: the effect of merges and deaths");
}

// Every soldier, in the army or a stray: what contacts and animations need.
void CheckSoldiers(GameObject* level, CheckReport& report) {
    ModelParent* army = level->GetComponentInChildren<ModelParent>(true);
    for (ModelChild* s : level->GetComponentsInChildren<ModelChild>(true)) {
        GameObject* go = s->gameObject();
        if (go->tag() != "Player") report.Add(go, "tag", "a soldier carries the tag \"Player\" (got \"" + go->tag() + "\")");
        if (!go->GetComponent<Rigidbody>()) report.Add(go, "Rigidbody", "a soldier needs a rigid body for its contacts");
        if (!HasCollider(go, false)) report.Add(go, "Collider", "a soldier needs a solid (not trigger) collider for its contacts");
        Animator* anim = go->GetComponentInChildren<Animator>(true);
        if (!anim || !anim->controller) report.Add(go, "Animator", "a soldier needs an animator with a controller (its run, attack and death)");
        else if (!anim->HasParameter("StartRun"))
            report.Add(anim, "Animator.controller", "the soldier's controller has no boolean parameter \"StartRun\"");
        if (!go->GetComponent<LevelUpdater>()) report.Add(go, "LevelUpdater", "a soldier needs a LevelUpdater (its kind and level)");
        bool listed = false;
        if (army)
            for (auto& c : army->childList) listed = listed || c.get() == go;
        if (army && !listed && !s->isOnQuene && go->transform()->IsChildOf(army->transform()))
            report.Add(go, "ModelChild.isOnQuene", "a stray (isOnQuene false) stands inside the army");
    }
}

// Road hazards: what they wait on or divide by, and the volumes their contacts need.
void CheckHazards(GameObject* level, CheckReport& report) {
    for (Trap* t : level->GetComponentsInChildren<Trap>(true)) {
        if (t->damageMode == Trap::DamageMode::Value && t->damage <= 0)
            report.Add(t, "Trap.damage", "a trap that takes hit points needs damage above 0 (got " + std::to_string(t->damage) + ")");
        if (t->aftType == Trap::AfterTrigger::Value && t->triggerCount < 1)
            report.Add(t, "Trap.triggerCount", "must be 1 or more (got " + std::to_string(t->triggerCount) + ")");
        const bool trigger = t->mode == Trap::Mode::Trigger;
        if (!HasCollider(t->gameObject(), trigger))
            report.Add(t, "Collider", std::string("a trap in ") + (trigger ? "Trigger" : "Collision") + " mode needs a " +
                                          (trigger ? "trigger" : "solid") + " collider on its object");
    }
    for (ShotTower* t : level->GetComponentsInChildren<ShotTower>(true)) {
        Positive(report, t, "ShotTower.interval", t->interval);
        if (!t->createPos) report.Add(t, "ShotTower.createPos", "not set: where the bullets start");
        if (!t->shotRoot) report.Add(t, "ShotTower.shotRoot", "not set: the gun that turns to its target");
        if (!HasCollider(t->gameObject(), true)) report.Add(t, "Collider", "a tower needs a trigger collider: the volume it watches");
    }
    using Kind = RegularMovingBody::RegularMovingType;
    for (RegularMovingBody* b : level->GetComponentsInChildren<RegularMovingBody>(true)) {
        if (b->type == Kind::Pendulum) Positive(report, b, "RegularMovingBody.eulerDuration", b->eulerDuration);
        if (b->type == Kind::Rotate) Positive(report, b, "RegularMovingBody.rotateDuration", b->rotateDuration);
        if (b->type == Kind::Bullet) {
            Positive(report, b, "RegularMovingBody.bulletSpeed", b->bulletSpeed);
            Positive(report, b, "RegularMovingBody.maxDistance", b->maxDistance);
        }
    }
}

std::string PointName(const WayPoint* p) { return p ? ObjectPath(p->gameObject()) : std::string("(none)"); }

bool IsBoss(const LevelUpdater* u) { return u && u->type == CharacterType::MeleeEnemy && u->extra == "Boss"; }

// The path: one runner on a sound line. The line is linked as the game links it (each point to the
// one after it in the list), then walked from its first point: it must end at a `Stop` point
// without a cycle or an early end, hold at most one `Attack` point, and find at each fight point
// what that fight needs.
void CheckPath(GameObject* level, CheckReport& report) {
    std::vector<PlayerWayLineMove*> runners = level->GetComponentsInChildren<PlayerWayLineMove>(true);
    for (size_t i = 1; i < runners.size(); ++i)
        report.Add(runners[i], "PlayerWayLineMove", "a second path runner in the level: the last one made takes over");
    if (runners.empty()) return;
    PlayerWayLineMove* runner = runners[0];
    Positive(report, runner, "PlayerWayLineMove.moveSpeed", runner->moveSpeed);
    Positive(report, runner, "PlayerWayLineMove.jumpTime", runner->jumpTime);
    Positive(report, runner, "PlayerWayLineMove.rotateSpeed", runner->rotateSpeed);
    ModelParent* army = level->GetComponentInChildren<ModelParent>(true);
    if (!runner->playerMoveControl) report.Add(runner, "PlayerWayLineMove.playerMoveControl", "not set: the drag steering the runner switches off at every stop");
    if (!runner->modelParent) report.Add(runner, "PlayerWayLineMove.modelParent", "not set: the army that fights at the stops");
    else if (army && runner->modelParent.get() != army) report.Add(runner, "PlayerWayLineMove.modelParent", "is not the level's army");
    if (!army) report.Add(runner, "PlayerWayLineMove", "the level has a path runner but no army (ModelParent)");
    else if (!army->transform()->IsChildOf(runner->transform()))
        report.Add(army, "ModelParent", "the army does not stand under the path runner's object, so it does not run the path");
    if (PlayerMoveControl* steer = runner->playerMoveControl.get(); steer && army && !army->transform()->IsChildOf(steer->transform()))
        report.Add(army, "ModelParent", "the army does not stand under the steering object, so dragging does not move it");

    WayLineControl* line = runner->currentWayLine.get();
    if (!line) {
        report.Add(runner, "PlayerWayLineMove.currentWayLine", "not set: the runner has no path");
        return;
    }
    const auto& list = line->wayPointList;
    if (list.empty()) {
        report.Add(line, "WayLineControl.wayPointList", "the line has no point: the army cannot start");
        return;
    }
    auto field = [](size_t i) { return "WayLineControl.wayPointList[" + std::to_string(i) + "]"; };
    std::map<const WayPoint*, size_t> firstAt;
    for (size_t i = 0; i < list.size(); ++i) {
        WayPoint* p = list[i].get();
        if (!p) {
            report.Add(line, field(i), i == 0 ? "the first point is missing: the army cannot start"
                                              : "an empty entry: the point before it has no successor, so the run ends at " +
                                                    PointName(list[i - 1].get()));
            continue;
        }
        if (auto [it, fresh] = firstAt.emplace(p, i); !fresh)
            report.Add(line, field(i), PointName(p) + " is listed again (first at [" + std::to_string(it->second) +
                                           "]): the line links it twice");
    }
    WayPoint* first = list[0].get();
    if (!first) return;
    if (Vector3::Distance(runner->transform()->position(), first->transform()->position()) > 0.01f)
        report.Add(runner, "PlayerWayLineMove", "the army stands away from the line's first point " + PointName(first) +
                                                   ": it jumps there when the level starts");

    // Walk the line as the runner will.
    // A point the line does not link keeps the successor its data gives (the last one should give none).
    std::map<const WayPoint*, WayPoint*> next;
    for (auto& r : list)
        if (r) next[r.get()] = r->nextTargetPoint.get();
    for (size_t i = 0; i + 1 < list.size(); ++i)
        if (list[i]) next[list[i].get()] = list[i + 1].get();
    std::set<const WayPoint*> seen;
    int attacks = 0;
    for (WayPoint* p = first; p;) {
        seen.insert(p);
        WayPoint* n = next.count(p) ? next[p] : nullptr;
        if (n && seen.count(n)) {
            report.Add(p, "WayPoint.nextTargetPoint", "leads back to " + PointName(n) + ": a cycle, so the run never ends");
            n = nullptr;
        }
        const bool last = !n;
        switch (p->arriveState) {
            case ArriveState::Attack:
                if (++attacks == 2)
                    report.Add(p, "WayPoint.arriveState", "a second Attack point: the army's enemy lists hold one fight only");
                if (army && army->meleeEnemyList.empty() && army->rangedEnemyList.empty())
                    report.Add(p, "WayPoint.arriveState", "an Attack point, but the army's enemy lists are empty: the army would stand there for good");
                break;
            case ArriveState::Wall:
                if (army && !army->wall) report.Add(p, "WayPoint.arriveState", "a Wall point, but the army has no wall (ModelParent.wall)");
                break;
            case ArriveState::Stop:
                if (army && !army->boss) report.Add(p, "WayPoint.arriveState", "a Stop point starts the boss fight, but the army has no boss (ModelParent.boss)");
                if (!last) report.Add(p, "WayPoint.arriveState", "a Stop point before the end of the line: after the boss the run does not go on");
                break;
            case ArriveState::AttackBoss:
                report.Add(p, "WayPoint.arriveState", "AttackBoss starts nothing: the army would rest here for good (the boss fight is a Stop point)");
                break;
            case ArriveState::Motion:
                break;
        }
        if (!last && p->nextBehavior == NextBehavior::PathMove && (!p->tweenPath || p->tweenPath->wps.empty()))
            report.Add(p, "WayPoint.tweenPath", "the point moves on by PathMove but has no path with points");
        if (last) {
            bool early = false;
            for (size_t i = 0; i + 1 < list.size(); ++i) early = early || (list[i].get() == p && !list[i + 1]);
            if (!early && p->arriveState != ArriveState::Stop)
                report.Add(p, "WayPoint.arriveState", std::string("the line ends here with ") + ArriveStateName(p->arriveState) +
                                                          ": it must end at a Stop point (the boss)");
        }
        p = n;
    }
}

// Every BindableEvent in the level that calls `method` on `target` (the component or its object).
bool LevelCalls(GameObject* level, const Component* target, const std::string& method) {
    const ValueType* eventType = ValueTraits<BindableEvent>::Get();
    for (Component* c : level->GetComponentsInChildren<Component>(true)) {
        const TypeInfo* ti = TypeRegistry::Get().TypeOf(c);
        void* self = ti && ti->fromObject ? ti->fromObject(c) : nullptr;
        for (const TypeInfo* t = ti; t && self; t = t->base) {
            for (auto& f : t->fields) {
                if (f.type != eventType || !f.address) continue;
                for (auto& call : static_cast<BindableEvent*>(f.address(self))->persistentCalls)
                    if (call.method == method && (call.target.get() == target || call.target.get() == target->gameObject()))
                        return true;
            }
            if (!t->toBase) break;
            self = t->toBase(self);
        }
    }
    return false;
}

// Enemies, the wall and the boss: what their deaths, strikes and displays need.
void CheckFights(GameObject* level, CheckReport& report) {
    for (Enemy* e : level->GetComponentsInChildren<Enemy>(true)) {
        GameObject* go = e->gameObject();
        if (go->tag() != "Enemy") report.Add(go, "tag", "an enemy carries the tag \"Enemy\" (got \"" + go->tag() + "\")");
        auto* u = go->GetComponent<LevelUpdater>();
        if (!u) report.Add(go, "LevelUpdater", "an enemy needs a LevelUpdater (its kind, level and hit points)");
        if (!go->GetComponent<HealthObject>()) report.Add(go, "HealthObject", "an enemy needs a HealthObject");
        if (u && (u->type == CharacterType::MeleeSoldier || u->type == CharacterType::RangedSoldier))
            report.Add(u, "LevelUpdater.type", "an enemy of a soldier's kind: enemies are MeleeEnemy, RangedEnemy or Wall");
        if (u && u->type == CharacterType::Boss)
            report.Add(u, "LevelUpdater.type", "the kind Boss is not used by fights: the boss is a MeleeEnemy whose extra is \"Boss\"");
        if (!e->isStatic) {
            auto* a = go->GetComponent<AttackObject>();
            if (!a) report.Add(go, "AttackObject", "an enemy that is not static needs an AttackObject to strike");
            else if (a->damage <= 0) report.Add(a, "AttackObject.damage", "must be above 0 (got " + std::to_string(a->damage) + "): its strikes take nothing");
            if (!go->GetComponentInChildren<Animator>(true)) report.Add(go, "Animator", "an enemy that is not static needs an animator: its strikes come from the attack animation");
        }
    }
    ModelParent* army = level->GetComponentInChildren<ModelParent>(true);
    if (!army) return;
    auto checkList = [&](const ModelParent::ObjList& list, const char* name, CharacterType kind) {
        for (size_t i = 0; i < list.size(); ++i) {
            std::string field = std::string("ModelParent.") + name + "[" + std::to_string(i) + "]";
            GameObject* g = list[i].get();
            if (!g) {
                report.Add(army, field, "an empty entry");
                continue;
            }
            if (!g->GetComponent<Enemy>()) report.Add(army, field, ObjectPath(g) + " is not an enemy (it has no Enemy)");
            auto* u = g->GetComponent<LevelUpdater>();
            if (u && u->type != kind)
                report.Add(army, field, ObjectPath(g) + " is a " + Scripts::TamskGameKit::Tools::CharacterTypeName(u->type) +
                                            ", not a " + Scripts::TamskGameKit::Tools::CharacterTypeName(kind));
        }
    };
    checkList(army->meleeEnemyList, "meleeEnemyList", CharacterType::MeleeEnemy);
    checkList(army->rangedEnemyList, "rangedEnemyList", CharacterType::RangedEnemy);
    if (Enemy* wall = army->wall.get()) {
        auto* u = wall->GetComponent<LevelUpdater>();
        if (u && u->type != CharacterType::Wall) report.Add(army, "ModelParent.wall", ObjectPath(wall->gameObject()) + " is not of the kind Wall");
        if (!LevelCalls(level, wall, "WallShowHp"))
            report.Add(wall, "Enemy.WallShowHp", "no event of the level calls WallShowHp on the wall: its health bar is never bound or shown");
        if (!wall->brokenRoot) report.Add(wall, "Enemy.brokenRoot", "not set: the pieces the wall breaks into");
        if (!wall->wallRdr) report.Add(wall, "Enemy.wallRdr", "not set: the intact wall hidden when it falls");
        for (size_t i = 0; i < wall->lifeBindList.size(); ++i) {
            HealthObject* h = wall->lifeBindList[i].get();
            std::string field = "Enemy.lifeBindList[" + std::to_string(i) + "]";
            if (!h) report.Add(wall, field, "an empty entry");
            else if (!h->GetComponent<Enemy>()) report.Add(wall, field, ObjectPath(h->gameObject()) + " has no Enemy: units bound to the wall shoot from it");
        }
    }
    if (Enemy* boss = army->boss.get(); boss && !IsBoss(boss->GetComponent<LevelUpdater>()))
        report.Add(army, "ModelParent.boss", ObjectPath(boss->gameObject()) + " is not a boss: a MeleeEnemy whose extra is \"Boss\"");
}

// Door pairs: both doors, the trigger volume, and a template one level lower for every soldier that
// may take the downgrade door.
void CheckDoors(GameObject* level, CheckReport& report) {
    std::vector<SelecDoor*> doors = level->GetComponentsInChildren<SelecDoor>(true);
    for (SelecDoor* d : doors) {
        if (!d->leftDoor) report.Add(d, "SelecDoor.leftDoor", "not set: the upgrade door of the pair");
        if (!d->rightDoor) report.Add(d, "SelecDoor.rightDoor", "not set: the downgrade door of the pair");
        if (d->leftDoor && d->leftDoor.get() == d->rightDoor.get())
            report.Add(d, "SelecDoor.rightDoor", "the same door as leftDoor: the pair needs two doors");
        if (!HasCollider(d->gameObject(), true)) report.Add(d, "Collider", "a door pair needs a trigger collider spanning both doors");
    }
    if (doors.empty()) return;
    LevelUpManager& table = LevelUpManager::Instance();
    std::set<std::string> told;
    for (LevelUpdater* u : level->GetComponentsInChildren<LevelUpdater>(true)) {
        if (!IsSoldier(*u) || u->level < 2 || u->level > kTopSoldierLevel) continue;
        if (table.GetLevelSoldier(*u, u->level - 1)) continue;
        if (!told.insert(u->ToString()).second) continue;
        report.Add(u, "LevelUpdater", "the level has a downgrade door, but the level-up table has no level " +
                                          std::to_string(u->level - 1) + " template for \"" + u->GetTypeString() + "\"");
    }
}

// Bullet pools: a template for each kind of bullet, and each one hurts (the machine gun's also flies).
void CheckPools(GameObject* scene, CheckReport& report) {
    for (BulletPool* pool : scene->GetComponentsInChildren<BulletPool>(true)) {
        const char* names[] = {"arrow", "pistol bullet", "machine-gun bullet"};
        for (size_t i = 0; i < 3; ++i) {
            std::string field = "BulletPool.bulletPrefab[" + std::to_string(i) + "]";
            if (i >= pool->bulletPrefab.size() || !pool->bulletPrefab[i]) {
                report.Add(pool, field, std::string("no template for the ") + names[i] + " (type " + std::to_string(i) + ")");
                continue;
            }
            const Json& root = pool->bulletPrefab[i]->root;
            bool trap = false, flight = false;
            if (root.contains("components") && root["components"].is_array())
                for (auto& c : root["components"]) {
                    std::string type = c.value("component", "");
                    trap = trap || type == "Trap";
                    flight = flight || (type == "RegularMovingBody" && c.value("type", "") == "Bullet");
                }
            if (!trap) report.Add(pool, field, pool->bulletPrefab[i]->assetPath + " has no Trap on its root: the bullet would hurt nobody");
            if (!flight && i == (size_t)BulletPool::machine_gun_ammunition)
                report.Add(pool, field, pool->bulletPrefab[i]->assetPath + " has no RegularMovingBody of type Bullet on its root: it would not fly");
        }
        if (pool->poolLen <= 0) report.Add(pool, "BulletPool.poolLen", "must be above 0 (got " + std::to_string(pool->poolLen) + ")");
        if (!pool->bulletRoot) report.Add(pool, "BulletPool.bulletRoot", "not set: where waiting bullets are kept");
        if (BulletPool::LayerFromMask(pool->playerLayer) < 0) report.Add(pool, "BulletPool.playerLayer", "an empty layer mask");
        if (BulletPool::LayerFromMask(pool->enemyLayer) < 0) report.Add(pool, "BulletPool.enemyLayer", "an empty layer mask");
    }
}

// The wall's health bar on the game panel: what it fills and fades.
void CheckWallBars(GameObject* root, CheckReport& report) {
    for (auto* game : root->GetComponentsInChildren<Scripts::TamskGameKit::UI::Panel::GamePanel>(true)) {
        BlockHPBar* bar = game->hpBar.get();
        if (!bar) {
            report.Add(game, "GamePanel.hpBar", "not set: the wall's health bar");
            continue;
        }
        if (bar->blockList.empty()) report.Add(bar, "BlockHPBar.blockList", "no blocks: the bar shows nothing");
        for (size_t i = 0; i < bar->blockList.size(); ++i)
            if (!bar->blockList[i]) report.Add(bar, "BlockHPBar.blockList[" + std::to_string(i) + "]", "an empty entry");
        if (!bar->text) report.Add(bar, "BlockHPBar.text", "not set: the hit-point number");
        if (!bar->canvasGrp) report.Add(bar, "BlockHPBar.canvasGrp", "not set: the bar fades through it");
    }
}

// Block-roll puzzles: every block can find its edges and is started by a puzzle, and every puzzle
// has a solution (the solver searches the rolls from the blocks' starting places).
void CheckPuzzles(GameObject* level, CheckReport& report) {
    std::set<const BlockRoller*> started;
    for (PuzzleLevelStart* p : level->GetComponentsInChildren<PuzzleLevelStart>(true)) {
        std::vector<BlockRoller*> blocks;
        if (p->blockRollers.empty()) {
            blocks = p->GetComponentsInChildren<BlockRoller>(true);
        } else {
            for (size_t i = 0; i < p->blockRollers.size(); ++i) {
                if (BlockRoller* b = p->blockRollers[i].get()) blocks.push_back(b);
                else report.Add(p, "PuzzleLevelStart.blockRollers[" + std::to_string(i) + "]", "an empty entry");
            }
        }
        if (blocks.empty()) {
            report.Add(p, "PuzzleLevelStart.blockRollers", "the puzzle has no block");
            continue;
        }
        for (BlockRoller* b : blocks) started.insert(b);
        // The counts start at 0 on the blocks' first frame, whatever the data says.
        auto state = PuzzleSolver::StateOf(blocks);
        for (auto& st : state) st.count = 0;
        if (!PuzzleSolver::Solve(state))
            report.Add(p, "PuzzleLevelStart", "no sequence of rolls puts every block on its target: the puzzle has no solution");
    }
    for (BlockRoller* b : level->GetComponentsInChildren<BlockRoller>(true)) {
        GameObject* go = b->gameObject();
        if (!started.count(b)) report.Add(b, "BlockRoller", "no puzzle of the level starts this block (PuzzleLevelStart)");
        if (go->tag() != "RollerBlock") report.Add(go, "tag", "a block carries the tag \"RollerBlock\" (got \"" + go->tag() + "\")");
        Positive(report, b, "BlockRoller.rotation_duration", b->rotation_duration);
        if (b->targetRotateCount < 0)
            report.Add(b, "BlockRoller.targetRotateCount", "must be 0 or more (got " + std::to_string(b->targetRotateCount) + ")");
        if (!go->GetComponent<MeshRenderer>() || !go->GetComponent<MeshFilter>())
            report.Add(go, "MeshRenderer", "a block needs a mesh filter and renderer: its shape and its shadow");
        if (!go->GetComponent<Rigidbody>()) report.Add(go, "Rigidbody", "a block needs a rigid body for its contacts");
        if (!HasCollider(go, false)) report.Add(go, "Collider", "a block needs a solid collider for its contacts");
        int ground = 0;
        for (size_t i = 0; i < b->refVertices.size(); ++i) {
            Transform* t = b->refVertices[i].get();
            if (!t) report.Add(b, "BlockRoller.refVertices[" + std::to_string(i) + "]", "an empty entry");
            else if (std::fabs(t->position().y) < 0.01f) ++ground;
        }
        if (ground != 4)
            report.Add(b, "BlockRoller.refVertices", "exactly four reference points stand at ground height (got " +
                                                       std::to_string(ground) + "): the block cannot find the edges it rolls over");
    }
}

}  // namespace

void CheckLevelRules(GameObject* level, CheckReport& report) {
    if (!level) return;
    CheckUnits(level, report);
    CheckArmy(level, report);
    CheckSoldiers(level, report);
    CheckHazards(level, report);
    CheckPath(level, report);
    CheckFights(level, report);
    CheckDoors(level, report);
    CheckPools(level, report);
    CheckWallBars(level, report);
    CheckPuzzles(level, report);
    for (auto* m : level->GetComponentsInChildren<Scripts::TamskGameKit::Manager::BlockManager>(true)) {
        if (!m->temporaryParent) report.Add(m, "BlockManager.temporaryParent", "not set: the pivot a rolling block hangs from");
        if (!m->shadowMat) report.Add(m, "BlockManager.shadowMat", "not set: the material of the blocks' next-step shadows");
    }
}

void CheckLevelRowRules(GameObject* level, CheckReport& report) {
    if (!level) return;
    // The game manager loads the level on the scene stack through this component.
    if (!level->GetComponent<Scripts::TamskGameKit::Scene::BaseScene>())
        report.Add(level, "OriginScene", "a level's root object carries its scene root (OriginScene); the game cannot load it without");
    CheckLevelRules(level, report);
}

void CheckStartSceneRules(GameObject* scene, CheckReport& report) {
    if (!scene) return;
    if (!scene->GetComponentInChildren<BulletPool>(true))
        report.Add(scene, "BulletPool", "the start scene has no bullet pool: arrows, pistol and machine-gun bullets come from it");
    CheckLevelRules(scene, report);
}

void CheckGamePanelRules(GameObject* panel, CheckReport& report) {
    if (!panel) return;
    if (!panel->GetComponentInChildren<Scripts::TamskGameKit::UI::Panel::GamePanel>(true))
        report.Add(panel, "GamePanel", "the game panel's template has no GamePanel");
    CheckLevelRules(panel, report);
}

}  // namespace tools
