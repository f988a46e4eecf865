/*
 * Plays a state machine on a game object. Parameter setters only store values; the next evaluation
 * reads them, takes at most one transition, advances the state's clock, calls the clip events
 * inside the step, then writes the sampled tracks into component fields. Binding is lazy: the
 * evaluation, the parameter calls and the state queries first go through EnsureBound, which copies
 * the parameter defaults and enters the default state when the controller has changed. Event
 * handlers run in the middle of an evaluation and may play another state, so a serial number and
 * weak handles tell the code when to stop. AnimatorSystem holds the enabled animators and steps
 * them in the animation phase.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Debug.h"
#include "platform/data/Resources.h"

namespace engine {

namespace {
// One huge step over a very short clip must not hang the frame.
constexpr int kMaxEventsPerEvaluation = 256;

}  // namespace

// ---- parameters ------------------------------------------------------------------------------

void Animator::WarnOnce(const std::string& message, bool error) {
    // The message text alone is the key, so the same problem is logged once per animator, and a
    // Rebind does not make it speak again.
    if (!warned_.insert(message).second) return;
    std::string line = "Animator on '" + (gameObject() ? gameObject()->name() : std::string("?")) + "': " + message;
    if (error) Debug::LogError(line);
    else Debug::LogWarning(line);
}

// Shared gate of the setters and getters: it finds the slot by name and checks the type. On null
// the caller does nothing or returns false or 0, so a misspelt name costs a log line and not a
// crash.
Animator::ParamValue* Animator::Param(const std::string& name, AnimatorParameterType want, const char* op) {
    if (!EnsureBound()) {
        WarnOnce(std::string(op) + "(\"" + name + "\") without a controller");
        return nullptr;
    }
    int i = bound_->FindParameter(name);
    if (i < 0) {
        WarnOnce("parameter '" + name + "' does not exist in " + bound_->sourceFile);
        return nullptr;
    }
    // Slot i of params_ belongs to entry i of bound_->parameters, so the index found by name
    // serves both lists.
    AnimatorParameterType have = bound_->parameters[(size_t)i].type;
    // A bool call on a trigger sets or clears it, as engines usually allow.
    bool fits = have == want || (want == AnimatorParameterType::Bool && have == AnimatorParameterType::Trigger);
    // No number conversion takes place: SetInteger on a float parameter is refused, not rounded or
    // widened.
    if (!fits) {
        WarnOnce(std::string(op) + ": parameter '" + name + "' is a " + ParameterTypeName(have) + ", not a " + ParameterTypeName(want));
        return nullptr;
    }
    // The pointer goes stale when another controller is bound and params_ is refilled, so use it
    // at once and do not keep it.
    return &params_[(size_t)i];
}

void Animator::SetBool(const std::string& name, bool value) {
    if (ParamValue* p = Param(name, AnimatorParameterType::Bool, "SetBool")) p->b = value;
}
void Animator::SetFloat(const std::string& name, float value) {
    if (ParamValue* p = Param(name, AnimatorParameterType::Float, "SetFloat")) p->f = value;
}
void Animator::SetInteger(const std::string& name, int value) {
    if (ParamValue* p = Param(name, AnimatorParameterType::Int, "SetInteger")) p->i = value;
}
// The trigger stays set until a transition that tests it is taken or it is reset. Setting it twice
// before the next evaluation counts as once.
void Animator::SetTrigger(const std::string& name) {
    if (ParamValue* p = Param(name, AnimatorParameterType::Trigger, "SetTrigger")) p->b = true;
}
void Animator::ResetTrigger(const std::string& name) {
    if (ParamValue* p = Param(name, AnimatorParameterType::Trigger, "ResetTrigger")) p->b = false;
}
// On a trigger this tells whether it is still waiting to be consumed.
bool Animator::GetBool(const std::string& name) {
    ParamValue* p = Param(name, AnimatorParameterType::Bool, "GetBool");
    return p && p->b;
}
float Animator::GetFloat(const std::string& name) {
    ParamValue* p = Param(name, AnimatorParameterType::Float, "GetFloat");
    return p ? p->f : 0.0f;
}
int Animator::GetInteger(const std::string& name) {
    ParamValue* p = Param(name, AnimatorParameterType::Int, "GetInteger");
    return p ? p->i : 0;
}
// Asks the assigned controller directly, so it neither binds nor logs; use it to probe for a
// parameter that may be absent.
bool Animator::HasParameter(const std::string& name) const {
    return controller && controller->FindParameter(name) >= 0;
}

// ---- states ----------------------------------------------------------------------------------

bool Animator::EnsureBound() {
    // Taking the controller away drops the state and the track bindings, so a controller assigned
    // later starts afresh.
    if (!controller) {
        if (bound_) {
            bound_.reset();
            state_ = -1;
            bindings_.clear();
        }
        return false;
    }
    // Compared by pointer: assigning the same controller again keeps state and parameters, while
    // another instance, even one loaded from the same file, resets both.
    if (controller == bound_) return true;
    // Must be set before EnterState below, which reads lengths and clips through bound_.
    bound_ = controller;
    params_.assign(bound_->parameters.size(), {});
    for (size_t i = 0; i < params_.size(); ++i) {
        const AnimatorParameter& p = bound_->parameters[i];
        params_[i].f = p.defaultFloat;
        params_[i].i = p.defaultInt;
        params_[i].b = p.defaultBool;
    }
    EnterState(bound_->defaultState, 0.0f);
    return true;
}

void Animator::Rebind() {
    // Forgetting the bound controller makes the pointer comparison in EnsureBound fail, which
    // forces the full reset even though the controller is the same.
    bound_.reset();
    state_ = -1;
    EnsureBound();
}

// The one place where a state begins. bound_ must be set and the index must be valid.
void Animator::EnterState(int state, float normalizedTime) {
    state_ = state;
    // Turns loops into seconds: 0.5 in a 2 s clip starts at 1 s, and 2.5 starts at 5 s, half-way
    // through the third loop.
    time_ = (double)normalizedTime * bound_->LengthOf(state);
    // Tells a running FireEvents that its clip is over, even when the same state is entered again.
    ++playSerial_;
    const AnimationClip* clip = bound_->ClipOf(state);
    // Bindings run parallel to the clip's tracks and start unresolved; SampleTracks resolves them
    // on first use. A track that failed before therefore gets another try on each entry.
    bindings_.assign(clip ? clip->tracks.size() : 0, {});
}

void Animator::Play(const std::string& state, int layer, float normalizedTime) {
    if (layer > 0) {
        WarnOnce("Play(\"" + state + "\"): layer " + std::to_string(layer) + " does not exist");
        return;
    }
    if (!EnsureBound()) {
        WarnOnce("Play(\"" + state + "\") without a controller");
        return;
    }
    int s = bound_->FindState(state);
    if (s < 0) {
        WarnOnce("Play: state '" + state + "' does not exist in " + bound_->sourceFile);
        return;
    }
    // NaN, infinite and negative starts become 0, because time_ is later floored and cast to an
    // integer loop number.
    if (!std::isfinite(normalizedTime) || normalizedTime < 0.0f) normalizedTime = 0.0f;
    // Enters at once, with no regard to transitions or their conditions. Fields change when the
    // tracks are next sampled.
    EnterState(s, normalizedTime);
}

bool Animator::HasState(int layer, const std::string& state) const {
    return layer <= 0 && controller && controller->FindState(state) >= 0;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    // Binding is a lazy start-up step, not a change anyone can observe.
    auto* self = const_cast<Animator*>(this);
    // Without a state the caller gets the default info, whose empty name makes IsName false for
    // every name.
    if (layer > 0 || !self->EnsureBound() || state_ < 0) return info;
    const AnimatorState& st = bound_->states[(size_t)state_];
    info.name = st.name;
    info.length = bound_->LengthOf(state_);
    // The clock is not wrapped: 3 s into a 2 s clip gives 1.5. The length is 1 for a state without
    // a clip, so this does not divide by zero there.
    info.normalizedTime = (float)(time_ / info.length);
    info.speed = st.speed * speed;
    info.loop = st.loop;
    return info;
}

const std::string& Animator::currentStateName() const {
    // The function returns a reference, so the empty answer needs a string that outlives the call.
    static const std::string none;
    auto* self = const_cast<Animator*>(this);
    if (!self->EnsureBound() || state_ < 0) return none;
    return bound_->states[(size_t)state_].name;
}

float Animator::currentNormalizedTime() const { return GetCurrentAnimatorStateInfo(0).normalizedTime; }

// ---- evaluation ------------------------------------------------------------------------------

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    // All conditions must hold. An empty list holds too, which leaves the decision to the exit
    // time.
    for (const AnimatorCondition& c : t.conditions) {
        const ParamValue& v = params_[(size_t)c.parameter];
        // Greater and Less work on int and float parameters alike; an int is widened to float for
        // the comparison.
        float num = bound_->parameters[(size_t)c.parameter].type == AnimatorParameterType::Int ? (float)v.i : v.f;
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = v.b; break;
            case AnimatorConditionMode::IfNot: ok = !v.b; break;
            case AnimatorConditionMode::Greater: ok = num > c.threshold; break;
            case AnimatorConditionMode::Less: ok = num < c.threshold; break;
            // The threshold is stored as a float and rounded to the nearest integer, so 2.6 in the
            // file compares as 3.
            case AnimatorConditionMode::Equals: ok = v.i == (int)std::lround(c.threshold); break;
            case AnimatorConditionMode::NotEqual: ok = v.i != (int)std::lround(c.threshold); break;
        }
        if (!ok) return false;
    }
    return true;
}

// Measures time in loops since the state was entered. With exit time 0.9 on a looping state the
// test passes at 0.95 and stays true from 1.0 on, so a condition that turns true at 1.2 need not
// wait for 1.9.
bool Animator::ExitTimeReached(const AnimatorTransition& t) const {
    const AnimatorState& st = bound_->states[(size_t)state_];
    double nt = time_ / bound_->LengthOf(state_);
    // Below 1 on a looping state the exit point comes round on every loop.
    if (st.loop && t.exitTime < 1.0f) return nt - std::floor(nt) >= t.exitTime || nt >= 1.0;
    // Exit times of 1 or more count whole plays: 2 on a looping state waits for two full loops.
    return nt >= t.exitTime;
}

// Returns after the first transition that fits, so a chain of states moves on by one state per
// evaluation.
bool Animator::TakeTransition() {
    // Any-state transitions take precedence, then the current state's, each in file order.
    for (int pass = 0; pass < 2; ++pass) {
        for (const AnimatorTransition& t : bound_->transitions) {
            if (pass == 0 ? t.from != AnimatorTransition::kAnyState : t.from != state_) continue;
            // Without this, an any-state transition on a bool that stays true would restart its
            // own target at every evaluation. The second pass has no such check, so a transition
            // written from a state to itself is taken.
            if (pass == 0 && t.to == state_ && !t.canTransitionToSelf) continue;
            if (t.hasExitTime && !ExitTimeReached(t)) continue;
            if (!ConditionsHold(t)) continue;
            // Only the triggers tested by the transition taken are consumed; others stay set for
            // later evaluations.
            for (const AnimatorCondition& c : t.conditions)
                if (bound_->parameters[(size_t)c.parameter].type == AnimatorParameterType::Trigger)
                    params_[(size_t)c.parameter].b = false;
            EnterState(t.to, 0.0f);
            return true;
        }
    }
    return false;
}

// Fires the events in the half-open span [from, to), in seconds since entry. One evaluation's end
// is the next one's start, so an event on that edge is not fired by both.
void Animator::FireEvents(double from, double to) {
    const AnimationClip* clip = bound_->ClipOf(state_);
    if (!clip || clip->events.empty()) return;
    const double len = clip->length;
    const bool loop = bound_->states[(size_t)state_].loop;
    // Range of loop numbers the step touches. In a looping 2 s clip a step from 1.9 to 2.1 covers
    // loops 0 and 1, so an event at 1.95 fires and so does one at 0, which lies at 2.0. A state
    // that does not loop has loop 0 only, so its events do not repeat.
    const long long k0 = loop ? (long long)std::floor(from / len) : 0;
    const long long k1 = loop ? (long long)std::floor(to / len) : 0;
    // Taken before the first handler runs, to notice a state entry made by a handler.
    const uint64_t serial = playSerial_;
    Ref<Animator> self(this);
    GameObject* go = gameObject();
    int fired = 0;
    std::vector<Ref<Component>> comps;
    for (long long k = k0; k <= k1; ++k) {
        for (const AnimationEvent& ev : clip->events) {
            double at = (double)k * len + ev.time;
            if (at < from || at >= to) continue;
            // Past the limit the remaining events of this step are dropped, not postponed, since
            // the clock has already moved on.
            if (++fired > kMaxEventsPerEvaluation) return;
            // Handlers may add or destroy components: call through a snapshot of weak handles.
            comps.clear();
            for (auto& c : go->components()) comps.emplace_back(c.get());
            bool reached = false;
            for (auto& r : comps) {
                Component* c = r.get();
                if (!c) continue;
                // The call stands left of the ||, so every component in the snapshot is asked even
                // after one has answered.
                reached = TypeRegistry::Get().Call(c, ev.function) || reached;
                // A handler that plays another state or destroys us ends this clip's events.
                if (!self.get() || playSerial_ != serial) return;
            }
            if (!reached) WarnOnce("no component has the method '" + ev.function + "' called by clip '" + clip->name + "'");
        }
    }
}

bool Animator::ResolveTrack(const AnimationTrack& track, TrackBinding& b) {
    // Set before the checks, so a track that fails is not searched for again each frame; its field
    // stays null and SampleTracks passes over it.
    b.resolved = true;
    const AnimationClip* clip = bound_->ClipOf(state_);
    std::string where = "track " + (track.path.empty() ? std::string(".") : track.path) + " " + track.component + "." +
                        track.field + " of clip '" + (clip ? clip->name : std::string()) + "' in " + bound_->sourceFile;
    // An empty path means the animator's own object.
    Transform* t = track.path.empty() ? transform() : transform()->Find(track.path);
    if (!t) {
        WarnOnce(where + ": no child '" + track.path + "'", true);
        return false;
    }
    const TypeInfo* want = TypeRegistry::Get().Find(track.component);
    if (!want) {
        WarnOnce(where + ": unknown component type '" + track.component + "'", true);
        return false;
    }
    for (auto& c : t->gameObject()->components()) {
        const TypeInfo* ti = TypeRegistry::Get().TypeOf(c.get());
        // A component of a derived type also matches. The first match decides: if it lacks the
        // field, the search ends with an error and does not go on to the next component.
        if (!ti || !ti->IsA(want) || !ti->fromObject) continue;
        void* p = ti->fromObject(c.get());
        const FieldInfo* f = ti->FindField(track.field, p);
        if (!f || !f->set || !f->type) {
            WarnOnce(where + ": " + ti->name + " has no writable field '" + track.field + "'", true);
            return false;
        }
        bool fits = false;
        switch (f->type->kind) {
            // Number fields refuse true/false keys, while a bool field below also accepts plain
            // numbers, which SampleTracks cuts at 0.5.
            case ValueKind::Float:
            case ValueKind::Int: fits = track.width == 1 && !track.boolValues; break;
            case ValueKind::Bool: fits = track.width == 1; break;
            case ValueKind::Color: fits = track.width == 3 || track.width == 4; break;
            case ValueKind::Vector2: fits = track.width == 2; break;
            case ValueKind::Vector3: fits = track.width == 3; break;
            case ValueKind::Vector4: fits = track.width == 4; break;
            default: break;
        }
        if (!fits) {
            WarnOnce(where + ": the keys do not fit the field's type (" + f->type->name + ")", true);
            return false;
        }
        b.target = c.get();
        b.field = f;
        return true;
    }
    WarnOnce(where + ": no " + track.component + " on '" + t->gameObject()->name() + "'", true);
    return false;
}

void Animator::SampleTracks() {
    const AnimationClip* clip = bound_->ClipOf(state_);
    if (!clip || clip->tracks.empty()) return;
    const bool loop = bound_->states[(size_t)state_].loop;
    double len = clip->length;
    // A looping state wraps the clock: 5 s in a 2 s clip samples at 1 s. Otherwise the time stops
    // at the end, and the last pose is written again at each evaluation.
    float at = (float)(loop ? time_ - std::floor(time_ / len) * len : std::min(time_, len));
    for (size_t i = 0; i < clip->tracks.size() && i < bindings_.size(); ++i) {
        const AnimationTrack& track = clip->tracks[i];
        TrackBinding& b = bindings_[i];
        if (!b.resolved && !ResolveTrack(track, b)) continue;
        Component* c = b.target.get();
        // Covers a track that did not resolve and a component destroyed since.
        if (!c || !b.field) continue;
        const TypeInfo* ti = TypeRegistry::Get().TypeOf(c);
        void* p = ti->fromObject(c);
        const FieldInfo* f = ti->FindField(track.field, p);
        // FindField is given the object itself, so the field is looked up again. Another result
        // means the type check in ResolveTrack no longer covers it, and the write is skipped.
        if (f != b.field) continue;
        float v[4];
        track.Sample(at, v);
        switch (f->type->kind) {
            case ValueKind::Float: f->set(p, &v[0]); break;
            case ValueKind::Int: {
                // Keys are blended as floats, so an int field gets the nearest whole number.
                int x = (int)std::lround(v[0]);
                f->set(p, &x);
                break;
            }
            case ValueKind::Bool: {
                bool x = v[0] >= 0.5f;
                f->set(p, &x);
                break;
            }
            case ValueKind::Color: {
                // Three-wide colour keys set alpha to 1, whatever the field held before.
                Color x(v[0], v[1], v[2], track.width == 4 ? v[3] : 1.0f);
                f->set(p, &x);
                break;
            }
            case ValueKind::Vector2: {
                Vector2 x(v[0], v[1]);
                f->set(p, &x);
                break;
            }
            case ValueKind::Vector3: {
                Vector3 x(v[0], v[1], v[2]);
                f->set(p, &x);
                break;
            }
            case ValueKind::Vector4: {
                Vector4 x(v[0], v[1], v[2], v[3]);
                f->set(p, &x);
                break;
            }
            default: break;
        }
    }
}

void Animator::Evaluate(float deltaTime) {
    if (!EnsureBound() || state_ < 0) return;
    // Comes before the clock moves, so a state entered here receives this whole step, and its
    // events at time 0 fire in the same evaluation.
    TakeTransition();
    const AnimatorState& st = bound_->states[(size_t)state_];
    float advance = deltaTime * speed * st.speed;
    // Written as a negated test because NaN fails every comparison and would slip through advance
    // < 0.
    if (!(advance > 0.0f)) advance = 0.0f;  // negative or NaN speeds do not run backwards
    double from = time_;
    time_ += advance;
    // With no progress there are no events, but the tracks below are still written.
    if (advance > 0.0f) {
        Ref<Animator> self(this);
        FireEvents(from, time_);
        // A handler may have destroyed this animator; no member may be touched after that.
        if (!self.get()) return;
    }
    // Checked again because a handler may have unbound the controller. If a handler played another
    // state, that state is sampled here at its entry time.
    if (bound_ && state_ >= 0) SampleTracks();
}

void Animator::OnEnable() {
    // The flag prevents a second list entry, which would step the animator twice per frame.
    // AnimationPhase clears it when it drops a disabled animator.
    if (!registered_) world().GetSystem<AnimatorSystem>().Add(this);
}

void Animator::Reflect(Type<Animator>& t) {
    t.base<Component>();
    t.field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .method("SetTrigger", &Animator::SetTrigger)
        .method("ResetTrigger", &Animator::ResetTrigger)
        .method("Rebind", &Animator::Rebind);
}

// ---- AnimatorSystem ----------------------------------------------------------------------------

void AnimatorSystem::Add(Animator* a) {
    a->registered_ = true;
    animators_.emplace_back(a);
}

void AnimatorSystem::AnimationPhase(float deltaTime) {
    // A frozen clock (time scale 0) freezes every animator: no transitions, events or tracks.
    const size_t n = animators_.size();
    bool gaps = false;
    // The count was taken before the loop, so animators added by event handlers wait for the next
    // frame. Access goes by index because such an addition may move the vector's storage.
    for (size_t i = 0; i < n; ++i) {
        Animator* a = animators_[i].get();
        if (!a) {
            gaps = true;
            continue;
        }
        if (!a->isActiveAndEnabled()) {
            // Cleared so that OnEnable registers the animator again when it comes back.
            a->registered_ = false;
            // Only emptied here; erasing inside the loop would shift the entries still to be
            // visited.
            animators_[i] = nullptr;
            gaps = true;
            continue;
        }
        // The check sits on the step alone, so dead and disabled entries are removed even while
        // time stands still.
        if (deltaTime > 0.0f) a->Evaluate(deltaTime);
    }
    if (gaps)
        animators_.erase(std::remove_if(animators_.begin(), animators_.end(), [](const Ref<Animator>& r) { return !r.get(); }),
                         animators_.end());
}

// ---- registration ----------------------------------------------------------------------------

void RegisterAnimTypes(TypeRegistry& r) {
    RegisterCoreTypes(r);
    if (r.Find("Animator")) return;
    r.Register<AnimatorController>("AnimatorController");
    r.Register<Animator>("Animator");
    // Controllers are <path>.json under Resources, e.g. "Animations/SoldierMelee".
    Resources::RegisterLoader(typeid(AnimatorController),
                              [](const std::string& path, World& world, std::string& error) -> std::shared_ptr<Asset> {
                                  // A failed load returns null with a message in error: from the
                                  // path check, from the missing file below, or from the parser.
                                  if (!Resources::ValidPath(path, error)) return nullptr;
                                  std::string file = Resources::FindFile(world, path, {".json"});
                                  if (file.empty()) {
                                      error = "No animator controller " + path + " (" +
                                              Resources::ResolvePath(world, path, ".json") + ")";
                                      return nullptr;
                                  }
                                  return LoadAnimatorControllerFile(file, error);
                              });
}

}  // namespace engine
