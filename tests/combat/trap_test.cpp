/*
 * Checks who gets hurt by a trap, what counts as an activation, and when the trap raises its level
 * event. A soldier is moved into the trap's box and out again, so each pass is a new contact. Two
 * counters are kept apart: the test's own, raised by the trap's signal on any touch, and the
 * trap's, which grows only when a tagged object with health meets it in a matching mode. The level
 * event depends on the second one. The last tests repeat this with an event bound in data and with
 * the shipped pieces.
 */
#include <gtest/gtest.h>

#include "HazardFixture.h"
#include "combat/RegularMovingBody.h"
#include "effects/MaterialAnimation.h"
#include "combat/Trap.h"

using namespace engine;
using namespace Scripts::TamskGameKit::Tools;

namespace {

class TrapTest : public testing_support::HazardTest {
protected:
    Trap* MakeTrap(Trap::Mode mode, Trap::DamageMode damageMode, int damage = 1, bool trigger = true) {
        GameObject* go = GameObject::Create("Trap");
        go->transform()->set_position({0, 0, 5});
        auto* box = go->AddComponent<BoxCollider>();
        // The box spans z 4 to 6, so a soldier at z 0 is clear of it and one at z 5 is in the
        // middle.
        box->set_size({2, 2, 2});
        box->set_isTrigger(trigger);
        auto* trap = go->AddComponent<Trap>();
        trap->mode = mode;
        trap->damageMode = damageMode;
        trap->damage = damage;
        // This listener counts each signal the trap gives, whether or not the touch hurts
        // anything.
        trap->OnCollisionOrTrigger.Add([this] { ++contacts; });
        return trap;
    }
    // Walks `go` into the trap and out again.
    void PassThrough(GameObject* go) {
        go->transform()->set_position({0, 0, 5});
        // The frames let the physics step notice the entry, and those after the move back let it
        // notice the exit. Without the exit, the next pass would not be a new contact.
        StepFrames(3);
        go->transform()->set_position({0, 0, 0});
        StepFrames(3);
    }
    int contacts = 0;
};

// All six cases give one contact, but the trap's own count differs. A dead soldier still counts as
// an activation though it has nothing to lose, while an enemy, a soldier without health or a trap
// in collision mode does not.
TEST_F(TrapTest, TriggerContactsHurtOnlyTaggedSoldiersAsTheModeSays) {
    struct Case {
        const char* what;
        Trap::Mode mode;
        Trap::DamageMode damageMode;
        std::string tag;
        bool health;
        bool deadAlready;
        int hpAfter, count;
    } cases[] = {
        {"default trap", Trap::Mode::Trigger, Trap::DamageMode::Value, "Player", true, false, 6, 1},
        {"kill mode", Trap::Mode::Trigger, Trap::DamageMode::Seckill, "Player", true, false, 0, 1},
        {"collision mode", Trap::Mode::Collision, Trap::DamageMode::Value, "Player", true, false, 7, 0},
        {"an enemy", Trap::Mode::Trigger, Trap::DamageMode::Seckill, "Enemy", true, false, 7, 0},
        {"a dead soldier", Trap::Mode::Trigger, Trap::DamageMode::Value, "Player", true, true, 0, 1},
        {"a soldier without health", Trap::Mode::Trigger, Trap::DamageMode::Value, "Player", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        contacts = 0;
        Trap* trap = MakeTrap(c.mode, c.damageMode);
        HealthObject* s = Soldier("S", {0, 0, 0}, 7, c.tag);
        GameObject* go = s->gameObject();
        // The health pointer is unusable after this, so later uses depend on the case having
        // health. A new case without health must not be marked as already dead.
        if (!c.health) DestroyImmediate(s);
        StepFrames(1);
        if (c.deadAlready) s->Seckill();
        int dead = 0;
        // The listener is added after the early kill, so the case of the dead soldier expects no
        // death here.
        if (c.health) s->OnDead.Add([&](HealthObject*) { ++dead; });
        PassThrough(go);
        EXPECT_EQ(contacts, 1);
        EXPECT_EQ(trap->acitveCount, c.count);
        if (c.health) {
            EXPECT_EQ(s->hp, c.hpAfter);
            EXPECT_EQ(dead, c.hpAfter == 0 && !c.deadAlready ? 1 : 0);
        }
        // Both objects go at once, because the next case puts its trap in the same place and a
        // leftover one would hurt the soldier too.
        DestroyImmediate(trap->gameObject());
        DestroyImmediate(go);
    }
}

TEST_F(TrapTest, ShippedSoldierLosesAHitPointAndFlashes) {
    MakeTrap(Trap::Mode::Trigger, Trap::DamageMode::Value);
    GameObject* soldier = Piece("Units/MeleeSoldier1");
    ASSERT_NE(soldier, nullptr);
    auto* h = soldier->GetComponent<HealthObject>();
    StepFrames(2);
    // The hit points are read after the unit's first frames and compared relatively, so the test
    // does not depend on the shipped value.
    const int hp = h->hp;
    ASSERT_FALSE(h->animList.empty());
    soldier->transform()->set_position({0, 0, 5});
    StepFrames(3);
    EXPECT_EQ(h->hp, hp - 1);
    EXPECT_TRUE(h->animList[0]->curSeq.IsActive());
}

TEST_F(TrapTest, SolidTrapRaisesItsSignalOnCollisionButNeverHurts) {
    // Kill mode makes the check strict: if a solid contact did any harm, the soldier would end at
    // 0 instead of 7.
    Trap* trap = MakeTrap(Trap::Mode::Trigger, Trap::DamageMode::Seckill, 1, /*trigger=*/false);
    HealthObject* s = Soldier("S", {0, 0, 3.9f});
    s->GetComponent<Rigidbody>()->set_velocity({0, 0, 4});
    StepSeconds(0.5);
    EXPECT_GE(contacts, 1);
    EXPECT_EQ(s->hp, 7);
    EXPECT_EQ(trap->acitveCount, 0);
}

TEST_F(TrapTest, LevelEventFiresFromTheCountedContactOnUntilReset) {
    Trap* trap = MakeTrap(Trap::Mode::Trigger, Trap::DamageMode::Value);
    trap->aftType = Trap::AfterTrigger::Value;
    trap->triggerCount = 3;
    int raised = 0;
    trap->AfterTriggerTrap.AddListener([&] { ++raised; });
    HealthObject* s = Soldier("S", {0, 0, 0}, 20);
    std::vector<int> raisedAfter;
    for (int i = 0; i < 4; ++i) {
        PassThrough(s->gameObject());
        raisedAfter.push_back(raised);
    }
    // With a trigger count of 3, passes one and two raise nothing, and the third and each later
    // one raise the event once. Four passes also cost four points: 20 - 4 = 16.
    EXPECT_EQ(raisedAfter, (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(s->hp, 16);
    // The reset sets the count back to 0, so the next pass makes it 1, below 3, and the event
    // stays silent again.
    trap->ResetTrapParameter();
    PassThrough(s->gameObject());
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(trap->acitveCount, 1);
}

TEST_F(TrapTest, LevelEventBoundInDataCallsItsTarget) {
    // A saw that jams after hurting two soldiers: the level data binds the trap's event to the spin.
    const char* json = R"({
      "name": "JammingSaw", "position": [0, 0, 5],
      "components": [
        { "component": "Trap", "aftType": "Value", "triggerCount": 2,
          "AfterTriggerTrap": [ { "target": { "ref": "#disc", "component": "RegularMovingBody" }, "method": "StopMoving" } ] },
        { "component": "BoxCollider", "isTrigger": true, "size": [2, 2, 2] }
      ],
      "children": [ { "id": "disc", "name": "Disc",
                      "components": [ { "component": "RegularMovingBody", "type": "Rotate", "rotateDuration": 1 } ] } ]
    })";
    std::string err;
    auto t = Template::Parse(json, "Test/JammingSaw", "Test/JammingSaw.json", err);
    ASSERT_NE(t, nullptr) << err;
    // The event's target is named by the id of a child in the same template, so the binding has to
    // find the disc created along with this saw.
    GameObject* saw = Instantiate(*t);
    ASSERT_NE(saw, nullptr) << Resources::lastError();
    auto* spin = saw->transform()->Find("Disc")->gameObject()->GetComponent<RegularMovingBody>();
    HealthObject* s = Soldier("S", {0, 0, 0}, 20);
    StepFrames(2);
    PassThrough(s->gameObject());
    // The first pass brings the count to 1 of 2, so the disc still turns. The second reaches 2,
    // and the bound method stops the spin.
    EXPECT_TRUE(spin->curMoving.IsActive());
    PassThrough(s->gameObject());
    EXPECT_FALSE(spin->curMoving.IsActive());
    EXPECT_EQ(s->hp, 18);
}

// Soldiers start with the fixture's default of 7 points: the spikes take 5 and leave 2, while the
// saw leaves none.
TEST_F(TrapTest, ShippedTrapPiecesKillOrHurtWhatWalksIntoThem) {
    struct Case {
        const char* piece;
        int hpAfter;
    } cases[] = {{"Pieces/Spikes", 2}, {"Pieces/Saw", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.piece);
        GameObject* piece = Piece(c.piece, {0, 0, 5});
        ASSERT_NE(piece, nullptr);
        HealthObject* s = Soldier("S", {0, 0, 0});
        PassThrough(s->gameObject());
        EXPECT_EQ(s->hp, c.hpAfter);
        DestroyImmediate(piece);
        DestroyImmediate(s->gameObject());
    }
}

}  // namespace
