/*
 * Checks the tween library by running real tweens in a simulated world, stepping a known number of
 * frames and comparing values, callbacks and handle states. Most expectations come from counting
 * frames: at 1/60 s a 0.5 s tween must still be under way after 29 frames and finished after 30.
 * Small components stand in for engine classes as targets, and a table of cases runs the different
 * tween kinds through one shared test. Other groups compare the bulk stepping of float fields with
 * stepping one by one, and cover eases, sequences, loops, playback control, dying targets and
 * paths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "platform/render/Material.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenPath.h"
#include "platform/tween/internal/TweenSystem.h"

using namespace engine;

namespace {

// Frame counts in the tests are worked out from this step: 15 frames are 0.25 s, 60 frames are 1
// s.
constexpr float kDt = 1.0f / 60.0f;

// Stand-ins for the render and UI classes: only the duck-typed accessors matter.
struct Tinted : Component {
    // White and opaque at first, so a fade to 0.1 should end on (1, 1, 1, 0.1).
    Color c = Color::white();
    Color color() const { return c; }
    void set_color(Color v) { c = v; }
};
// Materials keep their colour in a public field.
struct Paint : Component {
    // Shares its name with the accessor in Tinted, so TweenColor and TweenFade have to tell a
    // field from a getter at compile time.
    Color color = Color::white();
};
// Has an alpha but no colour, so TweenFade must pick the alpha accessors here.
struct Group : Component {
    float a = 1;
    float alpha() const { return a; }
    void set_alpha(float v) { a = v; }
};
// Also used through its raw field i, by tweens that are given an address or a setter instead of
// the component.
struct Lamp : Component {
    float i = 1;
    float intensity() const { return i; }
    void set_intensity(float v) { i = v; }
};

// Starts a tween from Update, before the tween step of the same frame.
struct Starter : Component {
    // Written by the tween's setter; the started flag keeps later updates from launching a second
    // tween onto it.
    float value = 0;
    bool started = false;
    void Update() override {
        if (started) return;
        started = true;
        Tweens::To([this] { return value; }, [this](float v) { value = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    }
};

class TweenTest : public testing_support::TestWorld {
protected:
    Transform* NewTransform(const std::string& name = "T") { return GameObject::Create(name)->transform(); }
};

// ---- timing and end values of every kind -------------------------------------------------------

struct KindCase {
    // Also names the test object and the trace, so a failure tells which kind broke.
    const char* name;
    std::function<Tween(GameObject*)> make;             // a 0.5 s tween on the object
    std::function<float(GameObject*)> distanceFromEnd;  // 0 when exactly on the end value
};

float Dist(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
// Sums the differences of the four channels, so a fade that disturbs red, green or blue counts as
// a miss too.
float DistC(Color a, Color b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) + std::fabs(a.a - b.a); }

// The three components differ, so swapped axes would show up as a distance.
const Vector3 kEnd{3.1f, -2.7f, 7.3f};

// The entries rely on the object the test prepares: local position (1, 0, 0) and one each of
// Tinted, Group, Lamp and Paint. Both functions take the object as a parameter, so one table
// serves a fresh object per case.
std::vector<KindCase> KindCases() {
    return {
        {"Move", [](GameObject* g) { return TweenMove(g->transform(), kEnd, 0.5f); },
         [](GameObject* g) { return Dist(g->transform()->position(), kEnd); }},
        {"LocalMoveZ", [](GameObject* g) { return TweenLocalMoveZ(g->transform(), 0.3f, 0.5f); },
         [](GameObject* g) { return std::fabs(g->transform()->localPosition().z - 0.3f) + std::fabs(g->transform()->localPosition().x - 1.0f); }},
        {"Scale", [](GameObject* g) { return TweenScale(g->transform(), 1.7f, 0.5f); },
         [](GameObject* g) { return Dist(g->transform()->localScale(), Vector3(1.7f, 1.7f, 1.7f)); }},
        {"RotateFast", [](GameObject* g) { return TweenRotate(g->transform(), Vector3(0, 90, 0), 0.5f, RotateMode::Fast); },
         [](GameObject* g) { return Quaternion::Angle(g->transform()->rotation(), Quaternion::Euler(0, 90, 0)); }},
        {"RotateBeyond360", [](GameObject* g) { return TweenLocalRotate(g->transform(), Vector3(0, 360, 0), 0.5f, RotateMode::FastBeyond360); },
         [](GameObject* g) { return Quaternion::Angle(g->transform()->localRotation(), Quaternion::identity()); }},
        {"RotateQuaternion", [](GameObject* g) { return TweenRotateQuaternion(g->transform(), Quaternion::AngleAxis(-90, Vector3::right()), 0.5f); },
         [](GameObject* g) { return Quaternion::Angle(g->transform()->rotation(), Quaternion::AngleAxis(-90, Vector3::right())); }},
        {"Jump", [](GameObject* g) { return TweenJump(g->transform(), kEnd, 2.0f, 1, 0.5f); },
         [](GameObject* g) { return Dist(g->transform()->position(), kEnd); }},
        {"Color", [](GameObject* g) { return TweenColor(g->GetComponent<Tinted>(), Color(0.2f, 0.4f, 0.6f, 0.8f), 0.5f); },
         [](GameObject* g) { return DistC(g->GetComponent<Tinted>()->c, Color(0.2f, 0.4f, 0.6f, 0.8f)); }},
        {"FadeColor", [](GameObject* g) { return TweenFade(g->GetComponent<Tinted>(), 0.1f, 0.5f); },
         [](GameObject* g) { return DistC(g->GetComponent<Tinted>()->c, Color(1, 1, 1, 0.1f)); }},
        {"FieldColor", [](GameObject* g) { return TweenColor(g->GetComponent<Paint>(), Color(0.5f, 0.5f, 0, 1), 0.5f); },
         [](GameObject* g) { return DistC(g->GetComponent<Paint>()->color, Color(0.5f, 0.5f, 0, 1)); }},
        {"FadeField", [](GameObject* g) { return TweenFade(g->GetComponent<Paint>(), 0.25f, 0.5f); },
         [](GameObject* g) { return DistC(g->GetComponent<Paint>()->color, Color(1, 1, 1, 0.25f)); }},
        {"FadeAlpha", [](GameObject* g) { return TweenFade(g->GetComponent<Group>(), 0.0f, 0.5f); },
         [](GameObject* g) { return std::fabs(g->GetComponent<Group>()->a); }},
        {"Intensity", [](GameObject* g) { return TweenIntensity(g->GetComponent<Lamp>(), 3.3f, 0.5f); },
         [](GameObject* g) { return std::fabs(g->GetComponent<Lamp>()->i - 3.3f); }},
        {"FloatField", [](GameObject* g) {
             auto* l = g->GetComponent<Lamp>();
             // A bare float address says nothing about who owns it, so SetTarget ties the tween to
             // the lamp.
             return Tweens::To(&l->i, 4.5f, 0.5f).SetTarget(l);
         },
         [](GameObject* g) { return std::fabs(g->GetComponent<Lamp>()->i - 4.5f); }},
        {"VirtualFloat", [](GameObject* g) {
             auto* l = g->GetComponent<Lamp>();
             // Rounding down makes the end strict: 6.9999 would be stored as 6, so the lamp reads
             // 7 only if the setter receives the full end value.
             return Tweens::Float(3, 7, 0.5f, [l](float v) { l->i = std::floor(v); }).SetTarget(l);
         },
         [](GameObject* g) { return std::fabs(g->GetComponent<Lamp>()->i - 7.0f); }},
        {"Path", [](GameObject* g) {
             // Three waypoints with the object's own position as the start; the last waypoint is
             // the end that is measured.
             return TweenAlongPath(g->transform(), {Vector3(1, 0, 2), Vector3(2, 1, 3), kEnd}, 0.5f, PathType::CatmullRom);
         },
         [](GameObject* g) { return Dist(g->transform()->position(), kEnd); }},
    };
}

TEST_F(TweenTest, EveryKindLandsExactlyOnItsEndAtTheFrameThatReachesItsDuration) {
    for (const KindCase& k : KindCases()) {
        SCOPED_TRACE(k.name);
        GameObject* g = GameObject::Create(k.name);
        // LocalMoveZ also measures how far x strays from this 1.
        g->transform()->set_localPosition(Vector3(1, 0, 0));
        g->AddComponent<Tinted>();
        g->AddComponent<Group>();
        g->AddComponent<Lamp>();
        g->AddComponent<Paint>();
        // Captured by reference, so the tween must be over before this variable goes out of scope
        // at the end of the pass.
        int completed = 0;
        Tween t = k.make(g).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
        StepFrames(29, kDt);
        // At 29/30 of the way a linear tween is still visibly short: the full turn, for instance,
        // stands at 348 degrees, 12 short of its end.
        EXPECT_GT(k.distanceFromEnd(g), 1e-3f);
        EXPECT_EQ(completed, 0);
        EXPECT_TRUE(t.IsPlaying());
        StepFrames(1, kDt);  // 30 frames of 1/60 s reach 0.5 s
        EXPECT_LT(k.distanceFromEnd(g), 1e-4f);
        EXPECT_EQ(completed, 1);
        EXPECT_FALSE(t.IsActive());  // auto-killed
        // Extra frames show that a finished tween does not report completion again.
        StepFrames(5, kDt);
        EXPECT_EQ(completed, 1);
        engine::DestroyImmediate(g);
    }
}

TEST_F(TweenTest, FloatTweenIsExactAtEndAndFollowsTheDefaultOutQuad) {
    float v = 0.1f;
    Tweens::To([&] { return v; }, [&](float x) { v = x; }, 0.7f, 2.0f);
    StepFrames(60, kDt);
    // One second of two is halfway. OutQuad gives 0.75 there, so v should be 0.1 + 0.6 * 0.75 =
    // 0.55.
    EXPECT_NEAR(v, 0.1f + 0.6f * EaseEval(Ease::OutQuad, 0.5f), 1e-5f);
    StepFrames(60, kDt);  // 120 frames of 1/60 s reach 2 s
    // Compared exactly: the end must be stored as given, since start plus difference can round to
    // a neighbouring float.
    EXPECT_EQ(v, 0.7f);
}

// Blocks of plain float-field tweens are stepped in bulk; the same tweens with a target go one by
// one. Both must write the very same floats every frame, through ends, an ease that reaches 1 a
// frame early (4.0005 s at 1/64 s frames) and tweens paused or killed on the way.
TEST_F(TweenTest, FloatFieldTweensSteppedInBulkWriteExactlyWhatTheyWriteOneByOne) {
    const int n = 1500;  // more than one block each way
    // At 1/64 s, 4.5 s takes 288 frames and 5.25 s takes 336. For 4.0005 s, frame 256 stands at 4
    // s with 0.000125 of the way left; OutQuad squares that to about 1.6e-8, which is lost in
    // rounding, so the ease gives 1 although the end comes at frame 257.
    const float durations[] = {4.5f, 5.25f, 4.0005f, 6.0001f};  // none ends before the early 1
    // A power of two, so adding up frames has no rounding error and whole frame counts hit their
    // times exactly.
    const float dt = 1.0f / 64.0f;
    // Sized here and not resized later: the tweens keep the addresses of the elements, and a
    // reallocation would leave them writing into freed memory.
    std::vector<float> bulk(n), single(n);
    Object* owner = GameObject::Create("Owner");
    std::vector<Tween> bulkTweens, singleTweens;
    int bulkDone = 0, singleDone = 0;
    for (std::vector<float>* values : {&bulk, &single})
        for (int i = 0; i < n; ++i) {
            (*values)[(size_t)i] = 0.1f + 0.37f * (float)(i % 13);
            // The moduli 13, 17 and 4 have no common factor, so starts, ends and durations mix in
            // many combinations.
            Tween t = Tweens::To(&(*values)[(size_t)i], 0.7f - 0.29f * (float)(i % 17), durations[i % 4]);
            if (values == &bulk) bulkTweens.push_back(t.OnComplete([&] { ++bulkDone; }));
            else singleTweens.push_back(t.SetTarget(owner).OnComplete([&] { ++singleDone; }));
        }
    // 420 frames are 6.56 s. The longest tweens need 385 frames, and number 7, one of them, loses
    // 20 more to its pause and ends at 405.
    for (int frame = 0; frame < 420; ++frame) {
        for (auto* tweens : {&bulkTweens, &singleTweens}) {
            if (frame == 20) (*tweens)[7].Pause();
            if (frame == 40) (*tweens)[7].Play();
            // Number 1002 lasts 4.0005 s, so at frame 50 it is killed far from its end and its
            // completion callback must not run.
            if (frame == 50) (*tweens)[1002].Kill();
        }
        StepFrames(1, dt);
        for (int i = 0; i < n; ++i)
            if (bulk[(size_t)i] != single[(size_t)i]) {
                // Stops at the first difference; going on would report the same fault for many
                // tweens and frames.
                ADD_FAILURE() << "tween " << i << " at frame " << frame << ": " << bulk[(size_t)i] << " != " << single[(size_t)i];
                return;
            }
    }
    // One less than n, for the tween killed on the way.
    EXPECT_EQ(bulkDone, n - 1);
    EXPECT_EQ(singleDone, n - 1);
    // Tween 5 runs from its start to 0.7 - 0.29 * 5 = -0.75.
    EXPECT_EQ(bulk[5], 0.7f - 0.29f * 5.0f);
}

// The same with ends at every frame, callbacks that kill later tweens, a setter that reads a later
// tween's float in the middle of the step, and a move, a paused and a kept tween among them.
TEST_F(TweenTest, FloatFieldTweensEndingAtStaggeredTimesStepInBulkAroundTheEndsExactly) {
    // Durations grow by 0.0071 s per tween, so a little more than two tweens reach their end in a
    // 1/60 s frame, and the last one takes about 8.1 s.
    const int n = 1100;
    struct Side {
        // Full size from the start, because the tweens hold addresses into it.
        std::vector<float> values = std::vector<float>(n);
        std::vector<Tween> tweens;
        std::vector<float> seen;  // what the watcher's setter read, call by call
        int done = 0;
    };
    // Callbacks keep references to these two, so they must not move or be copied while the tweens
    // run.
    Side bulk, single;
    Object* owner = GameObject::Create("Owner");
    for (Side* side : {&bulk, &single}) {
        Side& sd = *side;
        for (int i = 0; i < n; ++i) {
            sd.values[(size_t)i] = 0.1f + 0.37f * (float)(i % 13);
            Tween t = Tweens::To(&sd.values[(size_t)i], 0.7f - 0.29f * (float)(i % 17), 0.3f + 0.0071f * (float)i);
            if (side == &single) t.SetTarget(owner);
            // Kills a tween that would end about 0.05 s, or three frames, later, so the kill lands
            // while its neighbours are being stepped. The handle at i + 7 is looked up when the
            // callback runs, long after the list is filled. The highest index reached is 1050 + 7,
            // still below n.
            if (i % 50 == 0) t.OnComplete([&sd, i] { ++sd.done; sd.tweens[(size_t)i + 7].Kill(); });
            // Number 300 stays alive after its end, so finished tweens and running ones lie side
            // by side.
            if (i == 300) t.SetAutoKill(false);
            sd.tweens.push_back(t);
            if (i == 500) {
                // Created between tweens 500 and 501, this setter reads the float of tween 600 in
                // the middle of the step. If the bulk step wrote that float earlier or later than
                // single steps do, the two seen lists would differ. Its 100 s outlast the test.
                Tweens::To([] { return 0.0f; }, [&sd](float) { sd.seen.push_back(sd.values[600]); }, 1.0f, 100.0f);
                TweenMoveX(GameObject::Create("Mover")->transform(), 3.0f, 2.0f);
            }
        }
    }
    // 560 frames are 9.3 s, enough for the longest tween and for number 420, which needs about 3.3
    // s plus one second of pause.
    for (int frame = 0; frame < 560; ++frame) {
        for (Side* side : {&bulk, &single}) {
            if (frame == 10) side->tweens[420].Pause();
            if (frame == 70) side->tweens[420].Play();
        }
        StepFrames(1, kDt);
        for (int i = 0; i < n; ++i)
            if (bulk.values[(size_t)i] != single.values[(size_t)i]) {
                ADD_FAILURE() << "tween " << i << " at frame " << frame << ": " << bulk.values[(size_t)i] << " != " << single.values[(size_t)i];
                return;
            }
    }
    EXPECT_EQ(bulk.seen, single.seen);
    // One call of the watcher's setter per frame.
    EXPECT_EQ(bulk.seen.size(), 560u);
    EXPECT_EQ(bulk.done, single.done);
    // Tweens 0, 50 and so on up to 1050 make 22. None of them is a victim, as those have indices
    // ending in 07 or 57.
    EXPECT_EQ(bulk.done, n / 50);
    EXPECT_TRUE(bulk.tweens[300].IsComplete());
    EXPECT_EQ(bulk.values[n - 1], 0.7f - 0.29f * (float)((n - 1) % 17));
}

// Back and elastic eases carry the eased value past 0 and 1 on the way; those lanes stay in the
// bulk step and must still write the very floats the same tweens write one by one.
TEST_F(TweenTest, OvershootingEasesStepInBulkExactlyAsOneByOne) {
    // Durations run from 1 s to 1 + 0.013 * 28 = 1.364 s, so the 90 frames (1.5 s) below see the
    // longest one end.
    const int n = 1100;
    Object* owner = GameObject::Create("Owner");
    for (Ease ease : {Ease::OutBack, Ease::InBack, Ease::OutElastic, Ease::InOutElastic}) {
        SCOPED_TRACE((int)ease);
        std::vector<float> bulk(n), single(n), lo(n), hi(n);
        for (std::vector<float>* values : {&bulk, &single})
            for (int i = 0; i < n; ++i) {
                const float from = 0.2f * (float)(i % 11), to = 3.0f - 0.4f * (float)(i % 7);
                // The range a value would stay in without overshoot. It is filled again for the
                // second list with the same numbers.
                lo[(size_t)i] = std::min(from, to);
                hi[(size_t)i] = std::max(from, to);
                (*values)[(size_t)i] = from;
                Tween t = Tweens::To(&(*values)[(size_t)i], to, 1.0f + 0.013f * (float)(i % 29)).SetEase(ease);
                // The target is the only difference between the two sides.
                if (values == &single) t.SetTarget(owner);
            }
        bool overshot = false;
        for (int frame = 0; frame < 90; ++frame) {
            StepFrames(1, kDt);
            for (int i = 0; i < n; ++i) {
                const float v = bulk[(size_t)i];
                if (v != single[(size_t)i]) {
                    ADD_FAILURE() << "tween " << i << " at frame " << frame << ": " << v << " != " << single[(size_t)i];
                    return;
                }
                // One value outside its range is enough; without this the test could pass on eases
                // that stay between the ends.
                overshot = overshot || v < lo[(size_t)i] || v > hi[(size_t)i];
            }
        }
        EXPECT_TRUE(overshot);
        // Nothing may be left over, or the next ease would be stepped together with remains of
        // this one.
        EXPECT_EQ(Tweens::TotalActiveTweens(), 0);
        // 8 % 7 is 1, so this tween ends on 3 - 0.4 = 2.6.
        EXPECT_EQ(bulk[8], 3.0f - 0.4f);
    }
}

TEST_F(TweenTest, RewoundTweenWaitsOutItsDelayAgainWhenPlayed) {
    float v = 0;
    Tween t = Tweens::To(&v, 1.0f, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f).SetAutoKill(false);
    // Half a second of delay and half a second of movement.
    StepFrames(60, kDt);
    EXPECT_NEAR(v, 0.5f, 1e-4f);
    // Takes back the delay as well as the value; if only the value were reset, the tween would
    // move at once after Play.
    t.Rewind();
    t.Play();
    StepFrames(29, kDt);
    EXPECT_EQ(v, 0.0f);  // still waiting
    // With the 29 frames before, this is again a full second, so the value must match the first
    // run.
    StepFrames(31, kDt);
    EXPECT_NEAR(v, 0.5f, 1e-4f);
}

TEST_F(TweenTest, MaterialColourPropertiesTweenByNameOrIdAndEndWithTheMaterial) {
    // The tweens get a plain pointer, so this shared_ptr alone decides how long the material
    // lives.
    auto m = std::make_shared<Material>();
    m->SetColor("_EmissionColor", Color(0, 0, 0, 1));
    TweenColor(m.get(), Color(1, 0.5f, 0, 1), "_EmissionColor", 0.5f).SetEase(Ease::Linear);
    // Set by id, then checked below through the public color field: both must refer to the same
    // colour.
    TweenColor(m.get(), Color(0, 0, 1, 1), Shader::PropertyToID("_Color"), 0.5f);  // the main colour
    StepFrames(15, kDt);
    EXPECT_NEAR(m->GetColor("_EmissionColor").r, 0.5f, 1e-4f);
    StepFrames(15, kDt);
    EXPECT_EQ(m->GetColor("_EmissionColor"), Color(1, 0.5f, 0, 1));
    EXPECT_EQ(m->color, Color(0, 0, 1, 1));

    // Counts completion and kill together, since neither may run once the material is gone.
    int calls = 0;
    TweenColor(m.get(), Color::red(), "_EmissionColor", 1.0f).OnComplete([&] { ++calls; }).OnKill([&] { ++calls; });
    StepFrames(5, kDt);
    // Releases the material 5 frames into a 60 frame tween; a later step must not touch the freed
    // memory.
    m.reset();
    StepFrames(60, kDt);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Tweens::TotalActiveTweens(), 0);
}

TEST_F(TweenTest, EasesStartAtZeroEndAtOneAndOutQuadIsTheDefault) {
    // Walks the enum by number, so it covers the values from Unset to InOutBounce as long as they
    // stay contiguous.
    for (int e = (int)Ease::Unset; e <= (int)Ease::InOutBounce; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(EaseEval((Ease)e, 0.0f), 0.0f);
        EXPECT_EQ(EaseEval((Ease)e, 1.0f), 1.0f);
    }
    // A tween without an ease of its own therefore runs as OutQuad.
    EXPECT_FLOAT_EQ(EaseEval(Ease::Unset, 0.3f), EaseEval(Ease::OutQuad, 0.3f));
    EXPECT_FLOAT_EQ(EaseEval(Ease::InOutQuad, 0.5f), 0.5f);
    EXPECT_LT(EaseEval(Ease::InBack, 0.2f), 0.0f);   // backs off first
    EXPECT_GT(EaseEval(Ease::OutBack, 0.8f), 1.0f);  // overshoots
}

// Back eases carry the value past its ends on the way (a pop that overshoots and settles), for
// float fields, getter/setter floats and moves alike, and still land exactly on the end.
TEST_F(TweenTest, BackEasesOvershootTheirEndsAndLandExactly) {
    // Two plain floats, one written through its address and one through a setter, so both ways of
    // writing are covered.
    float field = 0.0f, viaSetter = 0.0f;
    Transform* t = NewTransform();
    Tweens::To(&field, 10.0f, 1.0f).SetEase(Ease::OutBack);
    Tweens::To([&] { return viaSetter; }, [&](float v) { viaSetter = v; }, 10.0f, 1.0f).SetEase(Ease::InBack);
    TweenMove(t, Vector3(10, 0, 0), 1.0f).SetEase(Ease::OutBack);
    // The extremes start at the tweens' start value, so they record only what lies beyond it.
    float highest = 0.0f, lowest = 0.0f, farthest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        StepFrames(1, kDt);
        highest = std::max(highest, field);
        lowest = std::min(lowest, viaSetter);
        farthest = std::max(farthest, t->position().x);
    }
    // 0.5 past an end of 10 means at least 5 percent overshoot; InBack must likewise dip 0.5 below
    // its start.
    EXPECT_GT(highest, 10.5f);
    EXPECT_LT(lowest, -0.5f);
    EXPECT_GT(farthest, 10.5f);
    // Exact in spite of the overshoot: the last write is the end itself.
    EXPECT_EQ(field, 10.0f);
    EXPECT_EQ(viaSetter, 10.0f);
    EXPECT_EQ(t->position().x, 10.0f);
}

TEST_F(TweenTest, JumpArcsAboveTheStraightMoveWithTheGivenPowerAndCount) {
    Transform* t = NewTransform();
    // Two jumps in one second make arcs of half a second, so the tops fall at 0.25 s and 0.75 s
    // and the ground at 0.5 s.
    TweenJump(t, Vector3(4, 0, 0), 2.0f, 2, 1.0f).SetEase(Ease::Linear);
    StepFrames(15, kDt);  // a quarter: top of the first arc
    EXPECT_NEAR(t->position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(t->position().y, 2.0f, 1e-3f);
    StepFrames(15, kDt);  // between the two jumps: on the ground
    EXPECT_NEAR(t->position().y, 0.0f, 1e-3f);
    StepFrames(15, kDt);
    EXPECT_NEAR(t->position().y, 2.0f, 1e-3f);
    StepFrames(15, kDt);
    EXPECT_EQ(t->position(), Vector3(4, 0, 0));
}

TEST_F(TweenTest, RotateBeyond360MakesAFullTurnWhileFastTakesTheShortWay) {
    Transform* spin = NewTransform();
    Transform* fast = NewTransform();
    // A 360 degree turn ends in the orientation it began with, so only a look at the halfway
    // point, 180 degrees, can show that it turned.
    TweenRotate(spin, Vector3(0, 360, 0), 1.0f, RotateMode::FastBeyond360).SetEase(Ease::Linear);
    TweenRotate(fast, Vector3(0, 270, 0), 1.0f, RotateMode::Fast).SetEase(Ease::Linear);
    StepFrames(30, kDt);
    EXPECT_NEAR(Quaternion::Angle(spin->rotation(), Quaternion::Euler(0, 180, 0)), 0.0f, 0.1f);
    EXPECT_NEAR(Quaternion::Angle(fast->rotation(), Quaternion::Euler(0, -45, 0)), 0.0f, 0.1f);  // -90 the short way
}

TEST_F(TweenTest, OneAxisMoveLeavesTheOtherAxesToWhoeverElseMovesThem) {
    Transform* t = NewTransform();
    t->set_localPosition(Vector3(0, 0, 5));
    // Writes z alone. If it wrote the whole position from its own start, the x and y set below
    // would be undone.
    TweenLocalMoveZ(t, 0, 1.0f);
    StepFrames(30, kDt);
    t->set_localPosition(Vector3(2, 1, t->localPosition().z));  // steering moves x meanwhile
    StepFrames(30, kDt);
    EXPECT_EQ(t->localPosition(), Vector3(2, 1, 0));
}

// ---- frame-loop timing ---------------------------------------------------------------------------

TEST_F(TweenTest, EmptySequenceCompletesOnItsFirstUpdate) {
    int done = 0;
    // Completion waits for an update, which leaves time to attach OnComplete after the sequence is
    // created.
    Tweens::Sequence().OnComplete([&] { ++done; });
    EXPECT_EQ(done, 0);  // not within the call
    StepFrames(1, kDt);
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, TweenStartedInUpdateAdvancesTheSameFrame) {
    auto* s = GameObject::Create("S")->AddComponent<Starter>();
    StepFrames(1, kDt);
    // One frame of a linear one second tween from 0 to 1 is 1/60.
    EXPECT_NEAR(s->value, kDt, 1e-6f);
}

TEST_F(TweenTest, TweenCreatedInsideATweenCallbackFirstAdvancesNextFrame) {
    float v = 0;
    // Lives outside the callback, so the handle can be inspected after the step that created the
    // tween.
    Tween second;
    Tweens::Sequence().OnComplete([&] {
        second = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    });
    StepFrames(1, kDt);
    EXPECT_TRUE(second.IsActive());
    // Still at zero after the step in which it was made: tweens born during a step wait for the
    // next one.
    EXPECT_EQ(second.Elapsed(), 0.0f);
    EXPECT_EQ(v, 0.0f);
    StepFrames(1, kDt);
    EXPECT_NEAR(v, kDt, 1e-6f);
}

TEST_F(TweenTest, TimeScaleZeroFreezesTweensAndDelaysCount) {
    Transform* t = NewTransform();
    int done = 0;
    // Delay and movement take 0.5 s each, so the end is due after 60 frames of running time.
    TweenMoveX(t, 1, 0.5f).SetDelay(0.5f).OnComplete([&] { ++done; });
    StepFrames(30, kDt);
    EXPECT_EQ(t->position().x, 0.0f);  // still in its delay
    world->timeScale = 0;
    StepFrames(100, kDt);
    EXPECT_EQ(t->position().x, 0.0f);
    world->timeScale = 1;
    // 30 frames ran before the freeze. If the frozen 100 counted, the tween would be done long
    // before these 29 are over.
    StepFrames(29, kDt);
    EXPECT_EQ(done, 0);
    StepFrames(1, kDt);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t->position().x, 1.0f);
}

// ---- sequences -----------------------------------------------------------------------------------

TEST_F(TweenTest, JoinedTurnLongerThanTheMoveDecidesWhenTheSequenceEnds) {
    Transform* t = NewTransform();
    int arrived = 0;
    Sequence s = Tweens::Sequence();
    // Join starts the turn together with the move, so the sequence lasts as long as the longer of
    // the two, not the sum of 3 s.
    s.Append(TweenMove(t, Vector3(0, 0, 10), 1.0f).SetEase(Ease::Linear))
        .Join(TweenRotate(t, Vector3(0, 90, 0), 2.0f, RotateMode::Fast).SetEase(Ease::Linear))
        .OnComplete([&] { ++arrived; });
    EXPECT_FLOAT_EQ(s.Duration(), 2.0f);
    // One second in, the move is finished and the turn is half done, at 45 degrees.
    StepFrames(60, kDt);
    EXPECT_EQ(t->position(), Vector3(0, 0, 10));
    EXPECT_EQ(arrived, 0);
    EXPECT_NEAR(Quaternion::Angle(t->rotation(), Quaternion::Euler(0, 45, 0)), 0.0f, 0.1f);
    StepFrames(59, kDt);
    EXPECT_EQ(arrived, 0);
    StepFrames(1, kDt);
    EXPECT_EQ(arrived, 1);
    EXPECT_NEAR(Quaternion::Angle(t->rotation(), Quaternion::Euler(0, 90, 0)), 0.0f, 0.01f);
}

TEST_F(TweenTest, SequencePlacesIntervalsInsertsAndCallbacksOnItsTimeline) {
    Transform* t = NewTransform();
    std::vector<std::string> events;
    Sequence s = Tweens::Sequence();
    // The interval fills 0 to 0.5 s, the move 0.5 to 1 s, and the appended callback sits at 1 s.
    // Prepend then puts 0.25 s in front and shifts what is already placed: the move now runs from
    // 0.75 to 1.25 s, the first callback fires at 0.75 s and the last at 1.25 s.
    s.AppendInterval(0.5f)
        .Insert(0.5f, TweenMoveX(t, 1, 0.5f).OnComplete([&] { events.push_back("moved"); }))
        .InsertCallback(0.5f, [&] { events.push_back("at 0.5"); })
        .AppendCallback([&] { events.push_back("end"); })
        .Prepend(TweenScale(t, 2, 0.25f))
        .OnComplete([&] { events.push_back("complete"); });
    EXPECT_FLOAT_EQ(s.Duration(), 1.25f);
    StepFrames(15, kDt);
    EXPECT_EQ(t->localScale(), Vector3(2, 2, 2));
    EXPECT_EQ(t->position().x, 0.0f);
    StepFrames(30, kDt);  // 0.75 s: the inserted callback (moved to 0.75) fired
    EXPECT_EQ(events, std::vector<std::string>({"at 0.5"}));
    StepFrames(30, kDt);
    // Three events fall on the same moment, and their order is fixed: the member's own completion,
    // the callback on the timeline, then the completion of the whole sequence.
    EXPECT_EQ(events, std::vector<std::string>({"at 0.5", "moved", "end", "complete"}));
    EXPECT_EQ(t->position().x, 1.0f);
}

TEST_F(TweenTest, RestartLoopsReplayColourKeysFromTheStartColoursTakenOnce) {
    auto* m = GameObject::Create("M")->AddComponent<Tinted>();
    m->c = Color(0, 0, 0, 1);
    int done = 0;
    Sequence s = Tweens::Sequence();
    // The second tween begins at the red the first one ends on. A replay must use those recorded
    // starts and not read the current colour again.
    s.Append(TweenColor(m, Color(1, 0, 0, 1), 0.25f)).Append(TweenColor(m, Color(0, 1, 0, 1), 0.25f));
    s.SetLoops(2, LoopType::Restart).OnComplete([&] { ++done; });
    StepFrames(15, kDt);
    EXPECT_EQ(m->c, Color(1, 0, 0, 1));
    StepFrames(15, kDt);
    EXPECT_EQ(m->c, Color(0, 1, 0, 1));
    // One frame into the 0.25 s leg to red is 1/15 of it, and OutQuad turns that into about 0.13
    // of red. Starting from the current green would leave g far above 0.1.
    StepFrames(1, kDt);  // second loop starts again from black towards red
    EXPECT_LT(m->c.g, 0.1f);
    EXPECT_GT(m->c.r, 0.0f);
    EXPECT_LT(m->c.r, 0.5f);
    StepFrames(29, kDt);
    EXPECT_EQ(m->c, Color(0, 1, 0, 1));
    // Completion is reported after the last loop, not after each one.
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, YoyoScaleSwellReturnsToTheFormerScale) {
    Transform* door = NewTransform();
    door->set_localScale(Vector3(1, 1, 1));
    int done = 0;
    // Two yoyo loops are one trip out and one back, 6 frames each.
    TweenScale(door, Vector3(1.2f, 1.2f, 1.2f), 0.1f).SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++done; });
    StepFrames(6, kDt);
    EXPECT_EQ(door->localScale(), Vector3(1.2f, 1.2f, 1.2f));
    StepFrames(3, kDt);
    EXPECT_GT(door->localScale().x, 1.0f);
    EXPECT_LT(door->localScale().x, 1.2f);
    StepFrames(3, kDt);  // 0.2 s
    EXPECT_EQ(door->localScale(), Vector3(1, 1, 1));
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, YoyoLightShakeRunsBackwardsThenKillCallbackFadesOut) {
    auto* a = GameObject::Create("A")->AddComponent<Lamp>();
    auto* b = GameObject::Create("B")->AddComponent<Lamp>();
    a->i = b->i = 1;
    int killed = 0;
    Sequence s = Tweens::Sequence();
    // Each lamp goes from 1 to 3 and back in 0.4 s, first a and then b, so one loop lasts 0.8 s.
    for (Lamp* l : {a, b}) s.Append(TweenIntensity(l, 3, 0.2f)).Append(TweenIntensity(l, 1, 0.2f));
    s.SetLoops(2, LoopType::Yoyo).OnKill([&] {
        ++killed;
        // Starts new tweens on the same lamps while the old sequence is being killed, so the tween
        // system must accept additions at that point.
        TweenIntensity(a, 0, 0.2f);
        TweenIntensity(b, 0, 0.2f);
    });
    StepFrames(12, kDt);
    EXPECT_NEAR(a->i, 3, 1e-4f);
    EXPECT_NEAR(b->i, 1, 1e-4f);
    // The backward loop began at 0.8 s. After 0.2 s of it the timeline stands at 0.6 s, where b
    // has its peak.
    StepFrames(48, kDt);  // 1.0 s: into the backward loop, b is rising again
    EXPECT_NEAR(b->i, 3, 1e-4f);
    EXPECT_EQ(killed, 0);
    StepFrames(36, kDt);  // 1.6 s: done, killed by auto-kill
    EXPECT_EQ(killed, 1);
    // The fades take 12 frames and first advance in the frame after the kill; one frame is spare.
    StepFrames(13, kDt);
    EXPECT_EQ(a->i, 0.0f);
    EXPECT_EQ(b->i, 0.0f);
}

TEST_F(TweenTest, EndlessSequenceCannotBeCompletedButCanBeKilled) {
    Transform* t = NewTransform();
    int done = 0;
    Sequence s = Tweens::Sequence();
    s.Append(TweenLocalRotate(t, Vector3(360, 0, 0), 1.0f, RotateMode::FastBeyond360).SetEase(Ease::Linear))
        .SetLoops(-1, LoopType::Restart)
        .OnComplete([&] { ++done; });
    // 2.5 s are two whole loops and half of the third, hence 180 degrees.
    StepFrames(150, kDt);
    // There is no end to jump to, so the call must leave the sequence playing and must not spin
    // through loops.
    s.Complete();
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(s.CompletedLoops(), 2);
    EXPECT_NEAR(Quaternion::Angle(t->localRotation(), Quaternion::Euler(180, 0, 0)), 0.0f, 0.5f);
    s.Kill();
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(done, 0);
}

TEST_F(TweenTest, ZeroLengthEndlessLoopsAdvanceOneLoopPerUpdateEitherWay) {
    // Variants of a loop that takes no time. Filling a frame with as many loops as fit would not
    // finish, so an update must stop after one.
    struct Case {
        const char* label;
        std::function<Tween(int&)> make;  // counts loop ends in the int
    } cases[] = {
        {"float tween", [](int& n) {
             return Tweens::Float(0, 1, 0.0f, [](float) {}).SetLoops(-1).OnStepComplete([&n] { ++n; });
         }},
        {"yoyo float tween", [](int& n) {
             return Tweens::Float(0, 1, 0.0f, [](float) {}).SetLoops(-1, LoopType::Yoyo).OnStepComplete([&n] { ++n; });
         }},
        {"shorter than the time tolerance", [](int& n) {
             return Tweens::Float(0, 1, 1e-7f, [](float) {}).SetLoops(-1).OnStepComplete([&n] { ++n; });
         }},
        {"empty sequence", [](int& n) {
             return Tween(Tweens::Sequence().SetLoops(-1).OnStepComplete([&n] { ++n; }));
         }},
        {"sequence of a zero-length tween and a callback", [](int& n) {
             Sequence s = Tweens::Sequence();
             // Counts through a callback on the timeline instead of OnStepComplete, so it also
             // shows that the callback fires once in each loop.
             s.Append(Tweens::Float(0, 1, 0.0f, [](float) {})).AppendCallback([&n] { ++n; }).SetLoops(-1);
             return Tween(s);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int loops = 0;
        Tween tw = c.make(loops);
        for (int frame = 1; frame <= 5; ++frame) {
            StepFrames(1, kDt);
            EXPECT_EQ(loops, frame);
        }
        const int done = tw.CompletedLoops();
        // Five updates have run; the bound leaves room for the loop count to lag one behind the
        // callbacks.
        EXPECT_GE(done, 4);
        tw.PlayBackwards();
        // A large step, so that going back by elapsed time would undo many loops if nothing held
        // it to one.
        StepFrames(1, World::kMaxDeltaTime);
        EXPECT_GE(tw.CompletedLoops(), done - 1) << "backwards, too, at most one loop per update";
        // An endless tween would go on calling into loops after that variable is gone.
        tw.Kill();
    }
}

// ---- control -------------------------------------------------------------------------------------

TEST_F(TweenTest, KillWithoutCompletingRunsNoCompletionCallback) {
    Transform* t = NewTransform();
    int done = 0, killed = 0;
    Tween tw = TweenMoveX(t, 1, 1.0f).OnComplete([&] { ++done; }).OnKill([&] { ++killed; });
    StepFrames(10, kDt);
    // Remembered to show that the object stays where the kill left it, neither at the end nor back
    // at the start.
    float x = t->position().x;
    tw.Kill();
    StepFrames(100, kDt);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(killed, 1);
    EXPECT_EQ(t->position().x, x);
    EXPECT_FALSE(tw.IsActive());
}

TEST_F(TweenTest, CompleteJumpsToTheEndAndRunsTheCallbackOnce) {
    struct Case {
        const char* name;
        bool viaKill;
    };
    // Both ways of finishing early must behave the same.
    for (Case c : {Case{"Complete", false}, Case{"Kill(true)", true}}) {
        SCOPED_TRACE(c.name);
        Transform* t = NewTransform();
        int done = 0, killed = 0;
        Tween tw = TweenMoveX(t, 1, 1.0f).OnComplete([&] { ++done; }).OnKill([&] { ++killed; });
        StepFrames(10, kDt);
        if (c.viaKill) tw.Kill(true);
        else tw.Complete();
        EXPECT_EQ(t->position().x, 1.0f);
        EXPECT_EQ(done, 1);
        // The kill follows within the call, without waiting for a frame, because auto-kill is on.
        EXPECT_EQ(killed, 1);
        // The handle is dead by now, so further calls must change nothing and run no callback.
        tw.Complete();
        tw.Kill(true);
        StepFrames(70, kDt);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(killed, 1);
    }
}

TEST_F(TweenTest, CompletingASequenceBeforeItStartsRunsItsCallbackAndPlacesMembersAtTheirEnds) {
    auto* m = GameObject::Create("M")->AddComponent<Tinted>();
    int done = 0;
    Sequence s = Tweens::Sequence();
    s.Append(TweenColor(m, Color::red(), 0.5f)).Append(TweenColor(m, Color::blue(), 0.5f)).OnComplete([&] { ++done; });
    // No frame has run, so neither member has started. They must be finished in order, or red
    // would overwrite blue.
    s.Complete();
    EXPECT_EQ(m->c, Color::blue());
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, BackwardsPlayReachesTheStartAndFiresRewind) {
    Transform* pivot = NewTransform();
    int rewound = 0, done = 0;
    Tween tw = TweenRotateQuaternion(pivot, Quaternion::AngleAxis(90, Vector3::forward()), 1.0f)
                   .SetEase(Ease::InCirc)
                   .OnComplete([&] { ++done; })
                   .OnRewind([&] { ++rewound; });
    StepFrames(30, kDt);
    tw.Pause();
    // Keeps the tween alive as a reusable object that can be played in either direction.
    tw.SetAutoKill(false);
    // Also ends the pause. From 0.5 s it takes 30 frames to get back to the start.
    tw.PlayBackwards();
    StepFrames(29, kDt);
    EXPECT_EQ(rewound, 0);
    EXPECT_TRUE(tw.IsPlaying());
    StepFrames(1, kDt);
    EXPECT_EQ(rewound, 1);
    // Reaching the start counts as a rewind and not as a completion.
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(tw.IsActive());  // reaching the start does not end a tween
    EXPECT_FALSE(tw.IsPlaying());
    EXPECT_NEAR(Quaternion::Angle(pivot->rotation(), Quaternion::identity()), 0.0f, 1e-3f);
    // Standing at the start does not fire the rewind callback again.
    StepFrames(10, kDt);
    EXPECT_EQ(rewound, 1);
}

TEST_F(TweenTest, RewindRestartAndGoto) {
    Transform* t = NewTransform();
    int rewound = 0, done = 0;
    Tween tw = TweenMoveX(t, 2, 1.0f).SetEase(Ease::Linear).SetAutoKill(false).OnRewind([&] { ++rewound; }).OnComplete([&] { ++done; });
    StepFrames(30, kDt);
    // Jumps to the start at once, fires the callback and leaves the tween paused.
    tw.Rewind();
    EXPECT_EQ(t->position().x, 0.0f);
    EXPECT_EQ(rewound, 1);
    EXPECT_FALSE(tw.IsPlaying());
    // Moves to 0.25 s without resuming: a quarter of the way to 2 is 0.5.
    tw.Goto(0.25f);
    EXPECT_NEAR(t->position().x, 0.5f, 1e-5f);
    EXPECT_FALSE(tw.IsPlaying());
    // Unlike Rewind and Goto it sets the tween playing, from the start, so a full 60 frames are
    // needed.
    tw.Restart();
    StepFrames(60, kDt);
    EXPECT_EQ(t->position().x, 2.0f);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(tw.IsComplete());
    EXPECT_TRUE(tw.IsActive());  // auto-kill off
}

TEST_F(TweenTest, KillByTargetStopsEveryTweenOnIt) {
    Transform* ring = NewTransform();
    Transform* other = NewTransform();
    TweenScale(ring, 2, 1);
    TweenMoveX(ring, 2, 1);
    Tween keep = TweenMoveX(other, 2, 1);
    EXPECT_TRUE(Tweens::IsTweening(ring));
    // Returns how many tweens were stopped: the scale and the move on ring, but not the move on
    // other.
    EXPECT_EQ(Tweens::Kill(ring), 2);
    EXPECT_FALSE(Tweens::IsTweening(ring));
    EXPECT_TRUE(keep.IsPlaying());
}

// ---- lifetime ------------------------------------------------------------------------------------

TEST_F(TweenTest, TweenOnDestroyedTargetEndsQuietly) {
    GameObject* g = GameObject::Create("G");
    auto* tint = g->AddComponent<Tinted>();
    int calls = 0;
    Tween move = TweenMoveX(g->transform(), 1, 1).OnComplete([&] { ++calls; }).OnKill([&] { ++calls; });
    Tween fade = TweenFade(tint, 0, 1).OnComplete([&] { ++calls; }).OnKill([&] { ++calls; });
    Sequence seq = Tweens::Sequence();
    // The sequence has no target of its own; it ends because its member's object is gone.
    seq.Append(TweenScale(g->transform(), 2, 1)).OnComplete([&] { ++calls; }).OnKill([&] { ++calls; });
    // Touches no object by itself. Only SetTarget makes it end with tint, and 10 frames are too
    // few for its 0.5 s to run out first.
    Tween linked = Tweens::DelayedCall(0.5f, [&] { ++calls; }).SetTarget(tint);
    StepFrames(10, kDt);
    engine::Destroy(g);
    StepFrames(100, kDt);
    // With a dead target neither completion nor kill callbacks run, as they could reach for the
    // destroyed object.
    EXPECT_EQ(calls, 0);
    for (Tween t : {move, fade, Tween(seq), linked}) {
        EXPECT_FALSE(t.IsActive());
    }
    EXPECT_EQ(Tweens::TotalActiveTweens(), 0);
}

TEST_F(TweenTest, TweensGoOnForInactiveTargets) {
    GameObject* g = GameObject::Create("G");
    // Tweens are stepped by the tween system and not by the object, so deactivating it does not
    // hold them up.
    g->SetActive(false);
    int done = 0;
    TweenMoveX(g->transform(), 1, 0.5f).OnComplete([&] { ++done; });
    StepFrames(30, kDt);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(g->transform()->position().x, 1.0f);
}

TEST_F(TweenTest, DeadHandlesStayHarmlessWhenTheirSlotsAreReused) {
    float a = 0, b = 0;
    Tween first = Tweens::To([&] { return a; }, [&](float v) { a = v; }, 1.0f, 0.1f);
    // 0.1 s is over after 6 frames, which frees the first tween's slot for the second.
    StepFrames(10, kDt);
    EXPECT_FALSE(first.IsActive());
    Tween second = Tweens::To([&] { return b; }, [&](float v) { b = v; }, 1.0f, 1.0f);
    // Old handles must recognise that their slot has a new owner; otherwise these three calls
    // would end or pause the second tween.
    first.Kill();
    first.Complete();
    first.Pause();
    EXPECT_TRUE(second.IsPlaying());
    StepFrames(1, kDt);
    EXPECT_GT(b, 0.0f);
    EXPECT_FALSE(first == second);
}

// ---- paths ---------------------------------------------------------------------------------------

std::vector<Vector3> Curve101(Vector3 a, Vector3 c, Vector3 b) {
    // Points on a quadratic curve from a to b that is pulled towards c. Both ends are included,
    // which makes 101 points for 100 steps.
    std::vector<Vector3> pts;
    for (int i = 0; i <= 100; ++i) {
        float t = i / 100.0f;
        // The weights add up to 1. Equal steps of t give unequal distances: with the points used
        // below, the curve moves about 1.4 times as fast at its ends as in the middle, so constant
        // speed has to come from the path tween.
        pts.push_back(a * ((1 - t) * (1 - t)) + c * (2 * (1 - t) * t) + b * (t * t));
    }
    return pts;
}

TEST_F(TweenTest, PathThrough101PointsArrivesOnTimeAtConstantSpeedFacingAlongThePath) {
    Transform* runner = NewTransform();
    const Vector3 a(0, 0, 0), c(0, 2, 10), b(10, 4, 10);
    auto pts = Curve101(a, c, b);
    int arrived = 0;
    TweenAlongPath(runner, pts, 2.0f, PathType::CatmullRom, PathMode::Full3D, 10)
        .SetLookAt(0)
        .SetEase(Ease::Linear)
        .OnComplete([&] { ++arrived; });
    std::vector<float> steps;
    Vector3 prev = runner->position();
    // 119 of the 120 frames that 2 s take, so the arrival can be checked separately.
    for (int f = 0; f < 119; ++f) {
        StepFrames(1, kDt);
        Vector3 p = runner->position();
        steps.push_back(Vector3::Distance(prev, p));
        // Faces along the path: forward points where the runner goes next.
        if (steps.back() > 1e-4f) {
            // A dot product of 0.99 allows about 8 degrees between view and movement. Steps
            // shorter than 1e-4 are skipped because their direction is not reliable.
            EXPECT_GT(Vector3::Dot(runner->forward(), (p - prev).normalized()), 0.99f) << "frame " << f;
        }
        prev = p;
    }
    EXPECT_EQ(arrived, 0);
    StepFrames(1, kDt);
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(runner->position(), b);
    // Leaves out the first and the last recorded step, so the comparison covers steady movement
    // only.
    auto [mn, mx] = std::minmax_element(steps.begin() + 1, steps.end() - 1);
    EXPECT_LT(*mx / *mn, 1.05f);  // constant speed along the curve
}

TEST_F(TweenTest, LinearPathAndSpeedBasedDuration) {
    Transform* t = NewTransform();
    int done = 0;
    // SetSpeedBased turns the 6 from seconds into units per second. The path from the origin is 3
    // + 3 units long, so it takes one second.
    TweenAlongPath(t, {Vector3(3, 0, 0), Vector3(3, 0, 3)}, 6.0f, PathType::Linear).SetSpeedBased().SetEase(Ease::Linear).OnComplete([&] { ++done; });
    StepFrames(30, kDt);  // 3 units at 6 per second
    EXPECT_EQ(t->position(), Vector3(3, 0, 0));
    StepFrames(29, kDt);
    EXPECT_EQ(done, 0);
    StepFrames(1, kDt);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t->position(), Vector3(3, 0, 3));
}

TEST_F(TweenTest, TweenPathComponentMeasuresItsSegmentsFromLevelData) {
    RegisterTweenTypes(TypeRegistry::Get());
    auto* path = GameObject::Create("P")->AddComponent<TweenPath>();
    path->pathType = PathType::Linear;
    path->wps = {Vector3(0, 0, 0), Vector3(0, 0, 4), Vector3(3, 0, 4)};
    // One length per stretch between neighbouring points: 4 along z, then 3 along x.
    EXPECT_EQ(path->SegmentLengths(), std::vector<float>({4.0f, 3.0f}));
    EXPECT_FLOAT_EQ(path->PathLength(), 7.0f);
    path->pathType = PathType::CatmullRom;
    // The lengths must follow the changed type. A curve through the same points cannot be shorter
    // than the straight lines between them, apart from rounding.
    EXPECT_GT(path->PathLength(), 7.0f - 1e-3f);
    ASSERT_NE(TypeRegistry::Get().Find("TweenPath"), nullptr);
}

// The tween and the component measure one sampling of the curve: a speed-based tween along the
// path lasts exactly the length the component reports over the speed, and ends on the last point.
TEST_F(TweenTest, SpeedBasedPathTweenLastsTheLengthItsPathComponentMeasures) {
    auto* path = GameObject::Create("P")->AddComponent<TweenPath>();
    path->wps = {Vector3(0, 0, 0), Vector3(2, 0, 3), Vector3(5, 0, 1), Vector3(6, 0, 6)};
    // A coarser or finer sampling gives a different length, so tween and component agree only if
    // both use the same resolution.
    for (int resolution : {1, 4, 10}) {
        path->resolution = resolution;
        auto* t = GameObject::Create("Mover")->transform();
        Tween tw = path->TweenAlong(t, 2.0f, false).SetSpeedBased().SetEase(Ease::Linear);
        StepFrames(1, kDt);
        // Read after one frame, when the speed has been turned into a duration: length over 2
        // units per second.
        EXPECT_FLOAT_EQ(tw.Duration(), path->PathLength() / 2.0f) << "resolution " << resolution;
        // The straight lines between the points add up to about 12.3 units, a little over 6 s at
        // this speed, so 10 s are ample.
        StepFrames(600, kDt);
        EXPECT_EQ(t->position(), Vector3(6, 0, 6));
    }
}

}  // namespace
