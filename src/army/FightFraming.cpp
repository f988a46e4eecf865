/*
 * Refills a camera framing group each frame from the army's lists. Update empties the group first
 * and stops there unless FightOn finds a live enemy close enough, so units that died or left the
 * lists drop out by the next update.
 */
#include "army/FightFraming.h"

#include "army/ModelParent.h"
#include "combat/HealthObject.h"

using namespace engine;
using Scripts::TamskGameKit::Tools::IsDeadObject;

namespace {
bool Alive(GameObject* go) { return go && !go->IsBeingDestroyed() && !IsDeadObject(go); }
}  // namespace

void FightFraming::Awake() {
    if (!group) group = GetComponent<FramingGroup>();
}

bool FightFraming::FightOn() const {
    ModelParent* army = ModelParent::Instance.get();
    if (!army || army->isEnd) return false;
    const Vector3 at = army->transform()->position();
    for (const auto* list : {&army->meleeEnemyList, &army->rangedEnemyList})
        for (const auto& r : *list) {
            GameObject* e = r.get();
            if (!Alive(e)) continue;
            Vector3 d = e->transform()->position() - at;
            // Compares squared distances on the ground plane, ignoring height. At a fightDistance
            // of 16, offsets of 9 and 12 give 225 against 256, so the enemy counts.
            if (d.x * d.x + d.z * d.z <= fightDistance * fightDistance) return true;
        }
    return false;
}

void FightFraming::Update() {
    FramingGroup* g = group.get();
    if (!g) return;
    g->members.clear();
    if (!FightOn()) return;
    ModelParent* army = ModelParent::Instance.get();
    for (const auto& r : army->childList)
        if (GameObject* s = r.get(); Alive(s)) g->AddMember(s->transform(), 1.0f, 1.0f);
    // Once one enemy is in range, all live listed enemies are framed, including those beyond
    // fightDistance.
    for (const auto* list : {&army->meleeEnemyList, &army->rangedEnemyList})
        for (const auto& r : *list)
            if (GameObject* e = r.get(); Alive(e)) g->AddMember(e->transform(), enemyWeight, enemyRadius);
}

void FightFraming::Reflect(Type<FightFraming>& t) {
    t.base<Component>()
        .field("group", &FightFraming::group)
        .field("enemyWeight", &FightFraming::enemyWeight)
        .field("enemyRadius", &FightFraming::enemyRadius)
        .field("fightDistance", &FightFraming::fightDistance);
}
