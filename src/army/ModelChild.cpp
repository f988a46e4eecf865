/*
 * Runs one soldier from recruitment to death. A touched stray joins the army in OnCollisionEnter:
 * it either goes onto the army's childList or walks to a matching soldier in MergeMove and is
 * replaced by the merged unit. That walk is a coroutine on the soldier that made the contact, so
 * hostedWalks_ records the pairs under way and OnDestroy returns them to the army if the host goes
 * first. Start must run Init before it subscribes Dead, because Init finds the health object.
 */
#include "army/ModelChild.h"
#include "platform/physics/Physics.h"
#include "platform/data/DataCheck.h"

#include <algorithm>
#include <cmath>

#include "army/LevelUpManager.h"
#include "army/ModelParent.h"
#include "army/ParticleManager.h"
#include "effects/ImpactFeel.h"
#include "effects/ObjectAutoFadeout.h"
#include "platform/core/Debug.h"
#include "platform/tween/Tween.h"
#include "platform/audio/AudioSystem.h"

using namespace engine;
using Scripts::TamskGameKit::Manager::LevelUpManager;

// A soldier without a health object counts as alive.
bool ModelChild::IsDead() const {
    HealthObject* h = healthObject.get();
    return h && h->IsDead();
}

void ModelChild::Awake() {
    Animator* a = GetComponent<Animator>();
    if (!a) a = GetComponentInChildren<Animator>(true);
    anim = a;
}

void ModelChild::Start() {
    Debug::Log("---------重新加载--------");
    Init();
    Debug::Log("------初始化-----------");
    // Init has just set healthObject; subscribing earlier would find it empty and Dead would not
    // be called.
    if (HealthObject* h = healthObject.get()) h->OnDead.Add<&ModelChild::Dead>(this);
    materialAnimations.clear();
    for (MaterialAnimation* m : GetComponentsInChildren<MaterialAnimation>(true)) materialAnimations.emplace_back(m);
}

void ModelChild::Init() {
    parent = ModelParent::Instance.get();
    if (ModelParent* p = parent.get()) {
        Debug::Log("-----------------Parent ID" + std::to_string(p->gameObject()->GetInstanceID()));
        // Copied once; without an army the soldier keeps its own value, which MergeMove uses.
        mergerSpeed = p->mergerSpeed;
    }
    rb = GetComponent<Rigidbody>();
    healthObject = GetComponent<HealthObject>();
    m_levelUpdater = GetComponent<LevelUpdater>();
    // Current and full health both start at the unit's base hit points.
    if (HealthObject* h = healthObject.get())
        if (LevelUpdater* u = m_levelUpdater.get()) h->SetHealthStatu(u->attribute.hp, u->attribute.hp);
    BindAttackObject();
}

void ModelChild::FixedUpdate() {
    if (Rigidbody* r = rb.get()) {
        // Cleared each physics step so that pushes from contacts do not build up into drift.
        r->set_velocity(Vector3::zero());
        // The army keeps its formation apart in code; its bodies need no contacts among themselves.
        ModelParent* army = parent.get();
        r->set_crowd(army && army->InFormation(*this) ? army->crowdId() : 0);
    }
    // Height 0 relative to the parent: members follow the army object up and down (its jumps).
    Transform* t = transform();
    Vector3 p = t->localPosition();
    if (p.y == 0.0f) return;  // standing: leave the pose alone so physics need not take it again
    // A 0.02 s step gives 0.12, so a height of 1 drops to 0.88. The clamp keeps a long step from
    // overshooting.
    const float k = Mathf::Clamp(Time::deltaTime() * 6.0f, 0.0f, 1.0f);
    // Lerp alone only approaches zero; snapping the last bit lets the early return above take
    // effect.
    p.y = std::fabs(p.y) < 1e-4f ? 0.0f : Mathf::Lerp(p.y, 0.0f, k);
    t->set_localPosition(p);
}

// Runs on the soldier that was touched or did the touching, while other is the stray being taken
// in. The stray is marked and moved under the army first, then either paired for a merge or added
// to the formation.
void ModelChild::OnCollisionEnter(const Collision& collision) {
    GameObject* otherObj = collision.gameObject;
    if (!otherObj || !otherObj->CompareTag("Player")) return;
    auto* other = otherObj->GetComponent<ModelChild>();
    if (!other || other->isOnQuene) return;
    ModelParent* army = ModelParent::Instance.get();
    if (!army || army->IsBeingDestroyed()) return;

    other->ChangModelColor();
    // Set before the rest so that another contact with the same stray returns at the check above
    // instead of recruiting it twice.
    other->isOnQuene = true;
    Audio::Raise("recruit");
    otherObj->transform()->SetParent(army->transform(), true);
    otherObj->transform()->set_rotation(Quaternion::LookRotation(Vector3::forward()));
    if (Animator* a = other->anim.get()) a->SetBool("StartRun", true);
    army->UpdateLevel();

    auto* otherUpdater = otherObj->GetComponent<LevelUpdater>();
    // The stray is added to childList only further down, after this search for a partner.
    LevelUpdater* partner = otherUpdater ? army->FindSameTypeInChildList(otherUpdater, otherUpdater->extra) : nullptr;
    LevelUpManager& levels = LevelUpManager::Instance();
    // A pair without a recipe joins like a pair that may not merge.
    Prefab updater =
        partner && levels.IsCanMerge(*partner, *otherUpdater) ? levels.MergeTwoSoldier(*partner, *otherUpdater) : nullptr;
    if (updater) {
        // Off the list, the partner cannot be picked from it for a second merge during the walk.
        // Both bodies turn kinematic because MergeMove sets the position directly and physics
        // should not push them.
        EraseObject(army->childList, partner->gameObject());
        if (auto* r = partner->GetComponent<Rigidbody>()) r->set_isKinematic(true);
        if (auto* r = otherObj->GetComponent<Rigidbody>()) r->set_isKinematic(true);
        StartCoroutine(MergeMove(otherObj->transform(), partner->transform(), updater));
        return;
    }
    if (FramingGroup* g = army->targetGroup.get()) g->AddMember(otherObj->transform(), 1.0f, 1.0f);
    army->childList.emplace_back(otherObj);
    army->UpdateLevel();
    // Slides the newcomer to the army's own z within a second; FixedUpdate settles its height.
    TweenLocalMoveZ(otherObj->transform(), 0.0f, 1.0f);
}

void ModelChild::ChangModelColor() {
    for (const Ref<MaterialAnimation>& m : materialAnimations)
        if (MaterialAnimation* a = m.get()) a->SetColor({0, 0, 0, 0});
}

// Walks are found by id, since their places in the vector shift as others end.
void ModelChild::ForgetWalk(int id) {
    std::erase_if(hostedWalks_, [id](const HostedWalk& w) { return w.id == id; });
}

// Moves one soldier of the pair to the other, then has the army replace both with the merged unit.
// It holds Refs because either soldier may be destroyed between frames.
Routine ModelChild::MergeMove(Ref<Transform> moveTrans, Ref<Transform> targetTrans, Prefab updater) {
    const int walk = ++walkSerial_;
    hostedWalks_.push_back({walk, moveTrans, targetTrans});
    // Takes the walk off the record, then hands whichever of the two still exist back to the army.
    auto giveUp = [&] {
        ForgetWalk(walk);
        if (ModelParent* army = ModelParent::Instance.get()) {
            if (moveTrans) army->Readmit(moveTrans->gameObject());
            if (targetTrans) army->Readmit(targetTrans->gameObject());
        }
    };
    // Must come before the loop condition, which reads both transforms.
    if (ModelParent::MergePairBroken(moveTrans, targetTrans)) {
        giveUp();
        co_return;
    }
    while (Vector3::Distance(moveTrans->position(), targetTrans->position()) > 0.2f) {
        co_await Wait::Frame();
        // A frame has passed, so either soldier may be gone; check again before using their
        // positions.
        if (ModelParent::MergePairBroken(moveTrans, targetTrans)) {
            giveUp();
            co_return;
        }
        // With a speed of 5 and a frame of 0.02 s, k is 0.1 and a gap of 2 shrinks to 1.8. At 1
        // the mover lands on the target.
        const float k = Mathf::Clamp(Time::deltaTime() * mergerSpeed, 0.0f, 1.0f);
        moveTrans->set_position(Vector3::Lerp(moveTrans->position(), targetTrans->position(), k));
    }
    // Forgotten before FinishMerge: if finishing destroys this host, OnDestroy must not readmit
    // the pair just merged.
    ForgetWalk(walk);
    ModelParent* army = ModelParent::Instance.get();
    if (!army) co_return;
    GameObject* made = army->FinishMerge(moveTrans.get(), targetTrans.get(), updater, transform()->position() + Vector3::up());
    if (!made) co_return;
    auto* madeUpdater = made->GetComponent<LevelUpdater>();
    // Merges can chain: if the new unit already has a match in the army, it goes straight into
    // another merge instead of onto the list.
    if (madeUpdater && army->FindSameTypeInChildList(madeUpdater, madeUpdater->extra)) {
        army->MergeModel(madeUpdater);
    } else {
        army->childList.emplace_back(made);
        army->UpdateLevel();
    }
}

void ModelChild::OnDestroy() {
    ModelParent* army = parent.get();
    if (!army || army->IsBeingDestroyed()) return;
    // The merge walks hosted here cannot finish: every pair goes back into the army. Its own last
    // walk may be what destroys this soldier, while another it hosts is still on its way.
    const std::vector<HostedWalk> walks = std::move(hostedWalks_);
    // A moved-from vector has unspecified contents, so it is emptied explicitly. The loop below
    // runs on the local copy, whatever Readmit does to this object.
    hostedWalks_.clear();
    for (const HostedWalk& w : walks)
        for (const Ref<Transform>& t : {w.move, w.target})
            if (t && t.get() != transform()) army->Readmit(t->gameObject());
    // The last soldier's entry stays on the list; Dead applies the same limit.
    if (army->childList.size() > 1) {
        EraseObject(army->childList, gameObject());
        if (FramingGroup* g = army->targetGroup.get()) g->RemoveMember(transform());
    }
}

// Called through OnDead. Takes the soldier out of the army at once, while its body stays for the
// fall and fade.
void ModelChild::Dead(HealthObject* health) {
    ModelParent* army = ModelParent::Instance.get();
    if (ParticleManager* pm = ParticleManager::Instance.get()) {
        if (GameObject* fx = pm->PlayCustomeEffect(transform()->position() + Vector3(0, 0.5f, 0), Vector3(0, 0, -1),
                                                   pm->mergeEffect, 2.0f)) {
            fx->transform()->set_localScale({2, 2, 2});
            fx->transform()->SetParent(transform(), true);
        }
    }
    LevelUpdater* u = m_levelUpdater.get();
    // Without a LevelUpdater the level is 0, so the army's total does not change.
    const int level = u ? u->level : 0;
    if (army) {
        army->UpdateTotalLevel(-level);
        // Out of the army object (that is what the failure check counts); without a scene parent the
        // army's own parent keeps it inside the level.
        Transform* out = army->sceneParent.get();
        if (!out) out = army->transform()->parent();
        transform()->SetParent(out, true);
        if (army->childList.size() > 1) {
            EraseObject(army->childList, gameObject());
            if (FramingGroup* g = army->targetGroup.get()) g->RemoveMember(transform());
        }
        // The lists by kind have no such limit: even the last soldier is taken off its own.
        if (u && u->type == Scripts::TamskGameKit::Tools::CharacterType::RangedSoldier) EraseObject(army->rangedSoldierList, gameObject());
        if (u && u->type == Scripts::TamskGameKit::Tools::CharacterType::MeleeSoldier) EraseObject(army->meleeSoldierList, gameObject());
    }
    Audio::Raise("soldier_fall");
    Scripts::TamskGameKit::Utils::ImpactFeel::SoldierLost();
    if (Animator* a = anim.get()) a->Play("Dead");
    // The body stays in the scene for another 1.5 seconds; kinematic and without its collider, it
    // neither gets pushed nor touches anything.
    if (Rigidbody* r = rb.get()) r->set_isKinematic(true);
    if (Collider* c = GetComponent<Collider>()) c->set_enabled(false);
    // The body falls, then fades out before it goes.
    Scripts::TamskGameKit::Utils::ObjectAutoFadeout::Add(gameObject(), 1.0f, 0.5f);
    // Equals the 1.0 and 0.5 passed to the fade; change them together.
    Destroy(gameObject(), 1.5f);
}

void ModelChild::Reflect(Type<ModelChild>& t) {
    t.base<Component>()
        .field("isOnQuene", &ModelChild::isOnQuene)
        .method("Init", &ModelChild::Init)
        .method("ChangModelColor", &ModelChild::ChangModelColor)
        .method("StopAttack", &ModelChild::StopAttack);
    ReflectBattle(t);
    t.check(&ModelChild::CheckData);
}
// Stops at the first problem, so later checks can rely on earlier ones: the animator is known to
// exist when its parameter is looked up.
void ModelChild::CheckData(DataReport& r) const {
    GameObject* go = gameObject();
    if (go->tag() != "Player") return r.OnObject("tag", "a soldier carries the tag \"Player\" (got \"" + go->tag() + "\"): what strays, doors and enemies find it by");
    if (!go->GetComponent<Rigidbody>()) return r.OnObject("Rigidbody", "a soldier needs a rigid body for its contacts");
    if (!HasCollider(go, false)) return r.OnObject("Collider", "a soldier needs a solid (not trigger) collider for its contacts");
    Animator* a = go->GetComponentInChildren<Animator>(true);
    if (!a || !a->controller) return r.OnObject("Animator", "a soldier needs an animator with a controller (its run, attack and death)");
    if (!a->HasParameter("StartRun")) return r.Add(a, "Animator.controller", "the soldier's controller has no boolean parameter \"StartRun\"");
    if (!go->GetComponent<LevelUpdater>()) return r.OnObject("LevelUpdater", "a soldier needs a LevelUpdater (its kind and level)");
    // A stray is recruited by a touch; inside the army it would be touched at once.
    if (isOnQuene) return;
    Transform* up = go->transform()->parent();
    const ModelParent* army = up ? up->GetComponentInParent<ModelParent>() : nullptr;
    if (!army) return;
    // A listed soldier or a child of the army object: the army's own rule names those.
    for (auto& c : army->childList)
        if (c.get() == go) return;
    // Only an unlisted stray deeper down, for example under a holder object inside the army,
    // reaches the report below.
    if (up == army->transform()) return;
    return r.Field("isOnQuene", "a stray (isOnQuene false) stands inside the army: a soldier the army does not list");
}

