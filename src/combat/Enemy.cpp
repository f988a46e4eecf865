/*
 * Runs an opposing unit from start to death, with the unit's kind read from its LevelUpdater.
 * Start finds the components it works with, fills the health and subscribes to the HealthObject,
 * whose events then drive the rest: a hit raises a sound and may bring up the boss's bar, and
 * death plays the shared effects before branching by kind. A wall stays as an object with its
 * collider and renderer off, while melee and ranged enemies are destroyed after a fade.
 * StartAttack sets the pose and hands the striking to the AttackObject.
 */
#include "combat/Enemy.h"
#include "platform/anim/Animator.h"
#include "army/LevelUpdater.h"
#include "platform/data/DataCheck.h"

#include <algorithm>

#include "army/ModelParent.h"
#include "army/ParticleManager.h"
#include "effects/ImpactFeel.h"
#include "effects/ObjectAutoFadeout.h"
#include "combat/AttackObject.h"
#include "combat/BlockHPBar.h"
#include "combat/HealthObject.h"
#include "platform/core/Debug.h"
#include "platform/physics/Physics.h"
#include "platform/tween/Tween.h"
#include "ui/LevelPanels.h"
#include "platform/audio/AudioSystem.h"

using namespace engine;
using namespace Scripts::TamskGameKit::Tools;
using Scripts::TamskGameKit::UI::Panel::GamePanel;

namespace {
// The sound event of a wall, a boss or another enemy ("" for none).
bool IsBoss(const LevelUpdater* lu) { return lu && lu->type == CharacterType::MeleeEnemy && lu->extra == "Boss"; }

// A missing LevelUpdater and a null name both end up as "", so the result is never a null pointer;
// Assaulted passes null for ordinary enemies, whose hits name no sound here.
const char* SoundOf(const LevelUpdater* lu, const char* wall, const char* boss, const char* other) {
    const char* e = !lu ? nullptr
                    : lu->type == CharacterType::Wall ? wall
                    : lu->type == CharacterType::MeleeEnemy && lu->extra == "Boss" ? boss
                                                                                    : other;
    return e ? e : "";
}
}  // namespace

void Enemy::Start() {
    // Must come first: it sets the health reference that the listeners are added through.
    Init();
    if (HealthObject* h = health.get()) {
        h->OnDead.Add<&Enemy::Dead>(this);
        h->OnAssaulted.Add<&Enemy::Assaulted>(this);
    }
}

void Enemy::Init() {
    health = GetComponent<HealthObject>();
    m_levelUpdater = GetComponent<LevelUpdater>();
    if (HealthObject* h = health.get()) {
        // The level's hit points win over the authored maxHp, which is used only without a
        // LevelUpdater. The unit starts full, with current and maximum equal.
        const int hp = m_levelUpdater ? m_levelUpdater->attribute.hp : h->maxHp;
        h->SetHealthStatu(hp, hp);
    }
    // A static unit leaves anim and attackObject null, which is why later uses test them.
    if (!isStatic) {
        anim = GetComponentInChildren<Animator>();
        attackObject = GetComponent<AttackObject>();
    }
}

void Enemy::StartAttack(HealthObject* target, bool isRanged) {
    if (isStatic) return;
    // A dead unit must not begin a new attack while its fall is playing.
    if (HealthObject* h = health.get(); h && h->healthStatu == HealthStatu::Dead) return;
    if (Animator* a = anim.get()) {
        a->SetBool("Attack", true);
        a->Play("Attack");
    }
    AttackObject* ao = attackObject.get();
    if (!ao) return;
    if (!isRanged) {
        ao->StartAutoAttack(target);
    } else {
        // A missing target is passed on as null; the log line below, which says that a ranged
        // attack has begun, then gives level 0.
        ao->StartAutoShoot(target ? target->transform() : nullptr);
        auto* lu = target ? target->GetComponent<LevelUpdater>() : nullptr;
        Debug::Log("--------------开启远程攻击" + std::to_string(lu ? lu->level : 0));
    }
}

void Enemy::StopAttack() { StopAttackPose(transform(), anim.get(), false); }

GameObject* Enemy::FindNearestChild() {
    ModelParent* army = ModelParent::Instance;
    // Living melee soldiers come first at any distance: with one 8 units away and a ranged soldier
    // at 3, the melee one is returned.
    return army ? NearestLiving(army->meleeSoldierList, army->rangedSoldierList, transform()->position()) : nullptr;
}

GameObject* Enemy::FindNearestChild(const std::vector<Ref<GameObject>>& list) {
    return NearestLiving(list, transform()->position());
}

void Enemy::FindSoliderAttack() {
    for (Collider* c : Physics::OverlapSphere(transform()->position(), m_Radius, m_MagneticLayers)) {
        GameObject* go = c->gameObject();
        // Only the collider's own object is asked, so a collider on a child without a LevelUpdater
        // is skipped.
        auto* lu = go->GetComponent<LevelUpdater>();
        if (!lu) continue;
        if (lu->type == CharacterType::MeleeSoldier) meleeSoldierList.emplace_back(go);
        else if (lu->type == CharacterType::RangedSoldier) rangedSoldierList.emplace_back(go);
    }
}

void Enemy::WallShowHp() {
    // The kind is tested before the flag is cleared, so calling this on another kind leaves the
    // flag for BossShowHp.
    if (!isFirstAssaulted || !m_levelUpdater || m_levelUpdater->type != CharacterType::Wall) return;
    if (GamePanel* panel = GamePanel::Instance()) panel->ShowWallBar(health.get());
    isFirstAssaulted = false;
}

void Enemy::BossShowHp() {
    if (!isFirstAssaulted || !IsBoss(m_levelUpdater.get())) return;
    isFirstAssaulted = false;
    if (GamePanel* panel = GamePanel::Instance()) panel->ShowBossBar(health.get());
}

void Enemy::Assaulted(HealthObject* target) {
    Audio::Raise(SoundOf(m_levelUpdater.get(), "wall_hit", "boss_hit", nullptr));
    // HealthObject raises OnAssaulted after lowering hp and before OnTakeDamage, so the bar is
    // asked for with the first hit already taken off and before that hit's damage listeners run.
    BossShowHp();
    Debug::Log("--------Assaulted-------" + (target ? target->gameObject()->name() : std::string()));
}

void Enemy::Dead(HealthObject*) {
    ModelParent* army = ModelParent::Instance;
    LevelUpdater* lu = m_levelUpdater.get();
    // The kind decides everything below, so without a LevelUpdater the death has no effect here.
    if (!lu) return;
    Audio::Raise(SoundOf(lu, "wall_collapse", "boss_fall", "enemy_fall"));
    if (lu->type == CharacterType::Wall) Scripts::TamskGameKit::Utils::ImpactFeel::WallCollapsed();
    if (IsBoss(lu)) {
        Scripts::TamskGameKit::Utils::ImpactFeel::BossFell();
        if (CanvasGroup* g = cg.get()) TweenFade(g, 0.0f, 0.5f);
        // The boss is a MeleeEnemy, so besides calling up the win panel here it goes through the
        // ordinary enemy branch below.
        if (army) army->ShowWinPanel(2.0f);
    }
    if (ParticleManager* pm = ParticleManager::Instance) {
        // A boss without a bossEffect is treated as an ordinary unit here: mergeEffect, 2.0 and
        // double size.
        const bool bossFall = lu->type == CharacterType::MeleeEnemy && lu->extra == "Boss" && pm->bossEffect;
        if (GameObject* fx = pm->PlayCustomeEffect(transform()->position() + Vector3(0, 1, 0), Vector3(0, 0, -1),
                                                   bossFall ? pm->bossEffect : pm->mergeEffect, bossFall ? 3.0f : 2.0f))
            if (!bossFall) fx->transform()->set_localScale(Vector3(2, 2, 2));
    }
    switch (lu->type) {
    case CharacterType::Wall: {
        if (CanvasGroup* g = cg.get()) TweenFade(g, 0.0f, 0.5f);
        // Seckill runs other units' death listeners, so the loop walks a copy that they cannot
        // change under it.
        const auto bound = lifeBindList;
        for (const auto& r : bound)
            if (HealthObject* h = r.get()) h->Seckill();
        if (GameObject* broken = brokenRoot.get()) {
            broken->SetActive(true);
            for (Rigidbody* rb : broken->GetComponentsInChildren<Rigidbody>())
                rb->AddExplosionForce(500.0f, transform()->position(), 10.0f, 0.0f, ForceMode::Force);
        }
        if (auto* box = GetComponent<BoxCollider>()) box->set_enabled(false);
        // Kinematic, so that forces and gravity no longer move the wall's body once its collider
        // is off.
        if (auto* rb = GetComponent<Rigidbody>()) rb->set_isKinematic(true);
        if (Renderer* r = wallRdr.get()) r->set_enabled(false);
        if (army) {
            EraseObject(army->meleeEnemyList, gameObject());
            // Each army child with an AttackObject loses its target, whatever it was, so none
            // keeps aiming at the fallen wall.
            for (const auto& c : army->childList)
                if (GameObject* go = c.get())
                    if (auto* ao = go->GetComponent<AttackObject>()) ao->target = nullptr;
        }
        break;
    }
    case CharacterType::RangedEnemy:
    case CharacterType::MeleeEnemy:
        if (army) {
            EraseObject(lu->type == CharacterType::RangedEnemy ? army->rangedEnemyList : army->meleeEnemyList, gameObject());
            army->ReportEnemyDead(lu->level);
        }
        // A static enemy has no controller to play its fall on.
        if (Animator* a = anim.get()) a->Play("Dead");
        // The body falls, then fades out before it goes.
        Scripts::TamskGameKit::Utils::ObjectAutoFadeout::Add(gameObject(), 1.0f, 0.5f);
        // The fadeout's 1.0 and 0.5 add up to this 1.5, so the times have to change together.
        Destroy(gameObject(), 1.5f);
        break;
    default:
        break;
    }
}

void Enemy::Reflect(Type<Enemy>& t) {
    t.base<Component>()
        .field("isStatic", &Enemy::isStatic)
        .field("wallRdr", &Enemy::wallRdr)
        .field("m_MagneticLayers", &Enemy::m_MagneticLayers)
        .field("m_Radius", &Enemy::m_Radius)
        .field("lifeBindList", &Enemy::lifeBindList)
        .field("brokenRoot", &Enemy::brokenRoot)
        .field("cg", &Enemy::cg)
        .method("Init", &Enemy::Init)
        .method("StopAttack", &Enemy::StopAttack)
        .method("FindSoliderAttack", &Enemy::FindSoliderAttack)
        .method("WallShowHp", &Enemy::WallShowHp)
        .check(&Enemy::CheckData);
}
// Stops at the first problem, so one run reports at most one per enemy, and the component tests
// come before the code that reads through them.
void Enemy::CheckData(DataReport& r) const {
    GameObject* go = gameObject();
    if (go->tag() != "Enemy") return r.OnObject("tag", "an enemy carries the tag \"Enemy\" (got \"" + go->tag() + "\"): what soldiers and towers aim at");
    auto* u = go->GetComponent<LevelUpdater>();
    if (!u) return r.OnObject("LevelUpdater", "an enemy needs a LevelUpdater (its kind, level and hit points)");
    if (!go->GetComponent<HealthObject>()) return r.OnObject("HealthObject", "an enemy needs a HealthObject");
    if (u->type == CharacterType::MeleeSoldier || u->type == CharacterType::RangedSoldier)
        return r.Add(u, "LevelUpdater.type", "an enemy of a soldier's kind: enemies are MeleeEnemy, RangedEnemy or Wall");
    if (u->type == CharacterType::Boss)
        return r.Add(u, "LevelUpdater.type", "the kind Boss is not used by fights: the boss is a MeleeEnemy whose extra is \"Boss\"");
    if (!isStatic) {
        auto* a = go->GetComponent<AttackObject>();
        if (!a) return r.OnObject("AttackObject", "an enemy that is not static needs an AttackObject to strike");
        if (a->damage < 1)
            return r.Add(a, "AttackObject.damage", "must be above 0 for an enemy that is not static (got " + std::to_string(a->damage) + "): its strikes would take nothing");
        if (!go->GetComponentInChildren<Animator>(true))
            return r.OnObject("Animator", "an enemy that is not static needs an animator: its strikes come from the attack animation");
    }
    if (u->type == CharacterType::Wall) {
        if (!brokenRoot) return r.Field("brokenRoot", "not set: the pieces the wall breaks into");
        if (!wallRdr) return r.Field("wallRdr", "not set: the intact wall hidden when it falls");
    }
    for (size_t i = 0; i < lifeBindList.size(); ++i) {
        const std::string field = "lifeBindList[" + std::to_string(i) + "]";
        HealthObject* h = lifeBindList[i].get();
        if (!h) return r.Field(field, "an empty entry: each entry is a unit that falls with this one");
        if (!h->GetComponent<Enemy>()) return r.Field(field, ObjectPath(h->gameObject(), r.root()) + " has no Enemy: units bound to the wall shoot from it");
    }
}

