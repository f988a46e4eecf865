// Animator controller JSON from arbitrary bytes: parse, check what was accepted, play it on an animator
// for a few frames with every parameter poked; must never crash and never accept a broken controller.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace {

using namespace engine;

// Feeds each input through a JSON parse and then the controller parser, stopping at the first
// stage that rejects it. A controller that gets through is checked field by field in CheckAccepted
// and only then played, because Play relies on what was checked, such as there being at least one
// state. Type registration happens once per process, ahead of the first parse, and later inputs
// share it.
bool Setup() {
    TypeRegistry& r = TypeRegistry::Get();
    RegisterCoreTypes(r);
    RegisterAnimTypes(r);
    Debug::SetConsoleEnabled(false);
    return true;
}

bool Finite(float f) { return std::isfinite(f); }

// What the parser promises about every controller it returns.
void CheckAccepted(const AnimatorController& c) {
    const int states = (int)c.states.size(), params = (int)c.parameters.size(), clips = (int)c.clips.size();
    if (states < 1 || c.defaultState < 0 || c.defaultState >= states) std::abort();
    // Looking a name up must lead back to the same index, which also rules out duplicates: if
    // parameters 0 and 2 shared a name, one lookup result could not match both.
    for (int i = 0; i < params; ++i)
        if (c.FindParameter(c.parameters[(size_t)i].name) != i) std::abort();
    for (int i = 0; i < states; ++i) {
        const AnimatorState& s = c.states[(size_t)i];
        // A clip of -1 is accepted as a state without a clip; other values must index clips.
        if (c.FindState(s.name) != i || s.clip < -1 || s.clip >= clips) std::abort();
        if (!Finite(s.speed) || s.speed < 0.0f) std::abort();
        // The negated comparison makes NaN abort too, which a plain "<= 0" would let through.
        if (!(c.LengthOf(i) > 0.0f)) std::abort();
    }
    for (int i = 0; i < clips; ++i) {
        const AnimationClip& clip = c.clips[(size_t)i];
        if (c.FindClip(clip.name) != i || !Finite(clip.length) || clip.length <= 0.0f) std::abort();
        for (size_t e = 0; e < clip.events.size(); ++e) {
            if (clip.events[e].time < 0.0f || clip.events[e].time > clip.length) std::abort();
            if (e > 0 && clip.events[e].time < clip.events[e - 1].time) std::abort();
        }
        for (const AnimationTrack& tr : clip.tracks) {
            // Has to come before the sampling below, which reads tr.width floats from a buffer of
            // four.
            if (tr.keys.empty() || tr.width < 1 || tr.width > 4) std::abort();
            for (size_t k = 1; k < tr.keys.size(); ++k)
                if (tr.keys[k].time < tr.keys[k - 1].time) std::abort();
            float out[4];
            // Samples before, inside and past the clip: a length of 2 gives the times -1, 0, 0.74,
            // 2 and 4.
            for (float t : {-1.0f, 0.0f, clip.length * 0.37f, clip.length, clip.length * 2.0f}) {
                tr.Sample(t, out);
                for (int w = 0; w < tr.width; ++w)
                    if (!Finite(out[w])) std::abort();
            }
        }
    }
    for (const AnimatorTransition& t : c.transitions) {
        if (t.from != AnimatorTransition::kAnyState && (t.from < 0 || t.from >= states)) std::abort();
        if (t.to < 0 || t.to >= states) std::abort();
        if (t.conditions.empty() && !t.hasExitTime) std::abort();
        for (const AnimatorCondition& cond : t.conditions)
            if (cond.parameter < 0 || cond.parameter >= params) std::abort();
    }
}

void Play(const std::shared_ptr<AnimatorController>& c) {
    WorldOptions o;
    World world(o);
    GameObject* go = GameObject::Create("Animated");
    GameObject::Create("Child", go->transform());
    auto* a = go->AddComponent<Animator>();
    a->controller = c;
    for (int frame = 0; frame < 6; ++frame) {
        // Over the six frames a Bool alternates starting with true, a Float runs from -2.5 to 2.5
        // and an Int from -2 to 3, so both signs are tried.
        for (const AnimatorParameter& p : c->parameters) {
            switch (p.type) {
                case AnimatorParameterType::Bool: a->SetBool(p.name, frame % 2 == 0); break;
                case AnimatorParameterType::Float: a->SetFloat(p.name, (float)frame - 2.5f); break;
                case AnimatorParameterType::Int: a->SetInteger(p.name, frame - 2); break;
                case AnimatorParameterType::Trigger: a->SetTrigger(p.name); break;
            }
        }
        world.Step(frame == 3 ? 2.0f : 1.0f / 30.0f);
    }
    a->Play(c->states.back().name, -1, 0.5f);
    world.Step(1.0f / 30.0f);
    a->Rebind();
    world.DestroyAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const bool ready = Setup();
    (void)ready;
    // With exceptions turned off, malformed text comes back as a discarded value instead of
    // throwing.
    Json j = Json::parse(bytes, bytes + size, nullptr, false);
    if (j.is_discarded()) return 0;
    std::string error;
    auto c = ParseAnimatorController(j, "Fuzz.json", error);
    if (!c) {
        if (error.rfind("Fuzz.json: ", 0) != 0) std::abort();
        return 0;
    }
    if (!error.empty()) std::abort();
    CheckAccepted(*c);
    Play(c);
    return 0;
}
