// Fade-out, colour pick, effect roots, animation helpers.
#include <gtest/gtest.h>

#include <set>

#include "army/ParticleManager.h"
#include "effects/AnimatorTool.h"
#include "effects/CFXRoot.h"
#include "effects/EffectsFixture.h"
#include "effects/ObjectAutoFadeout.h"
#include "effects/RendererColorful.h"
#include "platform/anim/Animator.h"
#include "platform/data/Resources.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"

using namespace engine;
using Scripts::TamskGameKit::Tools::AnimatorTool;
using Scripts::TamskGameKit::Utils::CFXRoot;
using Scripts::TamskGameKit::Utils::ObjectAutoFadeout;
using Scripts::TamskGameKit::Utils::SimpleAnimatorNPC;

namespace {

// Drives the effect components by stepping the world's clock and reading materials, lights and
// animator states just before and just after each expected moment. Components are mostly added
// through Made, which holds the object inactive until its fields are filled; the fixtures below
// build on it for light effects and for animators. Objects that should vanish are watched through
// a Ref, which turns false once they are destroyed.
class EffectsPartsTest : public testing_support::EffectsTest {
protected:
    // Adds a component to an inactive object, lets `set` fill its fields as level data would, then
    // activates it (so Awake sees the data).
    template <class T, class F>
    T* Made(GameObject* go, F&& set) {
        // On an active object Awake would run inside AddComponent, before `set` has written the
        // fields.
        go->SetActive(false);
        T* c = go->AddComponent<T>();
        set(*c);
        go->SetActive(true);
        return c;
    }
};

// ---- ObjectAutoFadeout ----

TEST_F(EffectsPartsTest, FadeOutFadesTheActiveRenderersThenDestroysTheObject) {
    MeshRenderer* root = RendererObject("Crate");
    MeshRenderer* child = RendererObject("Lid");
    MeshRenderer* hidden = RendererObject("Hidden");
    child->transform()->SetParent(root->transform(), false);
    hidden->transform()->SetParent(root->transform(), false);
    hidden->gameObject()->SetActive(false);
    // Both start at 1 so that the zeros read during the fade can only come from the fade itself.
    for (MeshRenderer* r : {root, child}) r->material()->SetFloat("_UseMatCap", 1), r->material()->SetFloat("_ZWrite", 1);
    Ref<GameObject> obj = root->gameObject();
    auto* f = Made<ObjectAutoFadeout>(root->gameObject(), [](ObjectAutoFadeout&) {});
    // Two of the three renderers: the inactive child is left out.
    ASSERT_EQ(f->matList.size(), 2u);
    EXPECT_EQ(f->matList[0], root->material());  // the renderer's own copy, not the shared one
    EXPECT_EQ(f->matList[1], child->material());

    // The steps bracket the default times, a 2 s delay and a 0.5 s fade: untouched at 1.95 s, part
    // way at 2.25 s, still there at 2.45 s, gone at 2.51 s.
    StepSeconds(1.95);
    EXPECT_FLOAT_EQ(root->material()->color.a, 1.0f);
    EXPECT_FLOAT_EQ(root->material()->GetFloat("_UseMatCap"), 1.0f);
    StepSeconds(0.3);  // inside the fade
    for (MeshRenderer* r : {root, child}) {
        EXPECT_LT(r->material()->color.a, 1.0f);
        EXPECT_GT(r->material()->color.a, 0.0f);
        EXPECT_FLOAT_EQ(r->material()->GetFloat("_UseMatCap"), 0.0f);
        EXPECT_FLOAT_EQ(r->material()->GetFloat("_ZWrite"), 0.0f);
        EXPECT_FLOAT_EQ(r->material()->GetFloat("_MatCapType"), 0.0f);
        EXPECT_EQ(r->material()->GetTexture("_MatCapTex"), nullptr);
    }
    // Read through sharedMaterial, since material() would give this renderer a copy of its own
    // just for the check.
    EXPECT_FLOAT_EQ(hidden->sharedMaterial()->color.a, 1.0f);
    ASSERT_TRUE(obj);
    StepSeconds(0.2);  // 2.45 s
    ASSERT_TRUE(obj);
    StepSeconds(0.06);  // 2.51 s: alpha 0 reached and the object gone with it
    EXPECT_FALSE(obj);
}

TEST_F(EffectsPartsTest, FadeOutTimesFromData) {
    struct Case {
        float delay, time;
    } cases[] = {{1.0f, 0.0f}, {0.5f, 1.0f}};
    // The first case has no fade time: opaque at 0.95 s, gone by 1.05 s. The second is opaque at
    // 0.45 s and has passed its end, 0.5 + 1.0 = 1.5 s, when checked at 1.55 s.
    for (const Case& c : cases) {
        MeshRenderer* r = RendererObject("Piece");
        Ref<GameObject> obj = r->gameObject();
        Made<ObjectAutoFadeout>(r->gameObject(), [&](ObjectAutoFadeout& f) {
            f.Fade_Out_Delay = c.delay;
            f.Fade_Out_Time = c.time;
        });
        // This shared pointer keeps the material alive after its object is destroyed, so the final
        // alpha can still be read.
        std::shared_ptr<Material> m = r->material();
        StepSeconds(c.delay - 0.05);
        EXPECT_FLOAT_EQ(m->color.a, 1.0f) << c.time;
        StepSeconds(c.time + 0.1);
        EXPECT_FLOAT_EQ(m->color.a, 0.0f) << c.time;
        EXPECT_FALSE(obj) << c.time;
    }
}

TEST_F(EffectsPartsTest, FadeOutAddedByCodeUsesItsOwnTimes) {
    MeshRenderer* r = RendererObject("Fallen");
    Ref<GameObject> obj = r->gameObject();
    // Added straight to an active object, with the times passed in the call: at 1.45 s the fade is
    // 0.45 s into its 0.5 s, and at 1.55 s the object is gone.
    ObjectAutoFadeout::Add(r->gameObject(), 1.0f, 0.5f);
    StepSeconds(1.45);
    EXPECT_TRUE(obj);
    EXPECT_LT(r->material()->color.a, 0.5f);
    StepSeconds(0.1);
    EXPECT_FALSE(obj);
}

// ---- RendererColorful ----

TEST_F(EffectsPartsTest, ColourPickByIndexAtRandomAndFromTheDefaultPalette) {
    const std::vector<Color> palette = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    MeshRenderer* r = RendererObject("Tree");
    std::shared_ptr<Material> shared = r->sharedMaterial();
    auto* c = Made<RendererColorful>(r->gameObject(), [&](RendererColorful& p) {
        p.colors = palette;
        p.colorIndex = 2;
    });
    EXPECT_EQ(c->colorIndex, 2);
    EXPECT_EQ(r->material()->color, palette[2]);
    EXPECT_NE(r->material(), shared);  // its own copy: other users of the material keep their colour
    EXPECT_EQ(shared->color, Color::white());

    // A random pick is one of the palette, and over many renderers each colour turns up.
    std::set<int> seen;
    // colorIndex is left unset here, which asks for a random pick. With even odds, the chance that
    // 60 picks miss one of three colours is below one in a billion, so the check on `seen` does
    // not fail by luck.
    for (int i = 0; i < 60; ++i) {
        MeshRenderer* ri = RendererObject("Rock");
        auto* ci = Made<RendererColorful>(ri->gameObject(), [&](RendererColorful& p) { p.colors = palette; });
        ASSERT_GE(ci->colorIndex, 0);
        ASSERT_LT(ci->colorIndex, 3);
        EXPECT_EQ(ri->material()->color, palette[(size_t)ci->colorIndex]);
        seen.insert(ci->colorIndex);
    }
    EXPECT_EQ(seen.size(), 3u);

    // A named colour property other than the main colour.
    MeshRenderer* rk = RendererObject("Roof");
    Made<RendererColorful>(rk->gameObject(), [&](RendererColorful& p) {
        p.colors = palette;
        p.colorIndex = 1;
        p.colorKey = "_EmissionColor";
    });
    EXPECT_EQ(rk->material()->GetColor("_EmissionColor"), palette[1]);
    EXPECT_EQ(rk->material()->color, Color::white());

    // Never set: five transparent blacks.
    MeshRenderer* rd = RendererObject("Plain");
    // Added without Made, as there are no fields to fill: Awake runs at once on the component's
    // defaults.
    rd->gameObject()->AddComponent<RendererColorful>();
    EXPECT_EQ(rd->material()->color, Color(0, 0, 0, 0));
}

TEST_F(EffectsPartsTest, ColourPickWithAnEmptyPaletteOrABadIndexChangesNothing) {
    MeshRenderer* r = RendererObject("Tree");
    auto* c = Made<RendererColorful>(r->gameObject(), [](RendererColorful& p) { p.colors.clear(); });
    EXPECT_EQ(c->colorIndex, -1);
    // The shared material is read so that the check does not itself create the copy it expects not
    // to exist.
    EXPECT_EQ(r->sharedMaterial()->color, Color::white());
    EXPECT_TRUE(LoggedAt(LogType::Warning, "palette is empty"));
    // Filling the palette after Awake changes no colour until SetMaterialColor is called; index 4
    // is refused with a warning, and index 0 is then applied as usual.
    c->colors = {{1, 0, 0, 1}};
    c->SetMaterialColor(4);
    EXPECT_EQ(r->sharedMaterial()->color, Color::white());
    EXPECT_TRUE(LoggedAt(LogType::Warning, "colour index 4 is outside the palette of 1"));
    c->SetMaterialColor(0);
    EXPECT_EQ(r->material()->color, Color(1, 0, 0, 1));

    // The renderer's own copy goes with the object.
    std::weak_ptr<Material> copy = r->material();
    // Only a weak pointer is held, so the test does not keep the copy alive; the destruction is
    // given one frame to take effect.
    Destroy(r->gameObject());
    StepFrames(1);
    EXPECT_TRUE(copy.expired());
}

// ---- CFXRoot ----

class EffectRootTest : public EffectsPartsTest {
protected:
    // An effect with one particle system and `lights` lights on active children (and one on an
    // inactive child, which is not gathered).
    CFXRoot* Effect(int lights, CFXRoot::LightType type, float min, float max, float duration, int repeat) {
        GameObject* root = GameObject::Create("Effect");
        // Inactive until the end, so that the root gathers its lights and reads its shake settings
        // only once all of them are in place.
        root->SetActive(false);
        auto* ps = root->AddComponent<ParticleSystem>();
        // Off, so that the particles start only through the calls under test.
        ps->playOnAwake = false;
        for (int i = 0; i < lights; ++i) {
            auto* l = GameObject::Create("Light" + std::to_string(i), root->transform())->AddComponent<Light>();
            // 0.5 lies outside the shake range of 1 to 3 that the tests pass, so a light the shake
            // has not reached is easy to tell.
            l->set_intensity(0.5f);
            // The parameter `lights` hides the member of the same name, hence this->.
            this->lights.push_back(l);
        }
        GameObject* off = GameObject::Create("Off", root->transform());
        off->AddComponent<Light>();
        off->SetActive(false);
        auto* fx = root->AddComponent<CFXRoot>();
        fx->lgtType = type;
        fx->lightShackConfig.min = min;
        fx->lightShackConfig.max = max;
        fx->lightShackConfig.duration = duration;
        fx->lightShackConfig.repeat = repeat;
        root->SetActive(true);
        return fx;
    }
    float I(int i) const { return lights[(size_t)i]->intensity(); }
    std::vector<Light*> lights;
};

TEST_F(EffectRootTest, WithoutShakeOnlyTheParticlesPlayPauseAndStop) {
    CFXRoot* fx = Effect(1, CFXRoot::LightType::None, 1, 3, 0.2f, 2);
    ASSERT_EQ(fx->lightList.size(), 1u);
    ASSERT_EQ(fx->psList.size(), 1u);
    ParticleSystem* ps = fx->psList[0].get();
    fx->PlayParticleSystem();
    EXPECT_TRUE(ps->isPlaying());
    StepSeconds(0.3);
    fx->PauseParticleSystem();
    EXPECT_TRUE(ps->isPaused());
    fx->StopParticleSystem();
    EXPECT_FALSE(ps->isEmitting());
    StepSeconds(0.5);
    // With the type None the light is gathered but never driven: it keeps its 0.5, no sequence
    // exists, and stopping logs no completion.
    EXPECT_FLOAT_EQ(I(0), 0.5f);
    EXPECT_FALSE(fx->lightSeq.IsActive());
    EXPECT_FALSE(Logged("TK==>Light Complete"));
}

TEST_F(EffectRootTest, ShakeRunsLightAfterLightThenBackwardsAndFadesOut) {
    Debug::isDebugBuild = true;  // the kit logger writes in debug builds only
    CFXRoot* fx = Effect(2, CFXRoot::LightType::Shack, 1, 3, 0.2f, 2);
    fx->PlayParticleSystem();
    EXPECT_TRUE(fx->lightSeq.IsActive());
    // Each rise or fall takes the duration, 0.2 s. Light 0 peaks at 0.2 s and is back at 1 at 0.4
    // s; light 1 does the same by 0.8 s, which is one loop. A repeat of 2 makes 1.6 s, with the
    // second loop run in reverse.
    StepSeconds(0.2);
    EXPECT_NEAR(I(0), 3.0f, 1e-3);
    EXPECT_FLOAT_EQ(I(1), 0.5f);  // the second light waits its turn
    StepSeconds(0.2);
    EXPECT_NEAR(I(0), 1.0f, 1e-3);
    StepSeconds(0.2);
    EXPECT_NEAR(I(1), 3.0f, 1e-3);
    StepSeconds(0.2);  // 0.8 s: one loop done
    EXPECT_NEAR(I(1), 1.0f, 1e-3);
    EXPECT_FALSE(Logged("TK==>Light Complete"));
    StepSeconds(0.2);  // backwards: the second light first, back to its start
    EXPECT_NEAR(I(1), 3.0f, 1e-3);
    EXPECT_NEAR(I(0), 1.0f, 1e-3);
    StepSeconds(0.61);  // 1.6 s: the whole ran backwards once
    EXPECT_TRUE(Logged("TK==>Light Complete"));
    EXPECT_FALSE(fx->lightSeq.IsActive());
    // Completion starts a fade to 0 that also takes the duration, so 0.21 s is just enough to see
    // it through.
    StepSeconds(0.21);
    EXPECT_NEAR(I(0), 0.0f, 1e-3);
    EXPECT_NEAR(I(1), 0.0f, 1e-3);
    EXPECT_EQ(LoggedCount("TK==>Light Complete"), 1u);
}

TEST_F(EffectRootTest, EndlessShakeGoesOnUntilStoppedAndPauseKeepsItsPlace) {
    Debug::isDebugBuild = true;  // the kit logger writes in debug builds only
    CFXRoot* fx = Effect(1, CFXRoot::LightType::Shack, 1, 3, 0.25f, -1);
    fx->PlayParticleSystem();
    // At 0.1 s of a 0.25 s rise the light lies strictly between its starting 0.5 and its peak of
    // 3, so a pause that jumped to either end would show.
    StepFrames(6);  // 0.1 s
    fx->PauseParticleSystem();
    const float paused = I(0);
    EXPECT_GT(paused, 0.5f);
    EXPECT_LT(paused, 3.0f);
    StepSeconds(1.0);
    EXPECT_FLOAT_EQ(I(0), paused);
    fx->PlayParticleSystem();
    // 6 + 9 = 15 frames make 0.25 s; the second spent paused does not count. A shake begun afresh
    // would be only 0.15 s in and short of its peak.
    StepFrames(9);  // 0.25 s of shake in all: at its high point
    EXPECT_NEAR(I(0), 3.0f, 1e-3);  // went on from where it stood
    // One loop with a single light takes 0.5 s, so this covers about twenty of them; a repeat of
    // -1 never completes by itself.
    StepSeconds(10);
    EXPECT_TRUE(fx->lightSeq.IsActive());
    EXPECT_FALSE(Logged("TK==>Light Complete"));
    // Stopping completes the endless shake at once, so the log line is there before another frame
    // is stepped; the fade to 0 follows.
    fx->StopParticleSystem();
    EXPECT_TRUE(Logged("TK==>Light Complete"));
    StepSeconds(0.3);
    EXPECT_NEAR(I(0), 0.0f, 1e-3);
    // The next play makes a new shake.
    fx->PlayParticleSystem();
    EXPECT_TRUE(fx->lightSeq.IsActive());
}

TEST_F(EffectRootTest, StopBeforeAnyPlayFadesTheLightsAndGoneLightsAreLeftAlone) {
    Debug::isDebugBuild = true;  // the kit logger writes in debug builds only
    CFXRoot* fx = Effect(2, CFXRoot::LightType::Shack, 1, 3, 0.2f, 2);
    // The root gathered this light when it was activated, so its list now has an entry whose light
    // is gone when the stop goes through it. The test does not read lights[1] again either.
    Destroy(lights[1]->gameObject());
    StepFrames(1);
    fx->StopParticleSystem();
    EXPECT_TRUE(Logged("TK==>Light Complete"));
    StepSeconds(0.25);
    EXPECT_NEAR(I(0), 0.0f, 1e-3);

    // No lights: no shake to make, so nothing spins and nothing is logged.
    CFXRoot* dark = Effect(0, CFXRoot::LightType::Shack, 1, 3, 0.2f, -1);
    // The first effect has already logged a completion, so the count is compared with this value
    // and not with zero.
    const size_t before = LoggedCount("TK==>Light Complete");
    dark->PlayParticleSystem();
    // Asking for the sequence directly gives an inactive one too. With a repeat of -1 and nothing
    // to animate, an active one would loop over no time at all.
    EXPECT_FALSE(dark->LightSequence().IsActive());
    StepFrames(3);
    dark->StopParticleSystem();
    EXPECT_EQ(LoggedCount("TK==>Light Complete"), before);
}

// ---- AnimatorTool, SimpleAnimatorNPC ----

class AnimationHelperTest : public EffectsPartsTest {
protected:
    Animator* NpcAnimator(GameObject* go) {
        auto* a = go->AddComponent<Animator>();
        a->controller = Resources::Load<AnimatorController>("Animations/NpcActions");
        EXPECT_TRUE(a->controller) << Resources::lastError();
        return a;
    }
};

TEST_F(AnimationHelperTest, NpcPlaysItsActionFromItsFirstFrameOnce) {
    GameObject* npc = GameObject::Create("Npc");
    Animator* a = NpcAnimator(npc);
    // The Animator is already on the object when the helper is added and woken, so it is there to
    // be found.
    Made<SimpleAnimatorNPC>(npc, [](SimpleAnimatorNPC& n) { n.originAction = 3; });
    EXPECT_FLOAT_EQ(a->GetFloat("Blend"), 0.0f);  // nothing before the first frame
    StepFrames(1);
    EXPECT_FLOAT_EQ(a->GetFloat("Blend"), 1.0f);
    // The number from originAction ends up in the controller's "Action" parameter, and the trigger
    // then leads to the state of that number.
    EXPECT_EQ(a->GetInteger("Action"), 3);
    EXPECT_EQ(a->currentStateName(), "Action3");  // the trigger fired and was taken
    // Three seconds on, the state has neither dropped back to Idle nor moved to another action.
    StepSeconds(3);
    EXPECT_EQ(a->currentStateName(), "Action3");
}

TEST_F(AnimationHelperTest, AnimatorToolFiresItsTriggerOnAChildsController) {
    GameObject* parent = GameObject::Create("Unit");
    GameObject* model = GameObject::Create("Model", parent->transform());
    Animator* a = NpcAnimator(model);
    // AnimatorTool only fires the trigger; which action follows depends on this parameter, so it
    // is set beforehand: 1 leads to Action1.
    a->SetInteger("Action", 1);
    Made<AnimatorTool>(parent, [](AnimatorTool& t) { t.awakeTrigger = "ActionTrigger"; });
    StepFrames(1);
    EXPECT_EQ(a->currentStateName(), "Action1");
}

TEST_F(AnimationHelperTest, NothingFiresWithoutAControllerOrATriggerName) {
    GameObject* bare = GameObject::Create("Bare");
    auto* npc = Made<SimpleAnimatorNPC>(bare, [](SimpleAnimatorNPC& n) { n.originAction = 2; });
    StepFrames(2);
    // With no Animator on the object the helper's reference stays empty, and the two frames above
    // pass without using it.
    EXPECT_FALSE(npc->animator);

    GameObject* unit = GameObject::Create("Unit");
    Animator* a = NpcAnimator(unit);
    a->SetInteger("Action", 0);
    // awakeTrigger keeps its default, so no trigger is fired and the controller stays in Idle,
    // although "Action" is set and the controller would accept one.
    Made<AnimatorTool>(unit, [](AnimatorTool&) {});
    StepFrames(2);
    EXPECT_EQ(a->currentStateName(), "Idle");
    EXPECT_FALSE(LoggedAt(LogType::Warning, "ActionTrigger"));
}

}  // namespace

namespace {

using namespace engine;

class ShippedEffectTest : public testing_support::EffectsTest {};

TEST_F(ShippedEffectTest, MergeAndBossEffectsShakeTheirLightsThenFadeThem) {
    Debug::isDebugBuild = true;
    auto* pm = GameObject::Create("Effects")->AddComponent<ParticleManager>();
    for (const char* piece : {"Pieces/ArmyMergeEffect", "Pieces/BossFallEffect"}) {
        Prefab t = Resources::Load<Template>(piece);
        ASSERT_TRUE(t) << Resources::lastError();
        GameObject* fx = pm->PlayCustomeEffect({0, 1, 0}, {0, 0, -1}, t, 3.0f);
        ASSERT_TRUE(fx) << piece;
        // Taken while the object lives, for the check after its 3 s are over; the raw pointers
        // must not be used by then.
        Ref<GameObject> ref = fx;
        auto* root = fx->GetComponent<CFXRoot>();
        ASSERT_TRUE(root) << piece;
        ASSERT_FALSE(root->lightList.empty()) << piece;
        Light* l = root->lightList[0].get();
        // The test never calls PlayParticleSystem: going through the manager is enough to start
        // both the shake and the particles.
        EXPECT_TRUE(root->lightSeq.IsActive()) << piece;
        EXPECT_TRUE(fx->GetComponent<ParticleSystem>()->isPlaying()) << piece;
        float peak = 0;
        // Steps until the shake ends by itself, for at most 300 frames or 5 s; an endless one
        // would leave the loop by the cap and fail the check on lightSeq below.
        for (int i = 0; i < 300 && root->lightSeq.IsActive(); ++i) {
            StepFrames(1);
            peak = std::max(peak, l->intensity());
        }
        // The light is sampled once a frame, and a frame need not land exactly on the peak, hence
        // the wide tolerance of 0.1.
        EXPECT_NEAR(peak, root->lightShackConfig.max, 0.1f) << piece;
        EXPECT_FALSE(root->lightSeq.IsActive()) << piece << ": the shake ends on its own";
        StepSeconds(root->lightShackConfig.duration + 0.05);
        EXPECT_NEAR(l->intensity(), 0.0f, 1e-3) << piece;
        // The shake and fade have already used some time, so 3 s more surely passes the 3.0 given
        // to the manager, and the object must be gone.
        StepSeconds(3.0);
        EXPECT_FALSE(ref) << piece;
    }
    // One completion for each of the two pieces: neither shake was completed twice.
    EXPECT_EQ(LoggedCount("TK==>Light Complete"), 2u);
}

}  // namespace
