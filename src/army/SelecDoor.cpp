/*
 * Runs a one-shot choice between two doors when a soldier tagged Player enters the trigger. The
 * soldier's x against the pair's own x decides: Upgrade clones the soldiers below level 3 and
 * leaves the clones to be recruited, while Downgrade kills level 1 and swaps the others for
 * templates from LevelUpManager. Both work on the army's shared childList, which deaths and
 * recruits may change during a walk, so they iterate over copies. isFirst and the disabled
 * collider together keep the pair from acting twice.
 */
#include "army/SelecDoor.h"
#include "platform/data/DataCheck.h"

#include <algorithm>

#include "army/LevelUpManager.h"
#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "combat/HealthObject.h"
#include "kit/LoggerSTD/MyLogger.h"
#include "platform/core/Debug.h"
#include "platform/physics/Physics.h"
#include "platform/tween/Tween.h"
#include "platform/audio/AudioSystem.h"

using namespace engine;
using Scripts::TamskGameKit::LoggerSTD::MyLogger;
using Scripts::TamskGameKit::Manager::LevelUpManager;
using Scripts::TamskGameKit::Tools::HealthObject;
using Scripts::TamskGameKit::Tools::LevelUpdater;

namespace {

// Kills a soldier through its health, so its death handling runs.
void Kill(GameObject* go) {
    // Deals exactly the remaining hit points, so 30 hp takes 30 damage. A unit already at 0 is
    // left alone, so its death is not triggered again.
    if (auto* h = go->GetComponent<HealthObject>(); h && h->hp != 0) h->TakeDamage(h->hp);
}

void SetRunning(GameObject* go) {
    if (auto* c = go->GetComponent<ModelChild>())
        if (Animator* a = c->anim.get()) a->SetBool("StartRun", true);
}

}  // namespace

void SelecDoor::OnTriggerEnter(Collider* other) {
    GameObject* go = other ? other->gameObject() : nullptr;
    // isFirst is only read here; Upgrade and Downgrade clear it themselves, and would return at
    // once if it were cleared before they run.
    if (!isFirst || !go || !go->CompareTag("Player")) return;
    Debug::Log("Trigger==>" + go->name());
    // Switched off before the army changes, so the soldiers following behind do not enter the same
    // trigger.
    if (auto* own = GetComponent<Collider>()) own->set_enabled(false);
    ModelParent* army = ModelParent::Instance.get();
    if (!army) return;
    // With the pair at x = 0, a soldier at -0.5 upgrades; one at exactly 0 downgrades, because the
    // comparison is strict.
    if (go->transform()->position().x < transform()->position().x) {
        Debug::Log("----------升级");
        Audio::Raise("door_up");
        Upgrade(army->childList);
        PlayDoorAnimation(leftDoor.get());
    } else {
        Debug::Log("------------降级");
        Audio::Raise("door_down");
        Downgrade(army->childList);
        PlayDoorAnimation(rightDoor.get());
    }
}

void SelecDoor::Upgrade(ObjList& list) {
    if (!isFirst) return;
    isFirst = false;
    // The copies are strays: they join (and merge) through the soldiers' own contact rule.
    const ObjList entries = list;
    // Walking the copy means a clone that joins the army meanwhile can neither disturb the loop
    // nor be cloned in turn.
    for (const Ref<GameObject>& r : entries) {
        GameObject* go = r.get();
        if (!go) continue;
        auto* lu = go->GetComponent<LevelUpdater>();
        // Level 3 gets no copy: an army of levels 1, 1, 2, 3 yields three clones, of levels 1, 1
        // and 2.
        if (!lu || lu->level == 3) continue;
        GameObject* copy = Instantiate(go, go->transform()->parent());
        if (!copy) continue;
        // The original is already in the army, so the clone's flag is cleared to make it count as
        // a stray that contact can recruit.
        if (auto* c = copy->GetComponent<ModelChild>()) c->isOnQuene = false;
        // Offsets the clone by 0.5 so it does not start in exactly the same place as its original.
        copy->transform()->Translate(Vector3(0, 0.5f, 0));
    }
}

// Works in two passes so that soldiers lowered to level 1 survive: levels 1, 1, 2, 3 lose both
// level-1 soldiers first, then 3 becomes 2 and 2 becomes 1. Merging the passes over a live list
// would risk killing the replacements.
void SelecDoor::Downgrade(ObjList& list) {
    if (!isFirst) return;
    // Cleared ahead of the empty check, so an empty army uses up the pair as well.
    isFirst = false;
    if (list.empty()) return;
    ModelParent* army = ModelParent::Instance.get();
    ObjList& childList = army ? army->childList : list;
    GameObject* first = list.front().get();
    // Read before the first pass, since that pass may kill the very soldier whose parent the
    // replacements need.
    Transform* home = first ? first->transform()->parent() : (army ? army->transform() : nullptr);

    // Deaths take entries out of the list while we walk it: walk a copy, from the end.
    const ObjList pass1(list.rbegin(), list.rend());
    for (const Ref<GameObject>& r : pass1) {
        GameObject* go = r.get();
        auto* lu = go ? go->GetComponent<LevelUpdater>() : nullptr;
        if (!lu || lu->level != 1) continue;
        Kill(go);
        EraseObject(childList, go);
        MyLogger::Log("RemoveCurrent=====>" + go->name());
    }

    // A fresh snapshot, taken after the deaths above, so the soldiers removed there are not
    // visited again.
    const ObjList pass2(list.rbegin(), list.rend());
    for (const Ref<GameObject>& r : pass2) {
        GameObject* e = r.get();
        auto* lu = e ? e->GetComponent<LevelUpdater>() : nullptr;
        if (!lu || lu->level <= 1) continue;
        // The template is looked up before the kill; the other order would lose the soldier when
        // there is none.
        Prefab lower = LevelUpManager::Instance().GetLevelSoldier(*lu, lu->level - 1);
        if (!lower) {
            // Nothing to become: the soldier keeps its level rather than vanish.
            Debug::LogWarning("SelecDoor " + gameObject()->name() + ": no template for " + lu->ToString() +
                              " one level lower; " + e->name() + " is skipped");
            continue;
        }
        // The position is saved while the soldier is still alive, for its replacement to take
        // over.
        const Vector3 at = e->transform()->position();
        Kill(e);
        // Hides the old soldier at once, so it does not stand in the same spot as its replacement
        // while its death is handled.
        e->SetActive(false);
        EraseObject(childList, e);
        MyLogger::Log("KillCurrent=====>" + e->name());
        GameObject* made = Instantiate(lower, home);
        if (!made) continue;
        made->transform()->set_position(at + Vector3(0, 0.1f, 0));
        MyLogger::Log("NewAdd=====>" + made->name());
        SetRunning(made);
        // An army soldier from the start, so no touch can recruit (and merge) it a second time.
        if (auto* c = made->GetComponent<ModelChild>()) c->isOnQuene = true;
        childList.emplace_back(made);
        if (army)
            if (FramingGroup* g = army->targetGroup.get()) g->AddMember(made->transform(), 1.0f, 1.0f);
    }
    // The army's level is refreshed once, after both passes have settled the list.
    if (army) army->UpdateLevel();
}

void SelecDoor::PlayDoorAnimation(Transform* door) {
    if (!door) return;
    // Two yoyo loops of 0.1 s take the door to `scale` and back, so it ends at the size it started
    // with.
    TweenScale(door, scale, 0.1f).SetLoops(2, LoopType::Yoyo);
}

// Appends to the three lists without emptying them, and passes over entries whose level is not 1,
// 2 or 3.
void SelecDoor::GetLevelList(const ObjList& list) {
    for (const Ref<GameObject>& r : list) {
        GameObject* go = r.get();
        auto* lu = go ? go->GetComponent<LevelUpdater>() : nullptr;
        if (!lu) continue;
        if (lu->level == 1) level1.push_back(go);
        else if (lu->level == 2) level2.push_back(go);
        else if (lu->level == 3) level3.push_back(go);
    }
}

// Levels count from 1 and the lists from 0, so level 3 reads index 2. Level 0, or a level beyond
// the list, gives nullptr. Types other than the two soldier types use LevelDinosaurList.
Prefab SelecDoor::GenerateModel(CharacterType type, int level) {
    const std::vector<Prefab>& from = type == CharacterType::RangedSoldier  ? LevelRangedSoldierList
                                      : type == CharacterType::MeleeSoldier ? LevelMeleeSoldierList
                                                                            : LevelDinosaurList;
    if (level < 1 || level > (int)from.size()) return nullptr;
    return from[(size_t)level - 1];
}

// Adds a new army soldier of the model's own type and level at the model's position; the model
// itself stays untouched. Returns nullptr, with nothing added to the army, when the army, the
// LevelUpdater or the template is lacking.
GameObject* SelecDoor::InstantiateUpadetModel(GameObject* model) {
    ModelParent* army = ModelParent::Instance.get();
    auto* lu = model ? model->GetComponent<LevelUpdater>() : nullptr;
    if (!army || !lu) return nullptr;
    Prefab p = GenerateModel(lu->type, lu->level);
    GameObject* made = p ? Instantiate(p, model->transform()->position(), Quaternion::identity(), army->transform()) : nullptr;
    if (!made) return nullptr;
    army->childList.emplace_back(made);
    if (FramingGroup* g = army->targetGroup.get()) g->AddMember(made->transform(), 1.0f, 1.0f);
    if (auto* c = made->GetComponent<ModelChild>()) c->isOnQuene = true;
    SetRunning(made);
    return made;
}

void SelecDoor::Reflect(Type<SelecDoor>& t) {
    t.base<Component>()
        .field("level1", &SelecDoor::level1)
        .field("level2", &SelecDoor::level2)
        .field("level3", &SelecDoor::level3)
        .field("LevelMeleeSoldierList", &SelecDoor::LevelMeleeSoldierList)
        .field("LevelRangedSoldierList", &SelecDoor::LevelRangedSoldierList)
        .field("LevelDinosaurList", &SelecDoor::LevelDinosaurList)
        .field("leftDoor", &SelecDoor::leftDoor)
        .field("rightDoor", &SelecDoor::rightDoor)
        .field("scale", &SelecDoor::scale)
        .field("isFirst", &SelecDoor::isFirst)
        .check(&SelecDoor::CheckData);
}
// Stops at the first problem found. The null checks have to come first because the later tests
// read both doors' positions.
void SelecDoor::CheckData(DataReport& r) const {
    if (!leftDoor) return r.Field("leftDoor", "not set: the upgrade door of the pair");
    if (!rightDoor) return r.Field("rightDoor", "not set: the downgrade door of the pair");
    if (leftDoor.get() == rightDoor.get()) return r.Field("rightDoor", "the same door as leftDoor: the pair needs two doors");
    // The army picks a door by its side in world x.
    if (!(leftDoor->position().x < rightDoor->position().x))
        return r.Field("leftDoor", "stands right of rightDoor: the upgrade door is on the left of the road, as the army picks a door by its side");
    if (!HasCollider(gameObject(), true)) return r.OnObject("Collider", "a door pair needs a trigger collider spanning both doors");
}

