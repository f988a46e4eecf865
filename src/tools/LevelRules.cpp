// The level rules that span objects: each class states the rules of its own fields with its
// reflection description; what is here needs several objects at once (the path walked with the
// army's fights, a wall's bar binding, doors on the road, the puzzle's solution, a level's size).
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
#include "combat/BulletPool.h"
#include "combat/Enemy.h"
#include "flow/Scene.h"
#include "path/PlayerMoveControl.h"
#include "path/PlayerWayLineMove.h"
#include "path/RoadStrip.h"
#include "path/WayPoint.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/data/DataCheck.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderer.h"
#include "platform/tween/TweenPath.h"
#include "platform/ui/Graphic.h"
#include "puzzle/BlockRoller.h"
#include "puzzle/PuzzleLevelStart.h"
#include "puzzle/PuzzleSolver.h"
#include "ui/LevelHUD.h"
#include "ui/LevelPanels.h"

using namespace engine;
using Scripts::TamskGameKit::Manager::LevelUpManager;
using Scripts::TamskGameKit::Tools::BulletPool;
using Scripts::TamskGameKit::Tools::CharacterType;
using Scripts::TamskGameKit::Tools::LevelUpdater;
using Scripts::TamskGameKit::TPhysics::BlockRoller;
using Scripts::TamskGameKit::TPhysics::PuzzleSolver;

namespace tools {
namespace {

std::string PointName(const WayPoint* p, const CheckReport& r) {
    return p ? ObjectPath(p->gameObject(), r.root()) : std::string("(none)");
}

// One army and one runner: the game talks to one of each (single instances).
void CheckSingles(GameObject* level, CheckReport& report) {
    std::vector<ModelParent*> armies = level->GetComponentsInChildren<ModelParent>(true);
    for (size_t i = 1; i < armies.size(); ++i)
        report.Add(armies[i], "ModelParent", "a second army in the level: the game talks to one only");
    std::vector<PlayerWayLineMove*> runners = level->GetComponentsInChildren<PlayerWayLineMove>(true);
    for (size_t i = 1; i < runners.size(); ++i)
        report.Add(runners[i], "PlayerWayLineMove", "a second path runner in the level: the last one made takes over");
    if (!runners.empty() && armies.empty())
        report.Add(runners[0], "PlayerWayLineMove", "the level has a path runner but no army (ModelParent)");
    if (!armies.empty() && level->GetComponentsInChildren<ParticleManager>(true).empty())
        report.Add(level, "ParticleManager", "the level has an army but no effect spawner for merges and deaths");
}

// The path as the runner walks it, with the fights at its points: the line is linked as the game
// links it (each point to the one after it in the list), then walked from its first point. It must
// end at a `Stop` point without a cycle, hold at most one `Attack` point, and find at each fight
// point what that fight needs. A line whose own list is broken is named by the line's rule.
void CheckPathWalk(GameObject* level, CheckReport& report) {
    PlayerWayLineMove* runner = level->GetComponentInChildren<PlayerWayLineMove>(true);
    WayLineControl* line = runner ? runner->currentWayLine.get() : nullptr;
    if (!line || line->wayPointList.empty()) return;
    const auto& list = line->wayPointList;
    std::set<const WayPoint*> listed;
    for (auto& r : list)
        if (!r || !listed.insert(r.get()).second) return;
    ModelParent* army = level->GetComponentInChildren<ModelParent>(true);
    // A point the line does not link keeps the successor its data gives (the last one should give none).
    std::map<const WayPoint*, WayPoint*> next;
    for (auto& r : list) next[r.get()] = r->nextTargetPoint.get();
    for (size_t i = 0; i + 1 < list.size(); ++i) next[list[i].get()] = list[i + 1].get();
    std::set<const WayPoint*> seen;
    int attacks = 0;
    for (WayPoint* p = list[0].get(); p;) {
        seen.insert(p);
        WayPoint* n = next.count(p) ? next[p] : p->nextTargetPoint.get();
        if (n && seen.count(n)) {
            report.Add(p, "WayPoint.nextTargetPoint", "leads back to " + PointName(n, report) + ": a cycle, so the run never ends");
            n = nullptr;
        }
        const bool last = !n;
        switch (p->arriveState) {
            case ArriveState::Attack:
                if (++attacks == 2)
                    report.Add(p, "WayPoint.arriveState", "a second Attack point: the army's enemy lists hold one fight only");
                else if (army && army->meleeEnemyList.empty() && army->rangedEnemyList.empty())
                    report.Add(p, "WayPoint.arriveState", "an Attack point, but the army's enemy lists are empty: the army would stand there for good");
                break;
            case ArriveState::Wall:
                if (army && !army->wall) report.Add(p, "WayPoint.arriveState", "a Wall point, but the army has no wall (ModelParent.wall)");
                break;
            case ArriveState::Stop:
                if (army && !army->boss) report.Add(p, "WayPoint.arriveState", "a Stop point starts the boss fight, but the army has no boss (ModelParent.boss)");
                else if (!last) report.Add(p, "WayPoint.arriveState", "a Stop point before the end of the line: after the boss the run does not go on");
                break;
            case ArriveState::AttackBoss:
                report.Add(p, "WayPoint.arriveState", "AttackBoss starts nothing: the army would rest here for good (the boss fight is a Stop point)");
                break;
            case ArriveState::Motion:
                break;
        }
        if (!last && p->nextBehavior == NextBehavior::PathMove && (!p->tweenPath || p->tweenPath->wps.empty()))
            report.Add(p, "WayPoint.tweenPath", "the point moves on by PathMove but has no path with points");
        if (last && p->arriveState != ArriveState::Stop)
            report.Add(p, "WayPoint.arriveState", std::string("the line ends here with ") + ArriveStateName(p->arriveState) +
                                                      ": it must end at a Stop point (the boss)");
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

// The wall's health bar is bound by an event of the level calling the wall; the total typed on the
// enemies' display is what their levels add up to (the game counts down from the levels).
void CheckFightDisplays(GameObject* level, CheckReport& report) {
    ModelParent* army = level->GetComponentInChildren<ModelParent>(true);
    if (!army) return;
    if (Enemy* wall = army->wall.get(); wall && !LevelCalls(level, wall, "WallShowHp"))
        report.Add(wall, "Enemy.WallShowHp", "no event of the level calls WallShowHp on the wall: its health bar is never bound or shown");
    LevelHUD* hud = army->enemyHUD.get();
    Text* text = hud ? hud->levelText.get() : nullptr;
    if (!text || text->text.empty()) return;
    int total = 0;
    for (const ModelParent::ObjList* list : {&army->meleeEnemyList, &army->rangedEnemyList})
        for (auto& g : *list)
            if (GameObject* go = g.get())
                if (auto* u = go->GetComponent<LevelUpdater>()) total += u->level;
    char* end = nullptr;
    const long typed = std::strtol(text->text.c_str(), &end, 10);
    if (!end || *end != '\0' || typed != total)
        report.Add(text, "Text.text", "the enemy total reads \"" + text->text + "\", but the army's enemy lists add up to " +
                                          std::to_string(total) + ": the display counts down from the levels of those enemies");
}

// A downgrade door needs, for every soldier that may take it, a template one level lower.
void CheckDowngrades(GameObject* level, CheckReport& report) {
    if (level->GetComponentsInChildren<SelecDoor>(true).empty()) return;
    LevelUpManager& table = LevelUpManager::Instance();
    std::set<std::string> told;
    for (LevelUpdater* u : level->GetComponentsInChildren<LevelUpdater>(true)) {
        if (u->type != CharacterType::MeleeSoldier && u->type != CharacterType::RangedSoldier) continue;
        if (u->level < 2 || u->level > LevelUpdater::kTopSoldierLevel) continue;
        if (table.GetLevelSoldier(*u, u->level - 1) || !told.insert(u->ToString()).second) continue;
        report.Add(u, "LevelUpdater", "the level has a downgrade door, but the level-up table has no level " +
                                          std::to_string(u->level - 1) + " template for \"" + u->GetTypeString() + "\"");
    }
}

// The nearest point of the road's centre lines to `p`, on the ground plane; the distance to it.
float DistanceToRoad(const RoadStrip& road, const Vector3& p) {
    float best = INFINITY;
    for (const auto& piece : road.CentreLines())
        for (size_t i = 0; i + 1 < piece.size(); ++i) {
            Vector2 a(piece[i].x, piece[i].z), b(piece[i + 1].x, piece[i + 1].z), q(p.x, p.z);
            Vector2 ab = b - a;
            const float len2 = ab.sqrMagnitude();
            const float t = len2 > 0 ? std::clamp(Vector2::Dot(q - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
            best = std::min(best, Vector2::Distance(q, a + ab * t));
        }
    return best;
}

// A door pair stands across the road: on it, its trigger as wide as the road (an army steered to
// one side still passes it).
void CheckDoorsOnRoad(GameObject* level, CheckReport& report) {
    RoadStrip* road = level->GetComponentInChildren<RoadStrip>(true);
    for (SelecDoor* d : level->GetComponentsInChildren<SelecDoor>(true)) {
        if (!road) continue;
        const Vector3 at = d->transform()->position();
        const float off = DistanceToRoad(*road, at);
        if (!(off <= road->width * 0.5f)) {
            report.Add(d, "position", "the door pair stands " + DataNumber(off) + " m from the middle of the road (" +
                                          DataNumber(road->width) + " m wide): the army never passes it");
            continue;
        }
        if (auto* box = d->GetComponent<BoxCollider>(); box && box->isTrigger()) {
            const float span = box->size().x * std::fabs(d->transform()->lossyScale().x);
            if (span + 0.01f < road->width)
                report.Add(box, "BoxCollider.size", "the doors' trigger spans " + DataNumber(span) + " m of a " + DataNumber(road->width) +
                                                        " m road: an army steered to the side passes the doors untouched");
        }
    }
}

// Steering keeps the army on the road: the drag's reach from the runner is at most half the road.
void CheckSteeringOnRoad(GameObject* level, CheckReport& report) {
    RoadStrip* road = level->GetComponentInChildren<RoadStrip>(true);
    PlayerWayLineMove* runner = level->GetComponentInChildren<PlayerWayLineMove>(true);
    PlayerMoveControl* steer = runner ? runner->playerMoveControl.get() : nullptr;
    if (!road || !steer || !(road->width > 0)) return;
    const float half = road->width * 0.5f;
    if (!(steer->distanceLimit > 0 && steer->distanceLimit <= half))
        report.Add(steer, "PlayerMoveControl.distanceLimit", "must be above 0 and at most " + DataNumber(half) + " (got " +
                                                                  DataNumber(steer->distanceLimit) + "): how far the army may be dragged from the middle of the " +
                                                                  DataNumber(road->width) + " m road, so it stays on it");
}

// Block-roll puzzles: every block is started by a puzzle, and every puzzle has a solution the
// solver finds within its cap.
void CheckPuzzles(GameObject* level, CheckReport& report) {
    std::set<const BlockRoller*> started;
    for (PuzzleLevelStart* p : level->GetComponentsInChildren<PuzzleLevelStart>(true)) {
        std::vector<BlockRoller*> blocks;
        for (auto& r : p->Blocks())
            if (BlockRoller* b = r.get()) blocks.push_back(b);
        for (BlockRoller* b : blocks) started.insert(b);
        if (blocks.empty()) continue;  // the puzzle's own rule names it
        // A block that breaks its own rules (off the grid, past its roll cap) is named by them; the
        // search waits for sound blocks.
        bool placed = true;
        for (BlockRoller* b : blocks) {
            auto* r = b->GetComponent<MeshRenderer>();
            if (!InRange(b->targetRotateCount, 0, BlockRoller::kMaxRotateCount) || !r || !BlockRoller::OnGrid(r->bounds())) placed = false;
        }
        if (!placed) continue;
        // The counts start at 0 on the blocks' first frame, whatever the data says.
        auto state = PuzzleSolver::StateOf(blocks);
        for (auto& st : state) st.count = 0;
        auto result = PuzzleSolver::Search(state);
        if (result.outcome == PuzzleSolver::Outcome::TooLarge)
            report.Add(p, "PuzzleLevelStart", "the puzzle is too large to solve: " + result.why);
        else if (result.outcome == PuzzleSolver::Outcome::Unsolvable)
            report.Add(p, "PuzzleLevelStart", "no sequence of rolls puts every block on its target: the puzzle has no solution");
    }
    for (BlockRoller* b : level->GetComponentsInChildren<BlockRoller>(true))
        if (!started.count(b)) report.Add(b, "BlockRoller", "no puzzle of the level starts this block (PuzzleLevelStart)");
}

// A level's size: every object is built when it loads and stepped every frame.
constexpr size_t kMaxLevelObjects = 2000;

void CountObjects(const GameObject* go, size_t& n) {
    ++n;
    for (Transform* t : go->transform()->children()) CountObjects(t->gameObject(), n);
}

void CheckLevelSize(GameObject* level, CheckReport& report) {
    size_t n = 0;
    CountObjects(level, n);
    if (n > kMaxLevelObjects)
        report.Add(level, "", "the level holds " + std::to_string(n) + " objects, more than " + std::to_string(kMaxLevelObjects) +
                                  " (cap kMaxLevelObjects): every one is built when it loads and stepped every frame");
}

// The game manager loads a level on the scene stack through its root's scene component.
void CheckSceneRoot(GameObject* level, CheckReport& report) {
    if (!level->GetComponent<Scripts::TamskGameKit::Scene::BaseScene>())
        report.Add(level, "OriginScene", "a level's root object carries its scene root (OriginScene); the game cannot load it without");
}

void CheckCrossObjectRules(GameObject* level, CheckReport& report) {
    CheckSingles(level, report);
    CheckPathWalk(level, report);
    CheckFightDisplays(level, report);
    CheckDowngrades(level, report);
    CheckDoorsOnRoad(level, report);
    CheckSteeringOnRoad(level, report);
    CheckPuzzles(level, report);
    CheckLevelSize(level, report);
}

}  // namespace

void RegisterLevelRules() {
    AddLevelRule(&CheckSceneRoot);
    AddLevelRule(&CheckCrossObjectRules);
}

void CheckLevelRules(GameObject* level, CheckReport& report) {
    if (!level) return;
    CheckComponents(level, report);
    CheckCrossObjectRules(level, report);
}

void CheckLevelRowRules(GameObject* level, CheckReport& report) {
    if (!level) return;
    CheckSceneRoot(level, report);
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
