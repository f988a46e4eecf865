/*
 * Checks that MaterialAnimation puts an overlay material on a renderer and plays colour records on
 * it. The component sets itself up as soon as it is added to an active object, so a test that
 * needs a field in place beforehand adds it to an inactive one and then activates it. Playback
 * tests replace the records afterwards, set a start colour, step the clock and read targetMat's
 * colour and the state of curSeq. The closing tests start the flash from a physics collision and
 * follow where the configuration comes from as a GameManager comes and goes.
 */
#include <gtest/gtest.h>

#include "effects/CollisionTrigger.h"
#include "effects/EffectsFixture.h"
#include "flow/GameData.h"
#include "flow/GameManager.h"
#include "platform/data/Resources.h"
#include "platform/physics/Physics.h"

using namespace engine;
using Scripts::TamskGameKit::Tools::AnimationData;
using Scripts::TamskGameKit::Tools::MaterialAnimation;

namespace {

class MaterialAnimationTest : public testing_support::EffectsTest {
protected:
    // A component whose records are `records` (the first is the default flash).
    MaterialAnimation* Anim(std::vector<AnimationData> records, int slots = 1) {
        // The object is active, so by the time the records are swapped in the overlay already
        // exists. A new list is assigned because the one the component starts with is the
        // configuration's own; editing it in place would change the shared data.
        auto* r = RendererObject("Unit", slots);
        auto* a = r->gameObject()->AddComponent<MaterialAnimation>();
        a->dataList = std::make_shared<std::vector<AnimationData>>(std::move(records));
        return a;
    }
    // Colours and frames pair up by index, each frame being the seconds taken to reach its colour.
    // A loop of -1 repeats without end.
    static AnimationData Rec(std::string name, std::vector<Color> colors, std::vector<float> frames, int loop = 1) {
        AnimationData d;
        d.name = std::move(name);
        d.colors = std::move(colors);
        d.frames = std::move(frames);
        d.loop = loop;
        return d;
    }
    static Color Red() { return {1, 0, 0, 1}; }
    static Color Blue() { return {0, 0, 1, 1}; }
    static Color Green() { return {0, 1, 0, 1}; }
};

TEST_F(MaterialAnimationTest, AddedAtRunTimeAppendsACopyOfTheConfiguredOverlay) {
    auto* r = RendererObject("Unit", 2);
    auto* a = r->gameObject()->AddComponent<MaterialAnimation>();
    auto config = Resources::Load<Scripts::TamskGameKit::Data::GameConfig>("Data/GameConfig");
    ASSERT_TRUE(config && config->alphaMat);
    ASSERT_EQ(r->sharedMaterials().size(), 3u);
    EXPECT_EQ(r->sharedMaterials()[2], a->targetMat);
    EXPECT_NE(a->targetMat, config->alphaMat);  // a copy, not the template
    EXPECT_EQ(a->targetMat->shader, config->alphaMat->shader);
    EXPECT_EQ(a->matPrefeb, config->alphaMat);
    ASSERT_FALSE(a->dataList->empty());
    EXPECT_EQ(a->dataList->front().name, config->dataList.front().name);
    EXPECT_EQ(a->dataList.get(), &config->dataList);  // shared, not copied

    // Destroying the component hands the renderer its own slots back and frees the copy.
    std::weak_ptr<Material> copy = a->targetMat;
    // The weak pointer does not keep the material alive, so its expiry shows that neither the
    // component nor the renderer still holds the copy. The frame is stepped so that the
    // destruction has been carried out before the checks.
    Destroy(a);
    StepFrames(1);
    EXPECT_EQ(r->sharedMaterials().size(), 2u);
    EXPECT_TRUE(copy.expired());
}

TEST_F(MaterialAnimationTest, MaterialSlotChoice) {
    // On a renderer with two slots, -1 appends the overlay as a third, 0 and 1 replace that slot,
    // and an index outside the range, such as 2 or -5, leaves the slots as they were.
    struct Case {
        int matId;
        size_t slots;
        int overlayAt;  // -1: not placed
    } cases[] = {{-1, 3, 2}, {0, 2, 0}, {1, 2, 1}, {2, 2, -1}, {-5, 2, -1}};
    for (const Case& c : cases) {
        auto* r = RendererObject("Unit", 2);
        // Set before creation, as template data would.
        auto* go = r->gameObject();
        go->SetActive(false);
        auto* a = go->AddComponent<MaterialAnimation>();
        a->matId = c.matId;
        // Activation runs the setup, which reads matId; setting the field later would not test the
        // choice of slot.
        go->SetActive(true);
        ASSERT_EQ(r->sharedMaterials().size(), c.slots) << c.matId;
        // Both sides are compared as truth values, so an overlayAt of -1 demands that no slot
        // holds the overlay.
        for (size_t i = 0; i < c.slots; ++i)
            EXPECT_EQ(r->sharedMaterials()[i] == a->targetMat, (int)i == c.overlayAt) << c.matId << " slot " << i;
    }
}

TEST_F(MaterialAnimationTest, KeysPlayInTurnAndOnlyAsManyAsBothListsHold) {
    // Three colours but two times make two keys: red by 0.5 s and blue by 1 s.
    MaterialAnimation* a = Anim({Rec("Flash", {Red(), Blue(), Green()}, {0.5f, 0.5f})});
    a->SetColor({0, 0, 0, 0});
    a->PlayDefaultAnimation();
    StepSeconds(0.5);
    EXPECT_NEAR(a->targetMat->color.r, 1, 1e-3);
    StepSeconds(0.5);
    EXPECT_NEAR(a->targetMat->color.b, 1, 1e-3);
    EXPECT_NEAR(a->targetMat->color.r, 0, 1e-3);
    // Another full second would be ample for a green key if one had been queued.
    StepSeconds(1.0);
    EXPECT_NEAR(a->targetMat->color.b, 1, 1e-3);  // the third key never plays
    EXPECT_FALSE(a->curSeq.IsActive());
}

TEST_F(MaterialAnimationTest, SecondDefaultPlayCompletesTheFirstThenRestartsFromItsEnd) {
    MaterialAnimation* a = Anim({Rec("Flash", {Red(), Blue()}, {0.2f, 0.2f})});
    a->SetColor(Green());
    int completed = 0;
    a->PlayDefaultAnimation();
    a->curSeq.OnComplete([&] { ++completed; });
    StepSeconds(0.1);
    // Passing false finishes the running flash at once, callback included, which is why the next
    // two checks need no frame in between.
    a->PlayDefaultAnimation(false);
    EXPECT_EQ(completed, 1);
    EXPECT_NEAR(a->targetMat->color.b, 1, 1e-4);  // jumped to the last key
    // One frame is about a twelfth of the 0.2 s key, so red has only begun to rise and blue still
    // dominates.
    StepFrames(1);
    EXPECT_GT(a->targetMat->color.r, 0.0f);  // the new flash heads for red from blue
    EXPECT_GT(a->targetMat->color.b, 0.5f);
}

TEST_F(MaterialAnimationTest, KilledFlashKeepsItsColourAndNoCompletionRuns) {
    MaterialAnimation* a = Anim({Rec("Flash", {Red()}, {1.0f})});
    a->SetColor({0, 0, 0, 1});
    int completed = 0;
    a->PlayDefaultAnimation();
    a->curSeq.OnComplete([&] { ++completed; });
    StepSeconds(0.5);
    const Color mid = a->targetMat->color;
    EXPECT_GT(mid.r, 0.1f);
    // Passing true drops the running flash where it stands. The new one has not advanced yet, so
    // the colour must still be the one read halfway.
    a->PlayDefaultAnimation(true);
    EXPECT_EQ(completed, 0);
    EXPECT_FLOAT_EQ(a->targetMat->color.r, mid.r);
}

TEST_F(MaterialAnimationTest, EndlessLoopIsStoppedByTheNextPlay) {
    MaterialAnimation* a = Anim({Rec("Flash", {Red()}, {0.2f}), Rec("Pulse", {Blue(), Green()}, {0.1f, 0.1f}, -1)});
    a->PlayAnimationByString("Pulse");
    // One pass of the pulse lasts 0.2 s, so 1.05 s is more than five passes.
    StepSeconds(1.05);
    EXPECT_TRUE(a->curSeq.IsActive());  // still looping
    // The handle is kept because the next play puts a new sequence in curSeq, and the old one has
    // to be checked afterwards.
    Sequence pulse = a->curSeq;
    // Cannot be completed; it is stopped so it does not fight the flash for the colour.
    a->PlayDefaultAnimation(false);
    EXPECT_FALSE(pulse.IsActive());
    StepSeconds(0.3);
    EXPECT_NEAR(a->targetMat->color.r, 1, 1e-3);
    // A count of zero shows that the pulse left nothing running behind the finished flash.
    EXPECT_EQ(Tweens::TotalActiveTweens(), 0);
}

TEST_F(MaterialAnimationTest, PlayByNameFindsExactNamesAndNeverHides) {
    MaterialAnimation* a = Anim({Rec("Flash", {Red()}, {0.1f}), Rec("Heal", {Green()}, {0.1f})});
    // With doneHide set, the two ways of playing can be told apart: only the default one switches
    // the object off when it ends.
    a->doneHide = true;
    a->SetColor({0, 0, 0, 0});
    a->PlayAnimationByString("heal");  // case matters: nothing plays
    EXPECT_FALSE(a->curSeq.IsActive());
    a->PlayAnimationByString("Heal");
    StepSeconds(0.3);
    EXPECT_NEAR(a->targetMat->color.g, 1, 1e-3);
    EXPECT_TRUE(a->gameObject()->activeSelf());
    a->PlayDefaultAnimation();
    StepSeconds(0.3);
    EXPECT_FALSE(a->gameObject()->activeSelf());  // the default animation hides on completion
}

// Covers a list with no records and a record with a time but no colour. Either way there is no key
// to play, so the start colour must stay exactly as set.
TEST_F(MaterialAnimationTest, EmptyRecordsAndEmptyKeysChangeNothing) {
    MaterialAnimation* none = Anim({});
    none->SetColor(Blue());
    none->PlayDefaultAnimation();
    MaterialAnimation* empty = Anim({Rec("Flash", {}, {0.5f})});
    empty->SetColor(Blue());
    empty->PlayDefaultAnimation();
    StepSeconds(0.5);
    EXPECT_EQ(none->targetMat->color.b, 1);
    EXPECT_EQ(empty->targetMat->color.b, 1);
}

TEST_F(MaterialAnimationTest, LoopCountRepeatsFromTheSameStartColours) {
    MaterialAnimation* a = Anim({Rec("Flash", {Red()}, {0.5f}, 3)});
    a->SetColor(Blue());
    a->PlayDefaultAnimation();
    // At 0.6 s the second pass is 0.1 s old. Had it carried on from the red that ended the first
    // pass, there would be almost no blue left.
    StepSeconds(0.6);  // second loop began again from blue
    EXPECT_GT(a->targetMat->color.b, 0.5f);
    // The total is now 1.6 s, just past the 1.5 s that three passes take.
    StepSeconds(1.0);
    EXPECT_NEAR(a->targetMat->color.r, 1, 1e-3);
    EXPECT_FALSE(a->curSeq.IsActive());
}

TEST_F(MaterialAnimationTest, LoopZeroAndOneBothPlayOnce) {
    for (int loop : {0, 1}) {
        MaterialAnimation* a = Anim({Rec("Flash", {Red()}, {0.4f}, loop)});
        a->SetColor(Blue());
        a->PlayDefaultAnimation();
        // Halfway through the 0.4 s key the colour must lie between the two ends, which shows that
        // a loop of 0 still animates and does not jump.
        StepSeconds(0.2);
        EXPECT_GT(a->targetMat->color.r, 0.2f) << loop;
        EXPECT_LT(a->targetMat->color.r, 0.999f) << loop;
        StepSeconds(0.3);
        EXPECT_NEAR(a->targetMat->color.r, 1, 1e-3) << loop;
        EXPECT_FALSE(a->curSeq.IsActive()) << loop;
        // This brings the clock to 0.7 s, where a second pass would be 0.3 s old and not yet back
        // at full red.
        StepSeconds(0.2);
        EXPECT_NEAR(a->targetMat->color.r, 1, 1e-3) << loop;  // no second pass from blue
    }
}

TEST_F(MaterialAnimationTest, FirstCollisionOfTheTriggerPlaysTheFlash) {
    auto* r = RendererObject("Crate");
    GameObject* go = r->gameObject();
    // The object stays inactive until the tag filter, collisionTrigger and the records are set, so
    // that the component finds them when it starts up and links to the trigger.
    go->SetActive(false);
    auto* box = go->AddComponent<BoxCollider>();
    box->set_size({1, 1, 1});
    auto* trigger = go->AddComponent<CollisionTrigger>();
    trigger->filterTags = {"Player"};
    auto* a = go->AddComponent<MaterialAnimation>();
    a->collisionTrigger = true;
    a->dataList = std::make_shared<std::vector<AnimationData>>(std::vector<AnimationData>{Rec("Flash", {Red()}, {0.1f})});
    go->SetActive(true);
    // The colour can be set only after activation, which creates the overlay material.
    a->SetColor({0, 0, 0, 0});

    GameObject* ball = GameObject::Create("Ball");
    ball->set_tag("Player");
    ball->transform()->set_position({0, 0, -2});
    auto* rb = ball->AddComponent<Rigidbody>();
    rb->set_useGravity(false);
    ball->AddComponent<SphereCollider>()->set_radius(0.3f);
    // The ball's front starts at z -1.7 and the box's face is at -0.5. At 6 units a second they
    // meet after about 0.2 s, leaving time within the 0.6 s for the 0.1 s flash.
    rb->set_velocity({0, 0, 6});
    StepSeconds(0.6);
    EXPECT_EQ(trigger->collisionCount, 1);
    EXPECT_NEAR(a->targetMat->color.r, 1, 1e-3);
}

TEST_F(MaterialAnimationTest, ReadsTheManagersConfigurationWhileItLivesAndTheShippedOneAfter) {
    auto mine = std::make_shared<Scripts::TamskGameKit::Data::GameConfig>();
    mine->alphaMat = std::make_shared<Material>("Overlay");
    mine->dataList = {Rec("Mine", {Red(), Blue()}, {0.5f})};
    GameObject* holder = GameObject::Create("Manager");
    // Keeping the holder inactive lets the manager wake with its configuration already assigned.
    holder->SetActive(false);
    auto* gm = holder->AddComponent<GameManager>();
    gm->gameConfig = mine;
    holder->SetActive(true);
    ASSERT_EQ(GameManager::Instance(), gm);

    auto* a = RendererObject("Unit", 1)->gameObject()->AddComponent<MaterialAnimation>();
    EXPECT_EQ(a->matPrefeb, mine->alphaMat);
    EXPECT_EQ(a->dataList.get(), &mine->dataList);

    // Once the manager is gone, a newly added component must fall back to the configuration loaded
    // from resources.
    Destroy(holder);
    StepFrames(1);
    auto* b = RendererObject("Unit", 1)->gameObject()->AddComponent<MaterialAnimation>();
    auto shipped = Resources::Load<Scripts::TamskGameKit::Data::GameConfig>("Data/GameConfig");
    ASSERT_TRUE(shipped);
    EXPECT_EQ(b->dataList.get(), &shipped->dataList);
    EXPECT_EQ(b->matPrefeb, shipped->alphaMat);
}

}  // namespace
