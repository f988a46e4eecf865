/*
 * Drives the physics system in fixed steps of 0.02 s and judges it mostly by the callbacks that
 * objects receive. Box and Body build objects carrying a ContactLog, which counts enter, stay and
 * exit for collisions and triggers; a test places or alters objects, steps, and compares the
 * counts. Ray and overlap queries, collider bounds, the layer file reader and reflected fields are
 * checked directly without stepping, and the pair table is compared with a plain map. The
 * fixture's SetUp creates the physics system, which brings in the layer names the tests look up.
 */
#include <algorithm>
#include <fstream>
#include <random>
#include <unordered_map>

#include "TestWorld.h"
#include "platform/physics/Physics.h"
#include "platform/physics/internal/PhysicsInternal.h"

using namespace engine;

namespace {

// Counts every contact callback its object receives.
struct ContactLog : Component {
    int collisionEnter = 0, collisionStay = 0, collisionExit = 0;
    int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
    // Names in order of arrival, collisions and triggers mixed, so a test can check who came and
    // in which order. A repeated contact shows as a repeated name.
    std::vector<std::string> enteredBy;
    // Filled by OnCollisionEnter alone. It says nothing about triggers and keeps the latest
    // collision after the contact has ended.
    Collision last;
    void OnCollisionEnter(const Collision& c) override {
        ++collisionEnter;
        enteredBy.push_back(c.gameObject->name());
        last = c;
    }
    void OnCollisionStay(const Collision&) override { ++collisionStay; }
    void OnCollisionExit(const Collision&) override { ++collisionExit; }
    void OnTriggerEnter(Collider* o) override {
        ++triggerEnter;
        enteredBy.push_back(o->gameObject()->name());
    }
    void OnTriggerStay(Collider*) override { ++triggerStay; }
    void OnTriggerExit(Collider*) override { ++triggerExit; }
    int enters() const { return collisionEnter + triggerEnter; }
    // The sum of all six counters, as enters() already covers two of them. Zero means the object
    // never heard of a contact.
    int any() const { return enters() + collisionStay + collisionExit + triggerStay + triggerExit; }
};

// The game's soldiers: velocity zeroed every step, so the bodies would fall asleep if they could.
struct ZeroVelocity : Component {
    // Null until Start has run. FixedUpdate uses it unchecked, so the object needs its Rigidbody
    // by the time this component starts.
    Rigidbody* rb = nullptr;
    void Start() override { rb = GetComponent<Rigidbody>(); }
    void FixedUpdate() override { rb->set_velocity(Vector3::zero()); }
};

class PhysicsTest : public testing_support::TestWorld {
protected:
    // Needs the world made by the base SetUp. The physics types are registered before the physics
    // system is first asked for.
    void SetUp() override {
        TestWorld::SetUp();
        RegisterPhysicsTypes(TypeRegistry::Get());
        world->GetSystem<PhysicsSystem>();  // reads the layer names from the game's data
    }

    // Has no Rigidbody, so it stands as static geometry. The box is centred on pos: ground at y =
    // -0.5 with height 1 has its top at y = 0.
    GameObject* Box(const std::string& name, Vector3 pos, Vector3 size, bool trigger = false) {
        GameObject* go = GameObject::Create(name);
        go->transform()->set_position(pos);
        auto* c = go->AddComponent<BoxCollider>();
        c->set_size(size);
        c->set_isTrigger(trigger);
        go->AddComponent<ContactLog>();
        return go;
    }
    // The capsule's centre is lifted by half its height, so pos is the point under the feet and
    // the body spans pos.y to pos.y + 1.6. With a radius of 0.3, two bodies side by side touch
    // when less than 0.6 apart; many tests use 0.4 to make them overlap.
    GameObject* Body(const std::string& name, Vector3 pos, bool kinematic, bool gravity = false) {
        GameObject* go = GameObject::Create(name);
        go->transform()->set_position(pos);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->set_isKinematic(kinematic);
        rb->set_useGravity(gravity);
        auto* c = go->AddComponent<CapsuleCollider>();
        c->set_radius(0.3f);
        c->set_height(1.6f);
        c->set_center({0, 0.8f, 0});
        go->AddComponent<ContactLog>();
        return go;
    }
    // Callers dereference the result straight away, so it is meant for objects made by Box or
    // Body, or others given a ContactLog.
    static ContactLog* Log(GameObject* go) { return go->GetComponent<ContactLog>(); }
    // One frame of 0.02 s carries one physics step, so n counts steps and 50 of them make a
    // second. Tests that expect a precise number of stay callbacks depend on this.
    void FixedSteps(int n) { StepFrames(n, 0.02f); }
};

TEST_F(PhysicsTest, DynamicBodyThroughStaticTriggerEntersOnceAndExitsOnce) {
    GameObject* door = Box("Door", {0, 0.5f, 0}, {4, 1, 0.5f}, true);
    GameObject* soldier = Body("Soldier", {0, 0, -3}, false);
    // The door is 0.5 deep and the capsule's radius is 0.3, so they overlap from z = -0.55 to
    // 0.55. At 5 m/s that takes 0.22 s, about 11 steps, which leaves room for stay callbacks
    // between the one enter and the one exit.
    soldier->GetComponent<Rigidbody>()->set_velocity({0, 0, 5});
    FixedSteps(100);  // 2 s at 5 m/s: in and out again
    EXPECT_GT(soldier->transform()->position().z, 3.0f);
    EXPECT_EQ(Log(door)->triggerEnter, 1);
    EXPECT_EQ(Log(door)->triggerExit, 1);
    EXPECT_EQ(Log(soldier)->triggerEnter, 1);
    EXPECT_EQ(Log(soldier)->triggerExit, 1);
    EXPECT_GT(Log(door)->triggerStay, 0);
    // A trigger contact must not be reported as a collision as well.
    EXPECT_EQ(Log(door)->collisionEnter, 0);
    ASSERT_EQ(Log(door)->enteredBy.size(), 1u);
    EXPECT_EQ(Log(door)->enteredBy[0], "Soldier");
}

// One row of the contact rules: which of the two bodies are kinematic, whether A is a trigger, and
// whether a contact is then due.
struct PairCase {
    const char* name;
    bool kinematicA, kinematicB;
    bool triggerA;
    int expectedEnters;  // on each side
};
// GoogleTest finds this by the argument's type and prints the case name in failures instead of the
// raw bytes of the struct.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class PhysicsPairTest : public PhysicsTest, public testing::WithParamInterface<PairCase> {};

// The bodies overlap from the first step, 0.4 apart where 0.6 is the reach. Two plain kinematic
// bodies ignore each other, but the contact is reported once either is dynamic or A is a trigger.
TEST_P(PhysicsPairTest, OverlappingBodiesFollowTheContactRules) {
    const PairCase& p = GetParam();
    GameObject* a = Body("A", {0, 0, 0}, p.kinematicA);
    GameObject* b = Body("B", {0.4f, 0, 0}, p.kinematicB);
    a->GetComponent<Collider>()->set_isTrigger(p.triggerA);
    FixedSteps(3);
    // enters() adds collisions and triggers, so the same expected number serves the trigger row
    // and the others.
    EXPECT_EQ(Log(a)->enters(), p.expectedEnters) << p.name;
    EXPECT_EQ(Log(b)->enters(), p.expectedEnters) << p.name;
    // Where no contact is due, stay and exit must be silent too, not just enter.
    if (p.expectedEnters == 0) {
        EXPECT_EQ(Log(a)->any() + Log(b)->any(), 0) << p.name;
    }
    // Trigger callbacks carry no Collision, so the partner and the contact points can be checked
    // for real collisions alone. Each side has to be told about the other one, not about itself.
    if (p.expectedEnters && !p.triggerA) {
        EXPECT_EQ(Log(a)->last.gameObject, b);
        EXPECT_EQ(Log(b)->last.gameObject, a);
        EXPECT_FALSE(Log(a)->last.contacts.empty());
    }
}

// Spaces are not allowed in test names, so "two kinematic" runs as "two_kinematic".
INSTANTIATE_TEST_SUITE_P(Rules, PhysicsPairTest,
                         testing::Values(PairCase{"two kinematic", true, true, false, 0},
                                         PairCase{"kinematic and dynamic", true, false, false, 1},
                                         PairCase{"two dynamic", false, false, false, 1},
                                         PairCase{"kinematic trigger and kinematic", true, true, true, 1}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

// The velocity is reset in every step, which is just what would let a body be put to sleep. A
// sleeping body that is then moved by code might miss its first touch, and this test guards
// against that.
TEST_F(PhysicsTest, ZeroedSoldiersStillReportTheirFirstTouch) {
    GameObject* a = Body("A", {0, 0, 0}, false, true);
    GameObject* b = Body("B", {3, 0, 0}, false, true);
    a->AddComponent<ZeroVelocity>();
    b->AddComponent<ZeroVelocity>();
    Box("Ground", {0, -0.5f, 0}, {50, 1, 50});
    // 200 steps are 4 s of standing still. The comparison after it also shows that the ground was
    // entered once and that the contact never broke and began again meanwhile.
    FixedSteps(200);  // long enough for any sleeping to set in
    EXPECT_EQ(Log(a)->enteredBy, std::vector<std::string>{"Ground"});
    // Moved by code, as the army's runner moves them.
    b->transform()->set_position({0.5f, b->transform()->position().y, 0});
    // B now stands 0.5 from A, inside their reach of 0.6. It kept its height, so its contact with
    // the ground goes on and "Ground" is not entered a second time.
    FixedSteps(2);
    EXPECT_EQ(Log(a)->enteredBy, (std::vector<std::string>{"Ground", "B"}));
    EXPECT_EQ(Log(b)->enteredBy, (std::vector<std::string>{"Ground", "A"}));
}

TEST_F(PhysicsTest, SwitchedOffColliderStopsReportingWithoutExit) {
    GameObject* a = Body("A", {0, 0, 0}, false);
    GameObject* b = Body("B", {0.4f, 0, 0}, true);
    FixedSteps(2);
    ASSERT_EQ(Log(a)->collisionEnter, 1);
    a->GetComponent<Collider>()->set_enabled(false);
    // Read after the collider was switched off, so that any later stay callback would show as a
    // difference.
    int stays = Log(b)->collisionStay;
    // Switching off drops the contact silently: neither side gets an exit. Code that pairs enters
    // with exits can't count on one here.
    FixedSteps(5);
    EXPECT_EQ(Log(a)->collisionExit + Log(b)->collisionExit, 0);
    EXPECT_EQ(Log(b)->collisionStay, stays);
    // Touching again is a new contact.
    a->GetComponent<Collider>()->set_enabled(true);
    FixedSteps(2);
    EXPECT_EQ(Log(b)->collisionEnter, 2);
}

TEST_F(PhysicsTest, DeactivatingOrDestroyingInsideACallbackIsSafe) {
    // Sits on the trap and removes whatever enters, right in the middle of the delivery of
    // callbacks. One run switches the other object off, the next destroys it.
    struct Killer : Component {
        bool destroy = false;
        void OnTriggerEnter(Collider* other) override {
            if (destroy) DestroyImmediate(other->gameObject());
            else other->gameObject()->SetActive(false);
        }
    };
    GameObject* trap = Box("Trap", {0, 0, 0}, {3, 3, 3}, true);
    auto* killer = trap->AddComponent<Killer>();
    GameObject* a = Body("A", {0, 0, 0}, false);
    FixedSteps(2);
    EXPECT_FALSE(a->activeSelf());
    // The trap hears of the contact first and deactivates A, so A's own half of the same event
    // must be dropped.
    EXPECT_EQ(Log(a)->triggerEnter, 0);  // inactive before its own turn came
    EXPECT_EQ(Log(trap)->triggerExit, 0);
    killer->destroy = true;
    // Held as a Ref and not as a raw pointer, since the object is destroyed during the steps and
    // is asked about afterwards.
    Ref<GameObject> b = Body("B", {0, 0, 0}, false);
    FixedSteps(3);
    EXPECT_TRUE(IsGone(b));
    // One enter for A and one for B: the trap's own ContactLog still counts the contacts that
    // Killer cuts short. No exit follows for either.
    EXPECT_EQ(Log(trap)->triggerEnter, 2);
    EXPECT_EQ(Log(trap)->triggerExit, 0);
    // The contact records must go together with the objects, or they would refer to a destroyed
    // collider in later steps.
    EXPECT_EQ(world->GetSystem<PhysicsSystem>().contactCount(), 0u);
}

// A callback that removes a collider touches the events of the same step that come after it.
TEST_F(PhysicsTest, ColliderRemovedOrRegisteredAnewByACallbackIsJudgedByItsStateAtEachLaterEvent) {
    // Acts once per arming, on the stay callback of its target. It either destroys the target or
    // takes it out of the physics world and puts it back, so events of the same step that are
    // still waiting meet a changed collider.
    struct Meddler : Component {
        GameObject* target = nullptr;
        bool destroy = false;
        bool armed = false;
        void OnTriggerStay(Collider* other) override {
            if (!armed || other->gameObject() != target) return;
            // Disarmed before acting, so the change happens in a single step even though stay
            // callbacks keep coming.
            armed = false;
            if (destroy) {
                // The collider passed in as other belongs to the target, so it must not be touched
                // after this line.
                DestroyImmediate(target);
                return;
            }
            other->set_isTrigger(true);  // leaves the world and comes back as a new registration
            other->set_isTrigger(false);
        }
    };
    for (bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroyed" : "registered anew");
        // A kinematic platform inside a trap from the start; B lands on it later, so B's contact with
        // the platform comes after the trap's in every step.
        GameObject* platform = GameObject::Create("Platform");
        // Kinematic and without gravity's pull, the platform stays at the origin with its top at y
        // = 0.25. The trap reaches up to y = 0.5, so B is inside the trap as well once it stands
        // on the platform.
        platform->AddComponent<Rigidbody>()->set_isKinematic(true);
        platform->AddComponent<BoxCollider>()->set_size({4, 0.5f, 4});
        platform->AddComponent<ContactLog>();
        GameObject* trap = Box("Trap", {0, 0, 0}, {1, 1, 1}, true);
        auto* meddler = trap->AddComponent<Meddler>();
        GameObject* b = Body("B", {0, 1, 0}, false, true);
        // B falls 0.75 m, about 0.4 s under ordinary gravity, and has 0.8 s for it. By then the
        // trap has been entered by both the platform and B, which the two ASSERTs confirm before
        // the meddler is armed.
        FixedSteps(40);
        ASSERT_EQ(Log(b)->collisionEnter, 1);
        ASSERT_EQ(Log(trap)->enters(), 2);
        const int stays = Log(b)->collisionStay;
        meddler->target = platform;
        meddler->destroy = destroy;
        meddler->armed = true;
        FixedSteps(1);
        // The outcome depends on the state when B's turn comes. A destroyed platform yields
        // neither stay nor exit. One that is back in the world still yields the stay, and a step
        // later the contact counts as new on both sides.
        if (destroy) {
            EXPECT_EQ(Log(b)->collisionStay, stays);  // the platform was gone before its event with B came
            EXPECT_EQ(Log(b)->collisionExit, 0);
        } else {
            EXPECT_EQ(Log(b)->collisionStay, stays + 1);  // registered again when its turn came
            FixedSteps(1);
            EXPECT_EQ(Log(b)->collisionEnter, 2);  // the new registration touches B anew
            EXPECT_EQ(Log(platform)->collisionEnter, 2);
            DestroyImmediate(platform);
        }
        // Clears the scene for the second round, whose objects stand in the same place. The
        // contact count has to return to zero, or leftovers of the first round would mix into it.
        DestroyImmediate(trap);
        DestroyImmediate(b);
        FixedSteps(1);
        EXPECT_EQ(world->GetSystem<PhysicsSystem>().contactCount(), 0u);
    }
}

// A trigger reports kinematic and dynamic bodies alike, so the contact qualifies throughout.
// Changing the body's kind must not show up as an exit followed by a new enter.
TEST_F(PhysicsTest, SwitchingKinematicKeepsContactsThatStillQualify) {
    GameObject* trigger = Box("Zone", {0, 0, 0}, {3, 3, 3}, true);
    GameObject* a = Body("A", {0, 0, 0}, false);
    FixedSteps(2);
    a->GetComponent<Rigidbody>()->set_isKinematic(true);
    FixedSteps(2);
    a->GetComponent<Rigidbody>()->set_isKinematic(false);
    FixedSteps(2);
    EXPECT_EQ(Log(trigger)->triggerEnter, 1);
    EXPECT_EQ(Log(trigger)->triggerExit, 0);
}

// Here the rule does change: with B kinematic, the collision exists only while A is dynamic.
// Unlike a switched-off collider, the loss of the contact is reported to both sides with an exit.
TEST_F(PhysicsTest, TurningBothSidesKinematicEndsTheCollisionAndTurningBackBeginsANewOne) {
    GameObject* a = Body("A", {0, 0, 0}, false);
    GameObject* b = Body("B", {0.4f, 0, 0}, true);
    FixedSteps(2);
    ASSERT_EQ(Log(b)->collisionEnter, 1);
    a->GetComponent<Rigidbody>()->set_isKinematic(true);
    FixedSteps(2);
    EXPECT_EQ(Log(a)->collisionExit, 1);
    EXPECT_EQ(Log(b)->collisionExit, 1);
    a->GetComponent<Rigidbody>()->set_isKinematic(false);
    FixedSteps(2);
    EXPECT_EQ(Log(a)->collisionEnter, 2);
    EXPECT_EQ(Log(b)->collisionEnter, 2);
}

TEST_F(PhysicsTest, BodiesOfOneCrowdPassThroughEachOtherAndStillMeetEverythingElse) {
    GameObject* zone = Box("Zone", {0, 0, 0}, {4, 4, 4}, true);
    GameObject* a = Body("A", {0, 0, 0}, false);
    GameObject* b = Body("B", {0.4f, 0, 0}, false);
    GameObject* c = Body("C", {-0.4f, 0, 0}, false);
    // The crowd is set before the first step, so no contact between A and B has begun yet. C keeps
    // the default and stands 0.4 from A but 0.8 from B, so it touches A alone.
    a->GetComponent<Rigidbody>()->set_crowd(7);
    b->GetComponent<Rigidbody>()->set_crowd(7);
    FixedSteps(3);
    // Counts how often the named object appears among the enters, whether as a collision or as a
    // trigger.
    auto met = [](GameObject* go, const char* name) {
        const auto& by = Log(go)->enteredBy;
        return std::count(by.begin(), by.end(), std::string(name));
    };
    EXPECT_EQ(met(a, "B"), 0);
    EXPECT_EQ(met(b, "A"), 0);
    EXPECT_FLOAT_EQ(b->transform()->position().x, 0.4f);  // nothing pushed it out of A
    EXPECT_EQ(met(a, "C"), 1);                             // outside the crowd, contacts as ever
    EXPECT_EQ(met(c, "A"), 1);
    EXPECT_EQ(Log(zone)->triggerEnter, 3);
    // Leaving the crowd begins the contact; joining it again ends it.
    b->transform()->set_position({0.4f, 0, 0});
    // C has been pushing A about, so both are put back to be 0.4 apart again. Otherwise leaving
    // the crowd might find them out of reach and no contact would begin.
    a->transform()->set_position({0, 0, 0});
    // Crowd 0 stands for no crowd. The change takes effect in the next step, on bodies that
    // already overlap.
    b->GetComponent<Rigidbody>()->set_crowd(0);
    FixedSteps(1);
    EXPECT_EQ(met(b, "A"), 1);
    b->GetComponent<Rigidbody>()->set_crowd(7);
    FixedSteps(1);
    EXPECT_EQ(Log(b)->collisionExit, 1);
    // Joining or leaving a crowd concerns the bodies of that crowd. Contacts with the zone must go
    // on without a break.
    EXPECT_EQ(Log(zone)->triggerExit, 0);
}

// The zone starts with no receiver, and the contact is tracked all the same. A component added
// later gets stay callbacks but no enter made up for it.
TEST_F(PhysicsTest, ReceiversAddedOrRemovedDuringAContactAreHeardFromTheNextStep) {
    GameObject* zone = GameObject::Create("Zone");
    auto* box = zone->AddComponent<BoxCollider>();
    box->set_size({3, 3, 3});
    box->set_isTrigger(true);
    Body("A", {0, 0, 0}, false);
    FixedSteps(2);
    auto* late = zone->AddComponent<ContactLog>();
    FixedSteps(2);
    EXPECT_EQ(late->triggerEnter, 0);  // the contact began before it was there
    EXPECT_EQ(late->triggerStay, 2);
    auto* second = zone->AddComponent<ContactLog>();
    // One receiver leaves while another arrives. From here on late must not be read, as it is gone
    // after the coming steps.
    Destroy(late);
    FixedSteps(2);
    EXPECT_EQ(second->triggerStay, 2);
    // Swapping the receivers leaves the one contact between zone and body as it was, neither lost
    // nor recorded twice.
    EXPECT_EQ(world->GetSystem<PhysicsSystem>().contactCount(), 1u);
}

// Chooses what code moves, the kinematic body or the static trigger, and whether it is moved
// directly or through its parent.
struct MovedCase {
    const char* name;
    bool bodyMoves;  // else the static trigger moves
    bool viaParent;  // the moved thing sits under a parent, and the parent is what moves
};
void PrintTo(const MovedCase& c, std::ostream* os) { *os << c.name; }

class PhysicsMovedTest : public PhysicsTest, public testing::WithParamInterface<MovedCase> {};

// Whatever physics does not move itself is pushed to it when code moves it, and only then.
TEST_P(PhysicsMovedTest, MovedByCodeIsWhereTheContactsAre) {
    const MovedCase& c = GetParam();
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->set_position({10, 0, 0});
    Transform* under = c.viaParent ? parent->transform() : nullptr;
    // Whatever is going to move starts at x = 10 and the other at x = 0, so they are well apart
    // until the move.
    GameObject* zone = Box("Zone", c.bodyMoves ? Vector3{0, 0.5f, 0} : Vector3{10, 0.5f, 0}, {2, 2, 2}, true);
    GameObject* body = Body("Kinematic", c.bodyMoves ? Vector3{10, 0, 0} : Vector3{0, 0, 0}, true);
    GameObject* moved = c.bodyMoves ? body : zone;
    // Parented after being placed, with the parent at the same x = 10. The child has to keep its
    // world position here, otherwise moving the parent by 10 would not bring it to the other
    // object.
    if (under) moved->transform()->SetParent(under);
    FixedSteps(2);
    ASSERT_EQ(Log(zone)->any(), 0);
    Transform* mover = under ? under : moved->transform();
    // Moves by a difference, so that one line serves the parent and the object itself. The new
    // position has to reach physics although, in the parent cases, the collider's own local pose
    // did not change.
    mover->set_position(mover->position() - Vector3{10, 0, 0});
    FixedSteps(2);
    EXPECT_EQ(Log(zone)->triggerEnter, 1);
    EXPECT_EQ(Log(body)->triggerEnter, 1);
    FixedSteps(3);  // left alone it stays where it was put
    EXPECT_EQ(Log(zone)->triggerExit, 0);
    mover->set_position(mover->position() + Vector3{10, 0, 0});
    FixedSteps(2);
    EXPECT_EQ(Log(zone)->triggerExit, 1);
    EXPECT_EQ(Log(body)->triggerExit, 1);
}

// These names already hold just letters and underscores, so they can be used as test names
// unchanged.
INSTANTIATE_TEST_SUITE_P(Moves, PhysicsMovedTest,
                         testing::Values(MovedCase{"static_trigger", false, false},
                                         MovedCase{"kinematic_body", true, false},
                                         MovedCase{"static_trigger_by_its_parent", false, true},
                                         MovedCase{"kinematic_body_by_its_parent", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pair table against a plain map: many keys on few slots, so probe runs wrap around the end
// and erases shift entries back across it.
TEST(PhysicsPairTable, AgreesWithAMapThroughGrowthWrapAroundAndErases) {
    PairTable table;
    std::unordered_map<uint64_t, uint32_t> expected;
    // A fixed seed makes each run use the same sequence, so the op number in a failure can be
    // reproduced.
    std::mt19937 rng(7);
    std::vector<uint64_t> keys;
    // The low half is i + 1, which keeps the 300 keys distinct and nonzero, while the high half is
    // one of 50 values and so repeats often.
    for (uint32_t i = 0; i < 300; ++i) keys.push_back(((uint64_t)(rng() % 50) << 32) | (i + 1));
    for (int op = 0; op < 200000; ++op) {
        const uint64_t key = keys[rng() % keys.size()];
        const bool present = expected.count(key) != 0;
        // Hold the count near a level that changes over time, so the table both fills and drains.
        const size_t level = 40 + (size_t)(op / 5000 % 6) * 50;
        // The level goes 40, 90, 140 up to 290 and falls back to 40 every 30000 operations. It
        // stays below 300, so some keys are always absent. Insert is called for absent keys and
        // Erase for present ones, which means the test says nothing about inserting twice or
        // erasing a missing key.
        if (!present && expected.size() < level) {
            table.Insert(key, (uint32_t)op);
            expected[key] = (uint32_t)op;
        } else if (present && (rng() % 2 || expected.size() >= level)) {
            table.Erase(key);
            expected.erase(key);
        }
        // Looking up all 300 keys each time would be slow, so it is done every 97th operation. 97
        // does not divide 5000, which lets the checks fall at varying points of a phase.
        if (op % 97 == 0)
            for (uint64_t k : keys) {
                auto it = expected.find(k);
                // Absent keys are checked as well and must give kNone. An erase that shifted
                // entries wrongly would show as a lost key or one that is still found.
                ASSERT_EQ(table.Find(k), it == expected.end() ? PairTable::kNone : it->second) << "op " << op;
            }
    }
}

TEST_F(PhysicsTest, RaycastRespectsLayerMaskAndDistance) {
    const int clickable = world->NameToLayer("Clickable");
    // NameToLayer gives -1 for an unknown name, and shifting by that is undefined. This stops the
    // test before the masks are built.
    ASSERT_GT(clickable, 7);
    GameObject* near = Box("Near", {0, 0, 5}, {1, 1, 1});
    GameObject* far = Box("Far", {0, 0, 10}, {1, 1, 1});
    far->set_layer(clickable);
    // The near faces are at z = 4.5 and 9.5. A reach of 9 therefore misses Far and a reach of 4
    // misses Near, and a mask of the clickable layer alone lets the ray pass through Near and hit
    // Far.
    struct Case {
        float maxDistance;
        int mask;
        const char* hit;
    } cases[] = {
        {100, ~0, "Near"}, {100, 1 << clickable, "Far"}, {9, 1 << clickable, nullptr}, {4, ~0, nullptr},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got = Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, c.maxDistance, c.mask);
        // Has to be an ASSERT, because a wrong hit result would lead to reading hit.collider with
        // nothing in it, or to building a string from a null name.
        ASSERT_EQ(got, c.hit != nullptr) << c.maxDistance << " " << c.mask;
        if (!got) continue;
        EXPECT_EQ(hit.collider->gameObject()->name(), c.hit);
        float face = c.hit == std::string("Near") ? 4.5f : 9.5f;
        EXPECT_NEAR(hit.distance, face, 1e-3f);
        EXPECT_NEAR(hit.point.z, face, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    }
    // Moved by code since the last step: the query sees the new place.
    near->transform()->set_position({0, 0, 2});
    RaycastHit hit;
    // No step runs between the move and the query. Near now stands at z = 2, so its face is at
    // 1.5.
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, 100));
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    EXPECT_EQ(Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 1}), 100).size(), 2u);
}

TEST_F(PhysicsTest, OverlapSphereFindsWhatStandsInsideOnTheGivenLayers) {
    const int soldier = world->NameToLayer("Soldier"), enemy = world->NameToLayer("Enemy");
    GameObject* s1 = Body("S1", {1, 0, 0}, true);
    GameObject* s2 = Body("S2", {-2, 0, 1}, true);
    GameObject* e1 = Body("E1", {0, 0, 2}, true);
    GameObject* s3 = Body("FarSoldier", {8, 0, 0}, true);
    // The layers change after the bodies were created and no step follows, so the queries must see
    // both the new layers and the bodies at once.
    for (GameObject* g : {s1, s2, s3}) g->set_layer(soldier);
    e1->set_layer(enemy);
    // Sorted because the order in which the query returns its hits is not part of what is tested.
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> n;
        for (Collider* c : cs) n.push_back(c->gameObject()->name());
        std::sort(n.begin(), n.end());
        return n;
    };
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0.8f, 0}, 3, 1 << soldier)), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0.8f, 0}, 3, (1 << soldier) | (1 << enemy))),
              (std::vector<std::string>{"E1", "S1", "S2"}));
    // S1 is the closest soldier, and its capsule begins at x = 1 - 0.3 = 0.7, out of reach of a
    // radius of 0.5. The empty result must be an empty list.
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0.8f, 0}, 0.5f, 1 << soldier)), std::vector<std::string>{});
    EXPECT_EQ(names(Physics::OverlapBox({8, 0.8f, 0}, {0.5f, 0.5f, 0.5f}, Quaternion::identity(), ~0)),
              std::vector<std::string>{"FarSoldier"});
}

TEST_F(PhysicsTest, ExplosionThrowsPiecesOutwardsAndGravityBringsThemDown) {
    Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
    const Vector3 centre{0, 0.5f, 0};
    std::vector<GameObject*> pieces;
    for (int i = 0; i < 4; ++i) {
        // Quarter turns put the four pieces on a circle of radius 1 around the centre, so outwards
        // is a different direction for each.
        float a = i * Mathf::PI / 2;
        GameObject* p = GameObject::Create("Piece" + std::to_string(i));
        p->transform()->set_position({std::cos(a), 0.5f, std::sin(a)});
        p->AddComponent<Rigidbody>();
        p->AddComponent<BoxCollider>()->set_size({0.5f, 0.5f, 0.5f});
        // Applied after the Rigidbody and the collider are in place but before the first step, so
        // the push has to be kept until that step runs.
        p->GetComponent<Rigidbody>()->AddExplosionForce(500, centre, 10, 1.0f, ForceMode::Force);
        pieces.push_back(p);
    }
    FixedSteps(10);
    for (GameObject* p : pieces) {
        Vector3 pos = p->transform()->position();
        // Each piece began 1 m out at y = 0.5. After 0.2 s it has to be both further out and
        // higher than that.
        EXPECT_GT(Vector2(pos.x, pos.z).magnitude(), 1.5f) << p->name();
        EXPECT_GT(pos.y, 0.5f) << p->name();
    }
    FixedSteps(300);
    for (GameObject* p : pieces) {
        // The cubes have an edge of 0.5, so one lying flat on the ground at y = 0 has its centre
        // at 0.25. After 6 s it must have come to rest there.
        EXPECT_NEAR(p->transform()->position().y, 0.25f, 0.05f) << p->name();
        EXPECT_LT(p->GetComponent<Rigidbody>()->velocity().magnitude(), 0.05f) << p->name();
    }
}

TEST_F(PhysicsTest, ScaleAndCentreShapeTheColliderBounds) {
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->set_localScale({2, 2, 2});
    GameObject* go = GameObject::Create("Child", parent->transform());
    go->transform()->set_localPosition({1, 0, 0});
    auto* box = go->AddComponent<BoxCollider>();
    box->set_size({1, 2, 3});
    box->set_center({0, 1, 0});
    Bounds b = box->bounds();
    // The parent's scale of 2 applies to the child's offset, to the collider's centre and to its
    // size: x = 1 * 2, y = 1 * 2 and a size of 2 by 4 by 6. The bounds are right without a step.
    EXPECT_NEAR(b.center.x, 2, 1e-3f);
    EXPECT_NEAR(b.center.y, 2, 1e-3f);
    EXPECT_NEAR(b.size().x, 2, 0.02f);
    EXPECT_NEAR(b.size().y, 4, 0.02f);
    EXPECT_NEAR(b.size().z, 6, 0.02f);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    auto* rb = parent->AddComponent<Rigidbody>();
    // The collider finds a Rigidbody on its parent, even one added after the collider, so the
    // answer can't be fixed at the time the collider is made.
    EXPECT_EQ(box->attachedRigidbody(), rb);
}

TEST_F(PhysicsTest, LayerMatrixFromDataStopsCollisions) {
    const int bullet = world->NameToLayer("Bullet"), soldier = world->NameToLayer("Soldier");
    ASSERT_GE(bullet, 8);
    GameObject* a = Body("A", {0, 0, 0}, false);
    GameObject* b = Body("B", {0.4f, 0, 0}, false);
    // Set before the first step, so the ignored pair never gets the chance to begin a contact,
    // although the bodies overlap.
    a->set_layer(bullet);
    b->set_layer(soldier);
    FixedSteps(2);
    EXPECT_EQ(Log(a)->any() + Log(b)->any(), 0);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(bullet, soldier));
    // Moving B to another layer makes the pair count again. The bodies were not moved, so the
    // contact has to start from the change of layer alone.
    b->set_layer(0);
    FixedSteps(2);
    EXPECT_EQ(Log(a)->collisionEnter, 1);
}

// A layer file and what reading it should give. A null field marks the valid row and also switches
// the test to its other branch.
struct LayerFileCase {
    const char* text;
    const char* field;  // in the error; null when valid
};
void PrintTo(const LayerFileCase& c, std::ostream* os) { *os << c.text; }

class PhysicsLayerFileTest : public PhysicsTest, public testing::WithParamInterface<LayerFileCase> {};

// Writes the text as a layer file in a data folder of its own and reads it directly. A bad file
// has to be refused as a whole, with no name or pair taken from the part that was readable.
TEST_P(PhysicsLayerFileTest, BadFilesAreReportedAndKeepTheDefaults) {
    const LayerFileCase& c = GetParam();
    std::string root = saveDir + "/data";
    std::filesystem::create_directories(root + "/Resources/Physics");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(root + "/Resources/Physics/Layers.json") << c.text;
    world->set_dataRoot(root);
    LayerSettings settings;
    const bool loaded = LoadPhysicsLayers(*world, settings);
    EXPECT_EQ(loaded, c.field == nullptr);
    if (!c.field) {
        EXPECT_EQ(world->NameToLayer("Hero"), 8);
        EXPECT_EQ(world->NameToLayer("Soldier"), -1);
        // One ignored pair has to clear the bit in both directions, 8 against 9 and 9 against 8.
        // Hero against itself stays on. A valid file also replaces the earlier names, which is why
        // Soldier is gone.
        EXPECT_FALSE(settings.collides[8] & (1u << 9));
        EXPECT_FALSE(settings.collides[9] & (1u << 8));
        EXPECT_TRUE(settings.collides[8] & (1u << 8));
        return;
    }
    EXPECT_TRUE(LoggedAt(LogType::Error, "Layers.json"));
    EXPECT_TRUE(LoggedAt(LogType::Error, c.field)) << log->lines.back().message;
    EXPECT_EQ(world->NameToLayer("Hero"), -1);
    EXPECT_EQ(world->NameToLayer("Soldier"), 8);  // what the game's own file said before
    // All bits set means that each layer collides with all 32, the state before any pair is
    // ignored.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(settings.collides[(size_t)i], 0xffffffffu);
}

// The expected field is a path into the file, counted from 0. 'ignoreCollisions/0/1' is the second
// name of the first pair, and with "Hero" listed twice the second entry is blamed. A misspelt key
// such as 'layer' is an error too, not silently skipped.
INSTANTIATE_TEST_SUITE_P(
    Files, PhysicsLayerFileTest,
    testing::Values(LayerFileCase{R"({"layers": ["Default","","","","","","","","Hero","Enemy"],
                                      "ignoreCollisions": [["Hero","Enemy"]]})",
                                  nullptr},
                    LayerFileCase{"{not json", "not valid JSON"},
                    LayerFileCase{R"({"layers": "Soldier"})", "'layers'"},
                    LayerFileCase{R"({"layers": ["Default", 3]})", "'layers/1'"},
                    LayerFileCase{R"({"layers": ["Hero","Hero"]})", "'layers/1'"},
                    LayerFileCase{R"({"layers": ["Hero"], "ignoreCollisions": [["Hero"]]})", "'ignoreCollisions/0'"},
                    LayerFileCase{R"({"layers": ["Hero"], "ignoreCollisions": [["Hero","Ghost"]]})",
                                  "'ignoreCollisions/0/1'"},
                    LayerFileCase{R"({"layer": []})", "'layer'"}));

TEST_F(PhysicsTest, ReflectedFieldsLoadByName) {
    const TypeInfo* t = TypeRegistry::Get().Find("CapsuleCollider");
    ASSERT_NE(t, nullptr);
    GameObject* go = GameObject::Create("X");
    auto* cap = go->AddComponent<CapsuleCollider>();
    for (const char* f : {"radius", "height", "isTrigger", "center"}) {
        // Set afresh for each lookup. Below, the setter is given self as it stands after its own
        // lookup, so the two calls belong together in that order.
        void* self = cap;
        EXPECT_NE(t->FindField(f, self), nullptr) << f;
    }
    const TypeInfo* rb = TypeRegistry::Get().Find("Rigidbody");
    ASSERT_NE(rb, nullptr);
    for (const char* f : {"mass", "isKinematic", "useGravity"}) {
        void* self = nullptr;
        EXPECT_NE(rb->FindField(f, self), nullptr) << f;
    }
    void* self = cap;
    const FieldInfo* radius = t->FindField("radius", self);
    float r = 0.7f;
    // Setting through reflection must do more than store the number: the bounds have to follow,
    // from the new radius of 0.7 to a width of 1.4.
    radius->set(self, &r);
    EXPECT_FLOAT_EQ(cap->radius(), 0.7f);
    EXPECT_NEAR(cap->bounds().size().x, 1.4f, 1e-3f);
}

}  // namespace
