/*
 * Exercises how a unit's health reacts to hits, kills and heals, and which events each of them
 * raises. Listeners on a fresh unit append a line of text to one shared list, so a single
 * comparison covers the order, the arguments and the state seen at the moment of the event. Hit
 * points and the dead or normal status are separate state, and several tests pin down what happens
 * when they disagree. The other tests cover the flash on a hit, listeners that hit again from
 * inside an event, and the component's own start on its first frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/HealthObject.h"
#include "effects/EffectsFixture.h"

using namespace engine;
using namespace Scripts::TamskGameKit::Tools;

namespace {

class HealthObjectTest : public testing_support::EffectsTest {
protected:
    // A unit with one flashing renderer, its health set to hp of maxHp; every event goes into `events`.
    HealthObject* Unit(int hp, int maxHp) {
        MeshRenderer* r = RendererObject("Unit");
        auto* h = r->gameObject()->AddComponent<HealthObject>();
        // The renderers have to be listed before the health is set, because that call builds one
        // flash animation for each of them.
        h->rdrList = {r};
        // Health is set before the listeners are attached, so nothing from the setup can reach the
        // event list.
        h->SetHealthStatu(hp, maxHp);
        h->OnAssaulted.Add([this](HealthObject* o) { events.push_back("Assaulted hp=" + std::to_string(o->hp)); });
        h->OnTakeDamage.Add([this](HealthObject*, int d) { events.push_back("TakeDamage " + std::to_string(d)); });
        h->OnDead.Add([this](HealthObject* o) {
            // The status is read inside the listener, which proves that it has already changed to
            // Dead when the event goes out.
            events.push_back(std::string("Dead ") + (o->healthStatu == HealthStatu::Dead ? "status=Dead" : "status=Normal"));
        });
        h->OnHeal.Add([this](HealthObject*, int v) { events.push_back("Heal " + std::to_string(v)); });
        h->OnHealFull.Add([this](HealthObject*) { events.push_back("HealFull"); });
        return h;
    }
    std::vector<std::string> events;
};

// Events carry the damage asked for, not the points lost: 3 hit by 5 gives -2, clamped to 0, and
// still reports 5. A damage of -4 on 8 gives 12, clamped to the maximum of 10. A hit of 0 changes
// nothing but raises both hit events.
TEST_F(HealthObjectTest, HitsClampAndRaiseTheirEventsInOrder) {
    struct Case {
        int hp, maxHp, damage, hpAfter;
        std::vector<std::string> events;
        HealthStatu status;
    } cases[] = {
        {3, 10, 5, 0, {"Assaulted hp=0", "TakeDamage 5", "Dead status=Dead"}, HealthStatu::Dead},
        {6, 10, 0, 6, {"Assaulted hp=6", "TakeDamage 0"}, HealthStatu::Normal},
        {8, 10, -4, 10, {"Assaulted hp=10", "TakeDamage -4"}, HealthStatu::Normal},  // raises hp, but no heal event
        {5, 10, 5, 0, {"Assaulted hp=0", "TakeDamage 5", "Dead status=Dead"}, HealthStatu::Dead},
    };
    for (const Case& c : cases) {
        events.clear();
        HealthObject* h = Unit(c.hp, c.maxHp);
        h->TakeDamage(c.damage);
        EXPECT_EQ(h->hp, c.hpAfter) << c.damage;
        EXPECT_EQ(events, c.events) << c.damage;
        EXPECT_EQ(h->healthStatu, c.status) << c.damage;
    }
}

TEST_F(HealthObjectTest, EveryHitFlashesTheRenderers) {
    HealthObject* h = Unit(6, 10);
    ASSERT_EQ(h->animList.size(), 1u);
    MaterialAnimation* anim = h->animList[0].get();
    // The overlay starts fully transparent, so alpha above zero later can come only from the
    // flash.
    anim->SetColor({0, 0, 0, 0});
    h->TakeDamage(0);
    EXPECT_TRUE(anim->curSeq.IsActive());
    StepSeconds(0.05);
    EXPECT_GT(anim->targetMat->color.a, 0.0f);  // the shipped default flash turns the overlay on
}

TEST_F(HealthObjectTest, DeadObjectIgnoresHitsHealsAndKills) {
    HealthObject* h = Unit(1, 10);
    h->TakeDamage(1);
    // The killing hit above has filled the list; clearing it leaves just what the three calls on
    // the dead unit add.
    events.clear();
    h->TakeDamage(3);
    h->Seckill();
    h->HealHealth(5);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(h->hp, 0);
}

// The first hit leaves 3, then the listener's hit of 10 brings hp to 0 and raises the event again,
// whose third hit is ignored at 0 hp. The second hit reports the death, and the hit from the death
// listener is ignored as well. When the first hit resumes, it finds 0 hp but must not report a
// second death.
TEST_F(HealthObjectTest, DeathIsReportedOnceWhenAListenerHitsAgain) {
    HealthObject* h = Unit(4, 10);
    int deaths = 0;
    h->OnDead.Add([&](HealthObject* o) {
        ++deaths;
        o->TakeDamage(1);
    });
    // A listener of the hit itself finishes the unit off before the hit looks at hp.
    h->OnTakeDamage.Add([](HealthObject* o, int) { o->TakeDamage(10); });
    h->TakeDamage(1);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(h->healthStatu, HealthStatu::Dead);
}

// A kill goes through the normal hit path with the current 7 points as damage, not the maximum of
// 10, so listeners see an ordinary fatal hit.
TEST_F(HealthObjectTest, SeckillHitsWithWhatIsLeft) {
    HealthObject* h = Unit(7, 10);
    h->Seckill();
    EXPECT_EQ(events, (std::vector<std::string>{"Assaulted hp=0", "TakeDamage 7", "Dead status=Dead"}));
}

// As with damage, the event reports the amount asked for: 30 healed by 100 stops at 50 and says
// 100. A unit that is already full, or at 0 hp, raises nothing.
TEST_F(HealthObjectTest, Heals) {
    struct Case {
        int hp, maxHp, heal, hpAfter;
        std::vector<std::string> events;
    } cases[] = {
        {30, 50, 100, 50, {"Heal 100", "HealFull"}},
        {30, 50, 5, 35, {"Heal 5"}},
        {30, 50, 0, 30, {"Heal 0"}},
        {30, 50, -40, 0, {"Heal -40"}},  // clamped at 0, yet no death
        {50, 50, 5, 50, {}},
        {0, 50, 5, 0, {}},
    };
    for (const Case& c : cases) {
        events.clear();
        HealthObject* h = Unit(c.hp, c.maxHp);
        h->HealHealth(c.heal);
        EXPECT_EQ(h->hp, c.hpAfter) << c.heal;
        EXPECT_EQ(events, c.events) << c.heal;
        EXPECT_EQ(h->healthStatu, HealthStatu::Normal);
    }
}

TEST_F(HealthObjectTest, ZeroHitPointsWithNormalStatusNeverDies) {
    HealthObject* h = Unit(5, 10);
    // Setting the health to 0 leaves the status at Normal. The later hit is dropped because of the
    // 0 hp, so no death follows.
    h->SetHealthStatu(0, 10);
    h->TakeDamage(3);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(h->healthStatu, HealthStatu::Normal);
}

TEST_F(HealthObjectTest, FirstFrameSetsItsOwnValuesAndGathersTheFlashAgain) {
    MeshRenderer* r = RendererObject("Unit");
    GameObject* go = r->gameObject();
    // The object stays inactive while its fields are filled in, so the component cannot start with
    // half of them set.
    go->SetActive(false);
    auto* h = go->AddComponent<HealthObject>();
    h->hp = 4;
    h->maxHp = 9;
    h->rdrList = {r};
    go->SetActive(true);
    h->SetHealthStatu(4, 4);  // a unit behaviour's own call, before the first frame
    StepFrames(1);
    EXPECT_EQ(h->maxHp, 4);  // the component's Start used the values as they stood then
    // The call above and the component's start each add an entry for the same renderer. Both
    // entries point to one animation component, since the second pass reuses the first one's.
    ASSERT_EQ(h->animList.size(), 2u);
    EXPECT_EQ(h->animList[0].get(), h->animList[1].get());
    EXPECT_EQ(go->GetComponents<MaterialAnimation>().size(), 1u);
}

}  // namespace
