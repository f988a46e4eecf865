/*
 * Places army soldiers with Member and loose ones with Stray, steps the simulated world, and
 * checks what contact, death and destruction do to the army. A stray that touches a soldier either
 * joins the list or walks to an equal partner and is replaced by a soldier one level higher; both
 * bodies are kinematic during that walk, so the tests use this flag to tell whether a merge is
 * under way. Contacts, walks and tweens advance only while frames are stepped, so the scene is set
 * first, then stepped, then read through the list, the display text and the framing group. The
 * last fixture checks the soldier templates themselves: tag, scale, colour, animation states and
 * hurt flash.
 */
#include <gtest/gtest.h>

#include "army/ArmyFixture.h"
#include "platform/audio/AudioSystem.h"
#include "platform/tween/Tween.h"

using namespace engine;
using Scripts::TamskGameKit::Tools::HealthStatu;

namespace {

class RecruitTest : public testing_support::ArmyTest {};

// A stray placed against an army soldier of another kind: both bodies report the contact.
TEST_F(RecruitTest, TouchedStrayJoinsOnceFacesForwardRunsAndSlidesIntoLine) {
    // The stray is 0.5 away on the ground plane (0.4 across, 0.3 forward), near enough for the
    // bodies to touch within the three frames below.
    ModelChild* m = Member("MeleeSoldier1", {0, 0, 0});
    ModelChild* s = Stray("RangedSoldier1", {0.4f, 0, 0.3f});
    // Turned 90 degrees first, so the dot product with forward starts at 0; otherwise the facing
    // check would pass without the recruit having turned.
    s->transform()->set_rotation(Quaternion::Euler(0, 90, 0));
    StepFrames(3);
    EXPECT_TRUE(s->isOnQuene);
    EXPECT_EQ(s->transform()->parent(), armyObj->transform());
    // One new entry, although both bodies report the contact: a second report must not list the
    // stray again.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"MeleeSoldier 1", "RangedSoldier 1"}));
    EXPECT_GE(framing->FindMember(s->transform()), 0);
    EXPECT_NEAR(Vector3::Dot(s->transform()->forward(), Vector3::forward()), 1.0f, 1e-4f);
    EXPECT_TRUE(s->anim->GetBool("StartRun"));
    // The overlay of the recruit turned transparent at once.
    for (auto& a : s->materialAnimations) EXPECT_EQ(a->targetMat->color.a, 0.0f);
    // The stray started at z = 0.3, so a local z of 0 shows that the slide ran to its end.
    StepSeconds(1.1);
    EXPECT_NEAR(s->transform()->localPosition().z, 0.0f, 1e-3f);
    StepSeconds(0.2);
    EXPECT_EQ(HudText(), "2");
    (void)m;
}

TEST_F(RecruitTest, TwoStraysThatTouchBothJoin) {
    // Stands 5 behind, out of reach, so the strays can only touch each other. Its level 2 also
    // gives neither stray an equal partner, which keeps merging out of this case.
    Member("MeleeSoldier2", {0, 0, -5});
    ModelChild* a = Stray("MeleeSoldier1", {0, 0, 0});
    ModelChild* b = Stray("RangedSoldier1", {0.5f, 0, 0});
    StepFrames(3);
    EXPECT_TRUE(a->isOnQuene);
    EXPECT_TRUE(b->isOnQuene);
    EXPECT_EQ(Listed().size(), 3u);
}

TEST_F(RecruitTest, NoMergeAcrossKindsVariantsOrAPairWithoutARecipe) {
    // Each row is a pair that touches but must stay two soldiers: the stray is still recruited,
    // only the merge is ruled out.
    struct Case {
        const char* member;
        const char* memberExtra;
        const char* stray;
        const char* strayExtra;
    } cases[] = {
        {"MeleeSoldier1", "", "RangedSoldier1", ""},       // other kind
        {"MeleeSoldier1", "", "MeleeSoldier1", "Elite"},   // other variant
        {"MeleeSoldier1", "Elite", "MeleeSoldier1", "Elite"},  // may merge, but the table has no such row
        {"MeleeSoldier3", "", "MeleeSoldier3", ""},        // the top level never merges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stray) + " " + c.strayExtra);
        ModelChild* m = Member(c.member, {0, 0, 0}, c.memberExtra);
        ModelChild* s = Stray(c.stray, {0.3f, 0, 0.45f}, c.strayExtra);
        StepFrames(3);
        EXPECT_TRUE(s->isOnQuene);
        // A kinematic body would mean that a merge walk had begun.
        EXPECT_FALSE(s->rb->isKinematic());
        EXPECT_EQ(Listed().size(), 2u);
        // Another second gives a late merge time to show itself by removing the stray or
        // shortening the list.
        StepSeconds(1.0);
        EXPECT_NE(s->gameObject(), nullptr);
        EXPECT_EQ(Listed().size(), 2u);
        DestroyImmediate(m->gameObject());
        DestroyImmediate(s->gameObject());
        // Cleared by hand because destroying the last listed soldier leaves its entry behind. A
        // leftover would add to the count of 2 expected in the next row.
        army->childList.clear();
    }
}

class MergeTest : public testing_support::ArmyTest {};

TEST_F(MergeTest, EqualStrayWalksIntoItsPartnerAndBecomesTheNextLevel) {
    ModelChild* partner = Member("MeleeSoldier1", {0, 0, 0});
    // Stays listed throughout, so the expected order shows that the merged soldier is appended at
    // the end and does not take the partner's old place.
    Member("RangedSoldier1", {3, 0, 0});
    // The first frame runs the members' own set-up (health, army reference, merge speed) before
    // the stray makes contact.
    StepFrames(1);
    ModelChild* s = Stray("MeleeSoldier1", {0.35f, 0, 0.35f});
    const Vector3 partnerAt = partner->transform()->position();
    // Both soldiers are destroyed by the merge. These references then read as empty, while the raw
    // pointers partner and s must no longer be used.
    Ref<GameObject> p = partner->gameObject(), st = s->gameObject();
    StepFrames(2);
    // Walking: both kinematic, the partner out of the list, the stray not in it.
    EXPECT_TRUE(s->rb->isKinematic());
    EXPECT_TRUE(partner->rb->isKinematic());
    EXPECT_EQ(Listed(), (std::vector<std::string>{"RangedSoldier 1"}));
    StepSeconds(1.0);
    EXPECT_FALSE(p);
    EXPECT_FALSE(st);
    ASSERT_EQ(Listed(), (std::vector<std::string>{"RangedSoldier 1", "MeleeSoldier 2"}));
    // Relies on the list check just above: the merged soldier is the last entry.
    GameObject* made = army->childList.back().get();
    EXPECT_EQ(made->transform()->parent(), armyObj->transform());
    // 0.2 behind the partner's place (the contact itself nudged it a little first).
    EXPECT_NEAR(made->transform()->position().z, partnerAt.z - 0.2f, 0.02f);
    EXPECT_NEAR(made->transform()->position().x, partnerAt.x, 0.02f);
    EXPECT_TRUE(made->GetComponent<ModelChild>()->isOnQuene);
    EXPECT_GE(framing->FindMember(made->transform()), 0);
    // The merge effect stands on the new soldier and is gone 2 s after it appeared.
    EXPECT_EQ(world->FindObjectsOfType<ParticleSystem>().size(), 1u);
    // Ranged level 1 plus melee level 2. The two level-1 soldiers counted 2 before the merge as
    // well, so this merge does not change the total.
    EXPECT_EQ(HudText(), "3");
    StepSeconds(2.0);
    EXPECT_TRUE(world->FindObjectsOfType<ParticleSystem>().empty());
}

TEST_F(MergeTest, RecruitAndMergeSoundInTheFrameTheyHappenAndTheMergePulses) {
    struct Pulses : HapticsOutput {
        int count = 0;
        // Counts calls whatever their argument, since the test asks only how often the merge
        // pulses.
        void Pulse(int) override { ++count; }
    } pulses;
    AudioSystem& audio = world->GetSystem<AudioSystem>();
    audio.SetHaptics(&pulses);
    const int recruit = audio.mixer().FindSound("recruit"), merge = audio.mixer().FindSound("merge");
    Member("MeleeSoldier1", {0, 0, 0});
    StepFrames(1);
    Stray("MeleeSoldier1", {0.35f, 0, 0.35f});
    // Shared by both loops: contact has 10 frames, and contact plus walk together have 200, so a
    // sound or merge that never comes fails the test rather than hanging it.
    int frames = 0;
    while (audio.mixer().voicesOf(recruit) == 0 && frames < 10) {
        StepFrames(1);
        ++frames;
    }
    EXPECT_LT(frames, 10);
    EXPECT_EQ(audio.mixer().voicesOf(merge), 0);
    // The merge voice is checked before each step, and the loop stops at the first frame that
    // lists the level-2 soldier. A voice found after the loop therefore started in that same
    // frame.
    while (Listed() != std::vector<std::string>{"MeleeSoldier 2"} && frames < 200) {
        EXPECT_EQ(audio.mixer().voicesOf(merge), 0);
        StepFrames(1);
        ++frames;
    }
    ASSERT_LT(frames, 200);
    EXPECT_EQ(audio.mixer().voicesOf(merge), 1);
    // The counter has been running since before the recruit, so a total of 1 also shows that
    // recruiting alone gives no pulse.
    EXPECT_EQ(pulses.count, 1);
    // The counter lives on this test's stack, while the audio system belongs to the world, so it
    // must be detached before the test returns.
    audio.SetHaptics(nullptr);
}

TEST_F(MergeTest, FreshSoldierMergesOnWithAnEqualOneIntoTheTopLevel) {
    Member("MeleeSoldier1", {0, 0, 0});
    // Listed before its twin at x = -2. The fresh level-2 soldier takes the first equal entry,
    // which is why the level-3 result is expected near x = 2.
    Member("MeleeSoldier2", {2, 0, 0});
    Member("MeleeSoldier2", {-2, 0, 0});
    StepFrames(1);
    Stray("MeleeSoldier1", {0.35f, 0, 0.35f});
    StepSeconds(4.0);
    // Merged with the first level-2 soldier in list order; the level-3 one looks no further.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"MeleeSoldier 2", "MeleeSoldier 3"}));
    GameObject* top = army->childList.back().get();
    EXPECT_NEAR(top->transform()->localPosition().x, 2.0f, 0.05f);
    // The merged soldiers are gone from under the army object too, not just from the list.
    EXPECT_EQ(ArmyChildren(), 2);
    // Level 2 plus level 3. Two level-2 soldiers count 4 but become one that counts 3, so this
    // second merge lowers the total from 6 to 5.
    EXPECT_EQ(HudText(), "5");
}

TEST_F(MergeTest, WalkEndsWhenThePartnerDiesAndTheWalkerRejoins) {
    ModelChild* partner = Member("MeleeSoldier1", {0, 0, 0});
    Member("RangedSoldier1", {3, 0, 0});
    StepFrames(1);
    ModelChild* s = Stray("MeleeSoldier1", {0.3f, 0, 0.4f});
    StepFrames(2);
    // Asserted, because the death below tests nothing unless the walk has already started.
    ASSERT_TRUE(s->rb->isKinematic());
    partner->healthObject->Seckill();
    StepFrames(2);
    EXPECT_FALSE(s->rb->isKinematic());
    // The walker is appended at the end, still at level 1, and the dead partner does not come
    // back.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"RangedSoldier 1", "MeleeSoldier 1"}));
    EXPECT_GE(framing->FindMember(s->transform()), 0);
    StepSeconds(2.0);
    EXPECT_EQ(Listed().size(), 2u);  // no late merge result appears
}

TEST_F(MergeTest, WalkEndsWhenItsHostIsDestroyedAndThePairRejoins) {
    Member("MeleeSoldier1", {0, 0, 0});
    ModelChild* host = Member("RangedSoldier1", {3, 0, 0});
    Member("MeleeSoldier1", {-3, 0, 0});
    StepFrames(1);
    // The ranged soldier's contact starts a walk of the stray to the first level-1 melee soldier.
    ModelChild* s = Stray("MeleeSoldier1", {3.35f, 0, 0.35f});
    StepFrames(2);
    ASSERT_TRUE(s->rb->isKinematic());
    // Only the touched soldier that carries the walk goes. The stray and its partner are both
    // alive, so both have to be released.
    Destroy(host->gameObject());
    StepFrames(2);
    EXPECT_FALSE(s->rb->isKinematic());
    // The partner had left the list for the walk, so three entries mean that it returned and the
    // stray joined, next to the soldier at x = -3 that took no part.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"MeleeSoldier 1", "MeleeSoldier 1", "MeleeSoldier 1"}));
}

class SoldierTest : public testing_support::ArmyTest {};

TEST_F(SoldierTest, FirstFrameSetsHealthFromTheKindAndLevelAndBindsToTheArmy) {
    ModelChild* m = Member("MeleeSoldier2", {0, 0, 0});
    StepFrames(1);
    // Taken from the soldier's own level data, so the test follows changes to that data and checks
    // only that the health object received it.
    const int hp = m->m_levelUpdater->attribute.hp;
    EXPECT_EQ(m->healthObject->hp, hp);
    EXPECT_EQ(m->healthObject->maxHp, hp);
    EXPECT_EQ(m->parent.get(), army);
    EXPECT_EQ(m->mergerSpeed, army->mergerSpeed);
    EXPECT_TRUE(Logged("---------重新加载--------"));
    EXPECT_TRUE(Logged("-----------------Parent ID" + std::to_string(armyObj->GetInstanceID())));
    EXPECT_FALSE(m->materialAnimations.empty());
}

TEST_F(SoldierTest, KeptAtHeightZeroOfTheArmyWithoutDrifting) {
    ModelChild* m = Member("MeleeSoldier1", {0, 1.0f, 0});
    // With the army at height 2, the soldier must end at local 0 and world 2. Pinning it to world
    // height 0 would leave it at local -2.
    armyObj->transform()->set_position({0, 2.0f, 0});  // the army in the air, mid-jump
    // Unchecked, a speed of 3 for 2 seconds would carry the soldier 6 units sideways.
    m->GetComponent<Rigidbody>()->set_velocity({3, 0, 0});
    StepSeconds(2.0);
    EXPECT_NEAR(m->transform()->localPosition().y, 0.0f, 1e-3f);
    EXPECT_NEAR(m->transform()->position().y, 2.0f, 1e-3f);
    EXPECT_NEAR(m->transform()->localPosition().x, 0.0f, 1e-3f);
}

TEST_F(SoldierTest, DeathLowersTheTotalLeavesTheArmyAndIsRemovedLater) {
    ModelChild* a = Member("MeleeSoldier2", {0, 0, 0});
    Member("RangedSoldier1", {2, 0, 0});
    // Set by hand to the sum of the levels, 2 + 1. The death subtracts the fallen soldier's level
    // from this value, leaving 1.
    army->currentlevel = 3;
    StepFrames(1);
    Ref<GameObject> ag = a->gameObject();
    // The checks up to the display text run without another step: leaving the list, the framing
    // and the physics all happens inside this call.
    a->healthObject->Seckill();
    EXPECT_EQ(a->transform()->parent(), fallen->transform());
    EXPECT_EQ(Listed(), (std::vector<std::string>{"RangedSoldier 1"}));
    EXPECT_LT(framing->FindMember(a->transform()), 0);
    EXPECT_TRUE(a->rb->isKinematic());
    EXPECT_FALSE(a->GetComponent<Collider>()->enabled());
    EXPECT_EQ(a->anim->currentStateName(), "Dead");
    EXPECT_EQ(army->currentlevel, 1);
    // The death effect, twice the size, rides on the fallen soldier.
    auto fx = world->FindObjectsOfType<ParticleSystem>();
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_EQ(fx[0]->transform()->parent(), a->transform());
    EXPECT_NEAR(fx[0]->transform()->lossyScale().x, 2.0f, 1e-4f);
    StepSeconds(0.1);
    EXPECT_EQ(HudText(), "1");
    // Together with the 0.1 s above, the body has had 1.6 s to be removed.
    StepSeconds(1.5);
    EXPECT_FALSE(ag);
}

TEST_F(SoldierTest, LastSoldierDeathKeepsItListedAndReportsTheEndOnce) {
    ModelChild* a = Member("MeleeSoldier1", {0, 0, 0});
    StepFrames(1);
    a->healthObject->Seckill();
    StepFrames(2);
    EXPECT_EQ(army->childList.size(), 1u);  // the last one stays listed
    EXPECT_TRUE(army->isEnd);
    // Only the pending call is checked here; the failure is scheduled rather than shown at once.
    EXPECT_TRUE(army->IsInvoking("ShowFailPanel"));
    StepSeconds(3.0);
    EXPECT_EQ(LoggedCount("-----------------------游戏结束-----------------------"), 1u);
    // The display faded out (a total of 0) and the list still names the fallen one until it is gone.
    EXPECT_FALSE(army->childList.front());
}

TEST_F(SoldierTest, DestroyingTheOnlyListedSoldierLeavesTheListAlone) {
    ModelChild* a = Member("MeleeSoldier1", {0, 0, 0});
    StepFrames(1);
    // Bypasses the death path, so nothing but the object's own destruction could touch the list.
    DestroyImmediate(a->gameObject());
    EXPECT_EQ(army->childList.size(), 1u);
}

}  // namespace

namespace {

class SoldierTemplateTest : public testing_support::ArmyTest {};

TEST_F(SoldierTemplateTest, EveryKindAndLevelIsAPlayerSoldierThatGrowsAndFlashesWhenHurt) {
    for (const char* kind : {"MeleeSoldier", "RangedSoldier"}) {
        // Reset for each kind, so levels are compared only within their kind. Starting at 0 lets
        // level 1 pass with any positive scale.
        float lastScale = 0;
        Color lastColor;
        for (int level = 1; level <= 3; ++level) {
            const std::string unit = std::string(kind) + std::to_string(level);
            SCOPED_TRACE(unit);
            // The levels stand at x = 3, 6 and 9, out of each other's reach. The ranged soldiers
            // reuse these places after the melee ones have died.
            ModelChild* m = Member(unit, {3.0f * level, 0, 0});
            GameObject* go = m->gameObject();
            StepFrames(1);
            EXPECT_TRUE(go->CompareTag("Player"));
            EXPECT_EQ(go->layer(), world->NameToLayer("Soldier"));
            EXPECT_EQ(m->m_levelUpdater->level, level);
            EXPECT_EQ(Scripts::TamskGameKit::Tools::CharacterTypeName(m->m_levelUpdater->type), kind);
            ASSERT_TRUE(m->rb);
            EXPECT_FALSE(m->rb->isKinematic());
            ASSERT_NE(go->GetComponent<Collider>(), nullptr);
            ASSERT_TRUE(m->anim);
            // Bigger and another colour at each level.
            const float scale = m->anim->transform()->lossyScale().x;
            EXPECT_GT(scale, lastScale);
            lastScale = scale;
            auto* body = m->anim->transform()->Find("Body")->GetComponent<MeshRenderer>();
            const Color c = body->sharedMaterials()[0]->color;
            EXPECT_FALSE(c == lastColor);
            lastColor = c;
            // Idle, then run, attack and death through the parameters and states the game uses.
            EXPECT_EQ(m->anim->currentStateName(), "Idle");
            m->anim->SetBool("StartRun", true);
            StepFrames(2);
            EXPECT_EQ(m->anim->currentStateName(), "Run");
            // Cleared before Attack is set, so the next state is reached through Attack alone.
            m->anim->SetBool("StartRun", false);
            m->anim->SetBool("Attack", true);
            StepFrames(2);
            EXPECT_EQ(m->anim->currentStateName(), "Attack");
            // Every part flashes when hurt.
            std::vector<MeshRenderer*> parts = go->GetComponentsInChildren<MeshRenderer>();
            // Guards the loop below, which would pass without checking anything if no parts were
            // found.
            ASSERT_GE(parts.size(), 4u);
            m->healthObject->TakeDamage(1);
            StepSeconds(0.05);
            for (MeshRenderer* r : parts) {
                auto* a = r->GetComponent<Scripts::TamskGameKit::Tools::MaterialAnimation>();
                ASSERT_NE(a, nullptr) << r->gameObject()->name();
                // The animated material has to be the renderer's last one, or its alpha would say
                // nothing about what this part shows.
                EXPECT_EQ(r->sharedMaterials().back(), a->targetMat);
                EXPECT_GT(a->targetMat->color.a, 0.0f) << r->gameObject()->name();
            }
            m->healthObject->Seckill();
            StepFrames(1);
            EXPECT_EQ(m->anim->currentStateName(), "Dead");
        }
    }
}

}  // namespace
