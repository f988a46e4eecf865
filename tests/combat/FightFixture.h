// A world with an army, its soldiers and their enemies built in code, driven by the shipped
// animation controllers, so strikes come from the attack animations as in the game.
#pragma once

#include <string>

#include "support/GameWorld.h"
#include "army/LevelUpdater.h"
#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "army/ParticleManager.h"
#include "combat/AttackObject.h"
#include "combat/Enemy.h"
#include "combat/HealthObject.h"
#include "platform/anim/Animator.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "platform/physics/Physics.h"

namespace testing_support {

// Soldier and Foe both build on Unit and then register the result with the army. Tests normally
// step a couple of frames after creating fighters, so that their components are set up before the
// first strike.
class FightTest : public GameWorld {
protected:
    using CharacterType = Scripts::TamskGameKit::Tools::CharacterType;
    using HealthObject = Scripts::TamskGameKit::Tools::HealthObject;
    using AttackObject = Scripts::TamskGameKit::Tools::AttackObject;
    using LevelUpdater = Scripts::TamskGameKit::Tools::LevelUpdater;

    void SetUp() override {
        GameWorld::SetUp();
        // The level comes first because the effects, the scene parent, the army and the enemies
        // are all created beneath it.
        level = engine::GameObject::Create("Level")->transform();
        auto* fx = engine::GameObject::Create("Effects", level)->AddComponent<ParticleManager>();
        std::string err;
        // A minimal template made from text stands in as the merge effect, so no effect file has
        // to be loaded.
        effect = engine::Template::Parse(R"({"name": "Puff"})", "Test/Puff", "Puff.json", err);
        fx->mergeEffect = effect;
        scene = engine::GameObject::Create("SceneParent", level)->transform();
        armyObject = engine::GameObject::Create("Army", level);
        army = armyObject->AddComponent<ModelParent>();
        army->sceneParent = scene;
    }

    // A soldier in the army at `pos`, with the shipped controller of its kind.
    ModelChild* Soldier(const std::string& name, CharacterType type, int hp, int damage, engine::Vector3 pos, int level = 1) {
        // Only the ranged soldier type gets the ranged controller; any other type passed here gets
        // the melee one.
        engine::GameObject* go = Unit(name, "Player", type, level, hp, damage, pos, armyObject->transform(),
                                      type == CharacterType::RangedSoldier ? "SoldierRanged" : "SoldierMelee");
        auto* c = go->AddComponent<ModelChild>();
        // Flag and list entry are set by hand, so the soldier belongs to the army from the start
        // without having to touch it.
        c->isOnQuene = true;
        army->childList.emplace_back(go);
        return c;
    }

    // An enemy of the level at `pos`; `controller` "none" makes one without a model.
    Enemy* Foe(const std::string& name, CharacterType type, int hp, int damage, engine::Vector3 pos, int level = 1,
               const std::string& controller = "", const std::string& extra = "") {
        // An empty name picks the default for the type, and "none" means no model. The order
        // matters: were "none" cleared first, it would look empty and be given the default
        // controller.
        std::string ctl = controller;
        if (ctl.empty()) ctl = type == CharacterType::RangedEnemy ? "EnemyArcher" : "EnemyMelee";
        if (ctl == "none") ctl.clear();
        // The parameter named level hides the member of that name, hence the accessor for the
        // parent.
        engine::GameObject* go = Unit(name, "Enemy", type, level, hp, damage, pos, level_(), ctl, extra);
        auto* e = go->AddComponent<Enemy>();
        // The list follows the type, and any type other than RangedEnemy goes into the melee list.
        if (type == CharacterType::RangedEnemy) army->rangedEnemyList.emplace_back(go);
        else army->meleeEnemyList.emplace_back(go);
        return e;
    }

    // Assembles what both sides share: tag, stats, health, body, capsule and attacker, plus an
    // animated model if a controller is named. It registers nothing, so a bare Unit is unknown to
    // the army.
    engine::GameObject* Unit(const std::string& name, const std::string& tag, CharacterType type, int lv, int hp,
                             int damage, engine::Vector3 pos, engine::Transform* parent, const std::string& controller,
                             const std::string& extra = "") {
        auto* go = engine::GameObject::Create(name, parent);
        go->set_tag(tag);
        go->transform()->set_position(pos);
        auto* lu = go->AddComponent<LevelUpdater>();
        lu->type = type;
        lu->level = lv;
        lu->extra = extra;
        // Health is given through the level attributes and not to the HealthObject itself, which
        // is added afterwards.
        lu->attribute.hp = hp;
        lu->attribute.damagePerHit = damage;
        go->AddComponent<HealthObject>();
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->set_useGravity(false);
        // Enemies are kinematic, so contacts do not push them out of place; soldiers stay dynamic
        // but without gravity, as there is no ground here.
        rb->set_isKinematic(tag == "Enemy");
        auto* body = go->AddComponent<engine::CapsuleCollider>();
        body->set_radius(0.3f);
        body->set_height(1.6f);
        // Half the height of 1.6, which puts the foot of the capsule at the object's own position.
        body->set_center({0, 0.8f, 0});
        go->AddComponent<AttackObject>()->damage = damage;
        // Without a controller there is neither Animator nor AttackAnimCtrl, so no strike can come
        // from an animation. Tests use this for a target that just stands there.
        if (!controller.empty()) {
            auto* model = engine::GameObject::Create("Model", go->transform());
            auto* a = model->AddComponent<engine::Animator>();
            a->controller = engine::Resources::Load<engine::AnimatorController>("Animations/" + controller);
            auto* ctl = model->AddComponent<AttackAnimCtrl>();
            ctl->characterType = type;
            // All four projectiles are set whatever the type, since the control itself chooses
            // between player and enemy pieces.
            ctl->arrowPlayer = engine::Resources::Load<engine::Template>("Pieces/ArrowPlayer");
            ctl->arrowEnemy = engine::Resources::Load<engine::Template>("Pieces/ArrowEnemy");
            ctl->bulletPlayer = engine::Resources::Load<engine::Template>("Pieces/ShotPlayer");
            ctl->bulletEnemy = engine::Resources::Load<engine::Template>("Pieces/ShotEnemy");
        }
        return go;
    }

    engine::Transform* level_() const { return level; }
    static HealthObject* HealthOf(engine::Component* c) { return c->GetComponent<HealthObject>(); }
    static HealthObject* HealthOf(engine::GameObject* g) { return g->GetComponent<HealthObject>(); }
    static AttackObject* AttackerOf(engine::Component* c) { return c->GetComponent<AttackObject>(); }
    // The animator sits on the "Model" child, not on the fighter, so the search has to include
    // children. It finds nothing on a fighter made without a model.
    static engine::Animator* AnimOf(engine::Component* c) { return c->GetComponentInChildren<engine::Animator>(); }

    engine::Transform* level = nullptr;
    engine::Transform* scene = nullptr;
    engine::GameObject* armyObject = nullptr;
    ModelParent* army = nullptr;
    engine::Prefab effect;
};

}  // namespace testing_support
