/*
 * Tests for the rings drawn on the road around a group or a single unit, and for the camera's
 * switch to a fight view. The first fixture loads a shipped ring piece, hands it a framing group,
 * an enemy parent or one transform, then steps the world and reads back position, scale and
 * material alpha. The second fixture moves a foe closer and then destroys it, watching which group
 * the camera follows. The last one instantiates the runner levels one at a time and checks that
 * their rings and cameras are wired to the right objects. Results are read only after frames have
 * been stepped, since the components do their work during the frame.
 */
#include <gtest/gtest.h>

#include "army/ArmyFixture.h"
#include "army/FightFraming.h"
#include "army/ScopeController.h"
#include "path/ArmyFollowCamera.h"
#include "combat/Enemy.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace {

// Uses the level, the framing group and the Member helper that come with ArmyTest. Each test picks
// the ring's mode by the piece it loads and by the target it sets before the first frame runs.
class ScopeRingTest : public testing_support::ArmyTest {
protected:
    // The shipped ring piece, in the mode given, under the level.
    ScopeController* Ring(const std::string& piece = "Pieces/ScopeRing") {
        GameObject* go = Instantiate(Resources::Load<Template>(piece), level->transform());
        EXPECT_TRUE(go) << Resources::lastError();
        return go->GetComponent<ScopeController>();
    }
    // A bare enemy (the ring looks only for the component) under `parent` at a world position.
    GameObject* EnemyAt(Transform* parent, Vector3 pos) {
        // The parent matters as much as the position: the ring is given only the parent and finds
        // its enemies beneath it. The position is set in world space, so expected centres can be
        // worked out without regard to the parent.
        GameObject* go = GameObject::Create("Enemy", parent);
        go->SetActive(false);  // no Start: the enemy's own set-up needs a unit
        go->AddComponent<Enemy>();
        go->SetActive(true);
        go->transform()->set_position(pos);
        return go;
    }
    static float Alpha(ScopeController* ring) {
        // Reads the material of the ring's own renderer, which is where the fade shows. It needs a
        // living ring, so the tests check their Ref to the object before calling this late in a
        // fade.
        return ring->GetComponent<Renderer>()->material()->color.a;
    }
};

// Seven soldiers at a tenth each give a target scale of 0.7 on all three axes.
TEST_F(ScopeRingTest, ArmyRingSitsOnTheFramingCentreAndGrowsToATenthPerSoldier) {
    for (int i = 0; i < 7; ++i) Member("MeleeSoldier1", Vector3((float)i - 3.0f, 0, 2.0f));
    framing->transform()->set_position({1, 0, 5});
    ScopeController* ring = Ring();
    ring->targetGroup = framing;
    // The scale approaches its target a fraction at a time, so the ring needs several seconds to
    // come within 0.001 of 0.7.
    StepSeconds(5);
    // The centre is read after stepping, not taken from the position set above, so the test holds
    // even if the framing group moves itself to its members meanwhile.
    const Vector3 centre = framing->transform()->position();
    EXPECT_NEAR(ring->transform()->position().x, centre.x, 1e-4);
    // The ring lies 0.01 above the centre, while x and z match it exactly.
    EXPECT_NEAR(ring->transform()->position().y, centre.y + 0.01f, 1e-4);
    EXPECT_NEAR(ring->transform()->position().z, centre.z, 1e-4);
    for (float s : {ring->transform()->localScale().x, ring->transform()->localScale().y, ring->transform()->localScale().z})
        EXPECT_NEAR(s, 0.7f, 1e-3);
}

// Ten soldiers make the target 1.0. From 0.5 the gap is 0.5, and one frame of 1/60 s closes 3/60
// of it: 0.5 * 0.05 = 0.025, hence 0.525.
TEST_F(ScopeRingTest, ScaleStepIsThreeTimesTheFrameTimeOfTheGap) {
    for (int i = 0; i < 10; ++i) Member("MeleeSoldier1", Vector3((float)i, 0, 0));
    ScopeController* ring = Ring();
    ring->targetGroup = framing;
    // A fixed starting scale keeps the arithmetic independent of the scale stored in the piece.
    ring->transform()->set_localScale({0.5f, 0.5f, 0.5f});
    StepFrames(1, 1.0f / 60.0f);
    EXPECT_NEAR(ring->transform()->localScale().x, 0.525f, 1e-5);
    // A long frame closes the whole gap and goes no further.
    StepFrames(1, 1.0f / 2.0f);
    // Here the factor would be 3 * 0.5 = 1.5. It is limited to 1, so the ring lands on 1.0;
    // unlimited, it would overshoot the remaining gap of 0.475 and end near 1.24.
    EXPECT_NEAR(ring->transform()->localScale().x, 1.0f, 1e-5);
}

// x is (0 + 2 + 4) / 3 = 2 and z is (10 + 10 + 13) / 3 = 11. The second enemy stands at height 1
// so that a mean height, about 0.33, could be told from the first enemy's 0.
TEST_F(ScopeRingTest, EnemyRingTakesTheMeanOfXAndZAndTheFirstEnemysHeight) {
    GameObject* squad = GameObject::Create("Squad", level->transform());
    EnemyAt(squad->transform(), {0, 0, 10});
    EnemyAt(squad->transform(), {2, 1, 10});
    EnemyAt(squad->transform(), {4, 0, 13});
    ScopeController* ring = Ring("Pieces/EnemyScopeRing");
    ring->enemyParentTranform = squad->transform();
    StepFrames(1);
    const Vector3 p = ring->transform()->position();
    EXPECT_NEAR(p.x, 2.0f, 1e-4);
    EXPECT_NEAR(p.y, 0.01f, 1e-4);
    EXPECT_NEAR(p.z, 11.0f, 1e-4);
    EXPECT_EQ(ring->lastCount, 3);
    // With enemies still present the ring must not have begun to fade.
    EXPECT_FALSE(ring->fading());
}

// Takes the ring through its whole life: two enemies centred at x = 2, one survivor at x = 4, none
// left, fade, removal.
TEST_F(ScopeRingTest, EnemyRingFollowsTheSurvivorsThenFadesOnceAndIsGone) {
    GameObject* squad = GameObject::Create("Squad", level->transform());
    GameObject* a = EnemyAt(squad->transform(), {0, 0, 10});
    GameObject* b = EnemyAt(squad->transform(), {4, 0, 10});
    ScopeController* ring = Ring("Pieces/EnemyScopeRing");
    ring->enemyParentTranform = squad->transform();
    StepFrames(1);
    EXPECT_NEAR(ring->transform()->position().x, 2.0f, 1e-4);

    Destroy(a);
    // Two frames, because a destroyed enemy is still there during the first one; the ring can
    // settle on the survivor only in the second.
    StepFrames(2);
    EXPECT_NEAR(ring->transform()->position().x, 4.0f, 1e-4);  // the list is refilled with the survivor

    // The Ref turns false once the object is destroyed, which a raw pointer cannot show. It has to
    // be taken while the ring is still alive.
    Ref<GameObject> ringObj = ring->gameObject();
    Destroy(b);
    StepFrames(1);  // the destroy takes effect at the end of that frame
    StepFrames(1);
    ASSERT_TRUE(ring->fading());
    const float startAlpha = Alpha(ring);
    // The fade runs through to alpha 0 at 0.5 s, not restarted on every frame.
    StepSeconds(0.25);
    ASSERT_TRUE(ringObj);
    EXPECT_LT(Alpha(ring), startAlpha);
    EXPECT_GT(Alpha(ring), 0.0f);
    // 0.25 + 0.27 = 0.52 s, just past the end of the fade: alpha has reached 0 but the object
    // still exists. Another 0.1 s brings it to 0.62 s, by which time it is gone.
    StepSeconds(0.27);
    ASSERT_TRUE(ringObj);
    EXPECT_NEAR(Alpha(ring), 0.0f, 1e-4);
    StepSeconds(0.1);
    EXPECT_FALSE(ringObj);
}

// With no enemy on the first frame the count is 0 and the fade starts straight away, so an empty
// squad gets no lasting ring.
TEST_F(ScopeRingTest, EnemyRingOverAnEmptyGroupFadesAtOnce) {
    GameObject* squad = GameObject::Create("Squad", level->transform());
    ScopeController* ring = Ring("Pieces/EnemyScopeRing");
    ring->enemyParentTranform = squad->transform();
    Ref<GameObject> ringObj = ring->gameObject();
    StepFrames(1);
    EXPECT_EQ(ring->lastCount, 0);
    EXPECT_TRUE(ring->fading());
    // An enemy that shows up later is not looked for: the list was filled on the first frame only.
    EnemyAt(squad->transform(), {3, 0, 3});
    StepSeconds(0.55);
    ASSERT_TRUE(ringObj);
    EXPECT_TRUE(ring->childList.empty());
    StepSeconds(0.1);
    EXPECT_FALSE(ringObj);
}

// In this mode the ring takes the unit's exact position, without the 0.01 lift of the group modes,
// and the soldier count has no influence on its scale.
TEST_F(ScopeRingTest, SingleRingFollowsItsUnitAndKeepsItsScale) {
    GameObject* unit = GameObject::Create("Unit", level->transform());
    unit->transform()->set_position({3, 1, 4});
    ScopeController* ring = Ring();
    ring->scopeType = ScopeType::Single;
    ring->targetTransform = unit->transform();
    const Vector3 scale = ring->transform()->localScale();
    StepFrames(3);
    EXPECT_EQ(ring->transform()->position(), Vector3(3, 1, 4));
    EXPECT_EQ(ring->transform()->localScale(), scale);
}

TEST_F(ScopeRingTest, CheckChildFadesTheRingOnceWhenOneChildIsLeft) {
    GameObject* group = GameObject::Create("Group", level->transform());
    GameObject* ringObj = Ring()->gameObject();
    // The ring's own controller is removed so that CheckChild alone can change the alpha.
    Destroy(ringObj->GetComponent<ScopeController>());
    ringObj->transform()->SetParent(group->transform(), false);
    GameObject* stray = GameObject::Create("Stray", group->transform());
    auto* check = group->AddComponent<CheckChild>();
    check->scope = ringObj;
    auto alpha = [&] { return ringObj->GetComponent<Renderer>()->material()->color.a; };
    const float start = alpha();
    StepSeconds(0.3);
    EXPECT_FLOAT_EQ(alpha(), start);  // two children: nothing fades

    // Moving the stray out leaves the ring as the group's one child, which is what starts the
    // fade.
    stray->transform()->SetParent(level->transform(), true);
    StepSeconds(0.25);
    EXPECT_GT(alpha(), 0.0f);
    EXPECT_LT(alpha(), start);
    // At 0.52 s in total the alpha is 0. A fade restarted on each frame would never get there.
    StepSeconds(0.27);
    EXPECT_NEAR(alpha(), 0.0f, 1e-4);

    // The centre of the hierarchy: the group first, then its active descendants; y of the group.
    group->transform()->set_position({0, 2, 0});
    // The ring is a child of the group, so its world position is set after the group has moved;
    // the other order would shift it by the group's move. The centre is then x (0 + 4) / 2 = 2 and
    // z (0 + 6) / 2 = 3, with y 2 from the group rather than the mean of 1.
    ringObj->transform()->set_position({4, 0, 6});
    const Vector3 c = check->GetCenterPoint();
    EXPECT_EQ(check->childList.size(), 2u);
    EXPECT_NEAR(c.x, 2.0f, 1e-4);
    EXPECT_NEAR(c.y, 2.0f, 1e-4);
    EXPECT_NEAR(c.z, 3.0f, 1e-4);
    EXPECT_TRUE(Logged("Center "));
}

}  // namespace

namespace {

using namespace engine;

class FightFramingTest : public testing_support::ArmyTest {};

// Follows one foe through three states: listed but distant, near, destroyed. The camera must
// change to the fight group for the middle state only and return to the army's framing afterwards.
TEST_F(FightFramingTest, CameraFramesArmyAndEnemiesOnlyWhileTheyFight) {
    Member("MeleeSoldier1", {0, 0, 0});
    Member("MeleeSoldier1", {1, 0, 0});
    GameObject* holder = GameObject::Create("FightFraming", level->transform());
    auto* group = holder->AddComponent<FramingGroup>();
    holder->AddComponent<FightFraming>();
    GameObject* camObj = GameObject::Create("Camera", level->transform());
    auto* follow = camObj->AddComponent<ArmyFollowCamera>();
    follow->targetGroup = framing;
    follow->fightGroup = group;

    StepFrames(2);
    EXPECT_TRUE(group->IsEmpty());
    EXPECT_EQ(follow->FollowedGroup(), framing);

    // Listed from the level's start, far down the road: not a fight yet.
    GameObject* foe = GameObject::Create("Foe", level->transform());
    // At 60 units the foe is listed yet does not count as fighting; at 12 it does. The test fixes
    // only that the limit lies between the two.
    foe->transform()->set_position({0, 0, 60});
    army->meleeEnemyList.emplace_back(foe);
    StepFrames(2);
    EXPECT_TRUE(group->IsEmpty());
    EXPECT_EQ(follow->FollowedGroup(), framing);

    foe->transform()->set_position({0, 0, 12});
    StepFrames(2);
    // Two soldiers and the foe.
    EXPECT_EQ(group->members.size(), 3u);
    EXPECT_GE(group->FindMember(foe->transform()), 0);
    EXPECT_EQ(follow->FollowedGroup(), group);
    EXPECT_GT(follow->FollowPoint().z, 3.0f);  // between the army and the enemy

    // The test leaves the foe's entry in the army's enemy list, so the fight group has to empty
    // itself although the list was never tidied.
    Destroy(foe);
    StepFrames(2);
    EXPECT_TRUE(group->IsEmpty());
    EXPECT_EQ(follow->FollowedGroup(), framing);
}

}  // namespace

namespace {

using namespace engine;

class ShippedRingsTest : public testing_support::GameWorld {};

// Every runner level rings its army and its squad (where it has one), and its camera has a fight
// group of its own.
TEST_F(ShippedRingsTest, RunnerLevelsRingTheArmyAndTheSquadAndFrameFights) {
    for (int n = 1; n <= 15; ++n) {
        const std::string path = "Levels/Level" + std::to_string(n);
        GameObject* level = Instantiate(Resources::Load<Template>(path));
        ASSERT_TRUE(level) << path << ": " << Resources::lastError();
        // The checks inside the loop run only for rings that exist, so the counts are needed to
        // notice a level that has none.
        int army = 0, enemy = 0;
        for (ScopeController* s : level->GetComponentsInChildren<ScopeController>()) {
            if (s->scopeType == ScopeType::PlayerGroup) {
                ++army;
                EXPECT_TRUE(s->targetGroup) << path;
                // The ring must use the very group the level's own army fills. The comparison goes
                // through the shared ModelParent::Instance, so it relies on the previous level
                // being gone.
                EXPECT_EQ(s->targetGroup.get(), ModelParent::Instance->targetGroup.get()) << path;
            } else if (s->scopeType == ScopeType::EnemyGroup) {
                ++enemy;
                ASSERT_TRUE(s->enemyParentTranform) << path;
                EXPECT_FALSE(s->enemyParentTranform->gameObject()->GetComponentsInChildren<Enemy>().empty()) << path;
            }
        }
        EXPECT_EQ(army, 1) << path;
        // A ring for the squad where the level has one.
        Transform* squadRoot = level->transform()->Find("Enemies");
        // An "Enemies" object without any Enemy beneath it counts as no squad, and such a level
        // must have no enemy ring.
        const bool squad = squadRoot && !squadRoot->gameObject()->GetComponentsInChildren<Enemy>().empty();
        EXPECT_EQ(enemy, squad ? 1 : 0) << path;
        auto* cam = level->GetComponentInChildren<ArmyFollowCamera>();
        ASSERT_TRUE(cam) << path;
        ASSERT_TRUE(cam->fightGroup) << path;
        // If both were the same group, switching between them would change nothing on screen.
        EXPECT_NE(cam->fightGroup.get(), cam->targetGroup.get()) << path;
        EXPECT_TRUE(cam->fightGroup->GetComponent<FightFraming>()) << path;
        // The level is removed and a frame run before the next one loads, so that two levels never
        // compete for the shared army instance.
        DestroyImmediate(level);
        StepFrames(1);
    }
}

}  // namespace
