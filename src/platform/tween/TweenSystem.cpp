// The tween system: records and their pools, stepping, sequences, operations and paths.
#include <algorithm>
#include <cmath>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/tween/TweenPath.h"
#include "platform/tween/TweenSystem.h"

namespace engine {

using namespace tween_detail;

namespace {

constexpr double kTol = World::kTimeTolerance;
uint32_t g_generation = 0;  // process-wide, so a handle from an older world never matches

uint32_t NextGeneration() {
    if (++g_generation == 0) ++g_generation;
    return g_generation;
}

inline float L(float a, float b, float e) { return e >= 1.0f ? b : (e <= 0.0f ? a : a + (b - a) * e); }
inline Vector3 V3(const float* f) { return {f[0], f[1], f[2]}; }
inline Quaternion Q(const float* f) { return {f[0], f[1], f[2], f[3]}; }
inline Color C(const float* f) { return {f[0], f[1], f[2], f[3]}; }
inline Vector3 LerpV(const float* a, const float* b, float e) { return {L(a[0], b[0], e), L(a[1], b[1], e), L(a[2], b[2], e)}; }


}  // namespace

void Cold::Reset() {
    for (auto& f : cb) f = nullptr;
    id.clear();
    children.clear();
    callbacks.clear();
    cursor = 0;
    lastStart = 0;
    fresh = true;
    pendingRewind = false;
    wps.clear();
    lengths.clear();
    pathLength = 0;
    pathType = PathType::Linear;
    pathMode = PathMode::Full3D;
    resolution = 10;
    lookAhead = 0;
    lookAt = false;
}

// ---------------------------------------------------------------------------------------------
// System

TweenSystem::TweenSystem(World& w) : world_(w) {}
TweenSystem::~TweenSystem() = default;

TweenSystem& TweenSystem::Get() { return World::Current()->GetSystem<TweenSystem>(); }
TweenSystem* TweenSystem::Find() {
    World* w = World::Current();
    return w ? w->FindSystem<TweenSystem>() : nullptr;
}

size_t TweenSystem::playingCount() const {
    size_t n = 0;
    for (size_t i = 0; i < recs_.size(); ++i) {
        const Rec& r = recs_[i];
        if (!(r.flags & (flag::Dead | flag::Nested | flag::Complete)) && (r.flags & flag::Playing)) ++n;
    }
    return n;
}

TweenSystem::Id TweenSystem::Create(Kind kind, Rec*& out) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = (uint32_t)slots_.size();
        slots_.push_back({});
    }
    Rec& r = recs_.grow();
    r = Rec{};
    r.kind = kind;
    r.slot = slot;
    r.flags = flag::Playing | flag::AutoKill;
    if (kind == Kind::Sequence) {
        r.ease = Ease::Linear;
        r.cold = cold_.Take();
    }
    slots_[slot] = {(uint32_t)recs_.size() - 1, NextGeneration()};
    ++alive_;
    out = &r;
    return {slot, slots_[slot].generation};
}

TweenSystem::Rec* TweenSystem::Resolve(Id id) {
    if (id.slot >= slots_.size() || slots_[id.slot].generation != id.generation || id.generation == 0) return nullptr;
    return &recs_[slots_[id.slot].dense];
}

Cold& TweenSystem::ColdOf(Rec& r) {
    if (r.cold == kNone) r.cold = cold_.Take();
    return cold_[r.cold];
}

bool TweenSystem::Gone(Rec& r) const {
    return r.target.rawIndex() != kNone && r.target.get() == nullptr;
}

void TweenSystem::Fire(Rec& r, Cb which) {
    if (silent_ > 0 || r.cold == kNone || (r.flags & flag::Dead) || lost_) return;
    TweenCallback& fn = cold_[r.cold].cb[(int)which];
    if (fn) fn();  // cold records are only recycled after the phase, so `fn` outlives the call
}

double TweenSystem::FullDuration(const Rec& r) const {
    if (r.loops < 0) return INFINITY;
    return (double)r.duration * r.loops;
}

double TweenSystem::FullPosition(const Rec& r) const { return (double)r.loopIdx * r.duration + r.pos; }

// ---- stepping ---------------------------------------------------------------------------------

void TweenSystem::TweenPhase(float dt) {
    const float udt = world_.unscaledDeltaTime();
    const size_t n = recs_.size();  // tweens made during this phase first move next frame
    constexpr uint16_t kFastMask = flag::Playing | flag::Started | flag::Dead | flag::Nested | flag::Backwards |
                                   flag::Complete | flag::HasUpdateCb | flag::IgnoreTimeScale;
    for (size_t i = 0; i < n; ++i) {
        Rec& r = recs_[i];
        if ((r.flags & kFastMask) == (flag::Playing | flag::Started) && r.kind != Kind::Sequence &&
            r.pos + dt + kTol < r.duration && dt > 0.0f && r.delayLeft <= 0.0f && (r.target.rawIndex() == kNone || r.target.get())) {
            // Running tween well inside a loop: the common case.
            r.pos += dt;
            float t = (float)(r.pos / r.duration);
            if (r.loopType == LoopType::Yoyo && (r.loopIdx & 1)) t = 1.0f - t;
            // The two eases nearly every running tween uses, without a call.
            const float e = r.ease == Ease::OutQuad ? t * (2.0f - t) : r.ease == Ease::Linear ? t : EaseEval(r.ease, t);
            if (r.kind == Kind::FloatField) *r.field = L(r.from[0], r.to[0], e);
            else if (r.kind == Kind::Float) setF[r.setter](L(r.from[0], r.to[0], e));
            else ApplyTweener(r, e);
            continue;
        }
        if (r.flags & (flag::Dead | flag::Nested)) continue;
        if (!(r.flags & flag::Playing)) continue;
        float d = (r.flags & flag::IgnoreTimeScale) ? udt : dt;
        if (d <= 0.0f) continue;  // frozen
        Step(r, d);
    }
    if (dead_ > 0) Compact();
}

void TweenSystem::Step(Rec& r, double dt) {
    bool savedLost = lost_;
    lost_ = false;
    if (Gone(r)) {
        KillRec(r, false);
    } else if (r.flags & flag::Backwards) {
        if (FullPosition(r) <= 0 && (r.flags & flag::Started)) {
            r.flags &= ~flag::Playing;
        } else {
            Backward(r, dt, true);
        }
    } else if (!(r.flags & flag::Complete)) {
        if (r.delayLeft > 0) {
            r.delayLeft -= (float)dt;
            if (r.delayLeft > kTol) {
                lost_ = savedLost;
                return;
            }
            dt = -(double)r.delayLeft < kTol ? 0.0 : -(double)r.delayLeft;
            r.delayLeft = 0;
        }
        Forward(r, dt, true);
    } else {
        r.flags &= ~flag::Playing;
    }
    if (lost_ && !(r.flags & flag::Dead)) KillRec(r, false);
    lost_ = savedLost;
}

void TweenSystem::Start(Rec& r, bool nested) {
    r.flags |= flag::Started;
    const bool local = r.flags & flag::Local;
    const bool relative = r.flags & flag::Relative;
    if (Gone(r)) {
        lost_ = true;
        return;
    }
    auto rel = [&](int n) {
        if (relative)
            for (int i = 0; i < n; ++i) r.to[i] += r.from[i];
    };
    float distance = -1;
    switch (r.kind) {
        case Kind::FloatField:
            if (!(r.flags & flag::FixedFrom)) r.from[0] = *r.field;
            rel(1);
            distance = std::fabs(r.to[0] - r.from[0]);
            break;
        case Kind::Float:
            if (!(r.flags & flag::FixedFrom)) r.from[0] = getF[r.getter]();
            rel(1);
            distance = std::fabs(r.to[0] - r.from[0]);
            break;
        case Kind::Vec2:
            if (!(r.flags & flag::FixedFrom)) {
                Vector2 v = getV2[r.getter]();
                r.from[0] = v.x;
                r.from[1] = v.y;
            }
            rel(2);
            distance = Vector2(r.to[0] - r.from[0], r.to[1] - r.from[1]).magnitude();
            break;
        case Kind::Vec3:
            if (!(r.flags & flag::FixedFrom)) Put(r.from, getV3[r.getter]());
            rel(3);
            distance = (V3(r.to) - V3(r.from)).magnitude();
            break;
        case Kind::Color:
            Put(r.from, getC[r.getter]());
            rel(4);
            break;
        case Kind::Quat: Put(r.from, getQ[r.getter]()); break;
        case Kind::Move:
        case Kind::Jump:
            Put(r.from, local ? r.tr->localPosition() : r.tr->position());
            if (relative) Put(r.to, V3(r.to) + V3(r.from));
            distance = (V3(r.to) - V3(r.from)).magnitude();
            break;
        case Kind::Scale:
            Put(r.from, r.tr->localScale());
            rel(3);
            break;
        case Kind::RotQuat: {
            Quaternion f = local ? r.tr->localRotation() : r.tr->rotation();
            Quaternion t = Q(r.to);
            if (Quaternion::Dot(f, t) < 0) t = Quaternion(-t.x, -t.y, -t.z, -t.w);
            Put(r.from, f);
            Put(r.to, t);
            break;
        }
        case Kind::RotEuler:
            Put(r.from, local ? r.tr->localEulerAngles() : r.tr->eulerAngles());
            rel(3);
            break;
        case Kind::RotAdd: Put(r.from, local ? r.tr->localRotation() : r.tr->rotation()); break;
        case Kind::Path: {
            Cold& c = cold_[r.cold];
            Vector3 start = local ? r.tr->localPosition() : r.tr->position();
            if (c.wps.empty() || Vector3::Distance(start, c.wps.front()) > 1e-4f) c.wps.insert(c.wps.begin(), start);
            BuildPath(r, c);
            distance = c.pathLength;
            break;
        }
        case Kind::Sequence: break;
    }
    if ((r.flags & flag::SpeedBased) && !nested && distance >= 0) {
        const float speed = r.duration;
        r.duration = speed > 0 ? distance / speed : 0.0f;
    }
    Fire(r, Cb::Play);
    Fire(r, Cb::Start);
}

void TweenSystem::Forward(Rec& r, double dt, bool root) {
    if (!(r.flags & flag::Started)) Start(r, !root);
    if ((r.flags & flag::Dead) || lost_) return;
    if (r.kind == Kind::Sequence && dt > 0 && cold_[r.cold].pendingRewind) {
        RewindMembers(r);
        if ((r.flags & flag::Dead) || lost_) return;
    }
    const double D = r.duration;
    int guard = 0;
    for (;;) {
        if (r.pos + dt + kTol >= D) {
            dt -= D - r.pos;
            if (dt < kTol) dt = 0;  // rounding of frame times, not time left over
            r.pos = D;
            Apply(r);
            if ((r.flags & flag::Dead) || lost_) return;
            const bool last = r.loops >= 0 && r.loopIdx + 1 >= r.loops;
            if (last) {
                r.flags |= flag::Complete;
                Fire(r, Cb::Update);
                Fire(r, Cb::StepComplete);
                Finish(r, root);
                return;
            }
            ++r.loopIdx;
            Fire(r, Cb::StepComplete);
            if ((r.flags & flag::Dead) || lost_) return;
            r.pos = 0;
            if (r.kind == Kind::Sequence && r.loopType == LoopType::Restart) {
                // Members go back to their starts when the next loop moves, so a frame that
                // lands on the loop's end shows the end.
                cold_[r.cold].pendingRewind = true;
                if (dt > 0) RewindMembers(r);
                if ((r.flags & flag::Dead) || lost_) return;
            }
            // A loop of no length (or below the time tolerance) ends once per update, never in a burst.
            if (dt <= 0 || D <= kTol || ++guard > 100000) break;
            continue;
        }
        r.pos += dt;
        Apply(r);
        break;
    }
    if (!(r.flags & flag::Dead) && !lost_) Fire(r, Cb::Update);
}

void TweenSystem::RewindMembers(Rec& r) {
    cold_[r.cold].pendingRewind = false;
    ++silent_;
    SeqGoto(r, 0);
    --silent_;
    cold_[r.cold].fresh = true;
}

void TweenSystem::Finish(Rec& r, bool root) {
    if ((r.flags & flag::Dead) || lost_) return;
    if (!root) {
        Fire(r, Cb::Complete);
        return;
    }
    r.flags &= ~flag::Playing;
    Fire(r, Cb::Complete);
    if ((r.flags & flag::Dead) || lost_) return;
    if ((r.flags & flag::AutoKill) && (r.flags & flag::Complete)) KillRec(r, true);
}

void TweenSystem::Backward(Rec& r, double dt, bool root) {
    if (!(r.flags & flag::Started)) return;
    const double D = r.duration;
    r.flags &= ~flag::Complete;
    if (r.kind == Kind::Sequence) cold_[r.cold].pendingRewind = false;
    for (;;) {
        if (r.pos - dt - kTol <= 0) {
            dt -= r.pos;
            if (dt < kTol) dt = 0;
            r.pos = 0;
            Apply(r);
            if ((r.flags & flag::Dead) || lost_) return;
            if (r.loopIdx == 0) {
                Fire(r, Cb::Update);
                if (root) {
                    r.flags &= ~flag::Playing;
                    Fire(r, Cb::Rewind);
                }
                return;
            }
            --r.loopIdx;
            r.pos = D;
            if (r.kind == Kind::Sequence && r.loopType == LoopType::Restart) {
                ++silent_;
                SeqGoto(r, D);
                --silent_;
            }
            if (D <= kTol) break;  // zero-length loops: one per update backwards too
            continue;
        }
        r.pos -= dt;
        Apply(r);
        break;
    }
    if (!(r.flags & flag::Dead) && !lost_) Fire(r, Cb::Update);
}

void TweenSystem::Apply(Rec& r) {
    if (Gone(r)) {
        lost_ = true;
        return;
    }
    const double D = r.duration;
    double p = r.pos;
    if (r.loopType == LoopType::Yoyo && (r.loopIdx & 1)) p = D - p;
    if (r.kind == Kind::Sequence) {
        double t = D > 0 ? D * EaseEval(r.ease, (float)(p / D)) : 0.0;
        if (D > 0 && p >= D) t = D;
        SeqGoto(r, t);
        return;
    }
    float t = D > 0 ? (float)(p / D) : 1.0f;
    if (D <= 0 && r.loopType == LoopType::Yoyo && (r.loopIdx & 1)) t = 0.0f;
    ApplyTweener(r, EaseEval(r.ease, t));
}

void TweenSystem::ApplyTweener(Rec& r, float e) {
    const bool local = r.flags & flag::Local;
    switch (r.kind) {
        case Kind::Float: setF[r.setter](L(r.from[0], r.to[0], e)); break;
        case Kind::FloatField: *r.field = L(r.from[0], r.to[0], e); break;
        case Kind::Vec2: setV2[r.setter](Vector2(L(r.from[0], r.to[0], e), L(r.from[1], r.to[1], e))); break;
        case Kind::Vec3: setV3[r.setter](LerpV(r.from, r.to, e)); break;
        case Kind::Color:
            setC[r.setter](Color(L(r.from[0], r.to[0], e), L(r.from[1], r.to[1], e), L(r.from[2], r.to[2], e), L(r.from[3], r.to[3], e)));
            break;
        case Kind::Quat: setQ[r.setter](e >= 1.0f ? Q(r.to) : Quaternion::SlerpUnclamped(Q(r.from), Q(r.to), e)); break;
        case Kind::Move: {
            Vector3 v = LerpV(r.from, r.to, e);
            if (r.axisMask != 7) {
                Vector3 cur = local ? r.tr->localPosition() : r.tr->position();
                for (int a = 0; a < 3; ++a)
                    if (!(r.axisMask & (1 << a))) v[a] = cur[a];
            }
            if (local) r.tr->set_localPosition(v);
            else r.tr->set_position(v);
            break;
        }
        case Kind::Scale: {
            Vector3 v = LerpV(r.from, r.to, e);
            if (r.axisMask != 7) {
                Vector3 cur = r.tr->localScale();
                for (int a = 0; a < 3; ++a)
                    if (!(r.axisMask & (1 << a))) v[a] = cur[a];
            }
            r.tr->set_localScale(v);
            break;
        }
        case Kind::RotQuat: {
            Quaternion q = e >= 1.0f ? Q(r.to) : (e <= 0.0f ? Q(r.from) : Quaternion::SlerpUnclamped(Q(r.from), Q(r.to), e));
            if (local) r.tr->set_localRotation(q);
            else r.tr->set_rotation(q);
            break;
        }
        case Kind::RotEuler: {
            Quaternion q = Quaternion::Euler(LerpV(r.from, r.to, e));
            if (local) r.tr->set_localRotation(q);
            else r.tr->set_rotation(q);
            break;
        }
        case Kind::RotAdd: {
            Quaternion add = Quaternion::Euler(V3(r.to) * e);
            Quaternion q = (r.flags & flag::WorldAxis) ? add * Q(r.from) : Q(r.from) * add;
            if (local) r.tr->set_localRotation(q);
            else r.tr->set_rotation(q);
            break;
        }
        case Kind::Jump: {
            Vector3 v = LerpV(r.from, r.to, e);
            if (e < 1.0f) {
                // Arcs follow plain time so every jump takes the same share of the duration.
                double D = r.duration;
                double p = r.pos;
                if (r.loopType == LoopType::Yoyo && (r.loopIdx & 1)) p = D - p;
                float lin = D > 0 ? (float)(p / D) : 1.0f;
                float u = lin * r.extra[1];
                float f = u - std::floor(u);
                if (lin < 1.0f) v.y += r.extra[0] * 4.0f * f * (1.0f - f);
            }
            if (local) r.tr->set_localPosition(v);
            else r.tr->set_position(v);
            break;
        }
        case Kind::Path: {
            Cold& c = cold_[r.cold];
            const float s = c.pathLength * e;
            Vector3 p = e >= 1.0f ? c.wps.back() : PathPoint(c, s);
            if (local) r.tr->set_localPosition(p);
            else r.tr->set_position(p);
            if (c.lookAt && c.pathMode != PathMode::Ignore && c.pathLength > 0) {
                float ahead = std::max(c.lookAhead * c.pathLength, std::max(c.pathLength * 1e-3f, 1e-4f));
                Vector3 dir = s + ahead <= c.pathLength ? PathPoint(c, s + ahead) - p
                                                        : c.wps.back() - PathPoint(c, std::max(0.0f, c.pathLength - ahead));
                if (c.pathMode == PathMode::TopDown2D) dir.y = 0;
                if (c.pathMode == PathMode::Sidescroller2D) dir.z = 0;
                if (dir.sqrMagnitude() > 1e-12f) {
                    Quaternion q = Quaternion::LookRotation(dir.normalized());
                    if (local) r.tr->set_localRotation(q);
                    else r.tr->set_rotation(q);
                }
            }
            break;
        }
        case Kind::Sequence: break;
    }
}

// ---- sequences --------------------------------------------------------------------------------

void TweenSystem::SeekChild(Rec& c, double local) {
    double target = local - c.delay;
    const double full = FullDuration(c);
    if (target > full) target = full;
    if (target < 0) {
        if (!(c.flags & flag::Started)) return;
        target = 0;
    }
    const double cur = FullPosition(c);
    if (!(c.flags & flag::Started) || target > cur) {
        if ((c.flags & flag::Complete) && target >= cur) return;
        Forward(c, target - cur, false);
    } else if (target < cur) {
        Backward(c, cur - target, false);
    }
}

void TweenSystem::SeqGoto(Rec& seq, double t) {
    Cold& c = cold_[seq.cold];
    const double old = c.cursor;
    const size_t n = c.children.size();
    if (t >= old) {
        for (size_t i = 0; i < n; ++i) {
            Child ch = cold_[seq.cold].children[i];
            if (ch.start > t + kTol && !(Resolve({ch.slot, ch.generation}) && (Resolve({ch.slot, ch.generation})->flags & flag::Started)))
                continue;
            if (Rec* k = Resolve({ch.slot, ch.generation})) SeekChild(*k, t - ch.start);
            if ((seq.flags & flag::Dead) || lost_) return;
        }
        const bool fresh = cold_[seq.cold].fresh;
        for (size_t i = 0; i < cold_[seq.cold].callbacks.size(); ++i) {
            double ct = cold_[seq.cold].callbacks[i].time;
            if ((ct > old || (fresh && ct >= old)) && ct <= t + kTol) {
                if (silent_ == 0 && !lost_) {
                    TweenCallback& fn = cold_[seq.cold].callbacks[i].fn;
                    if (fn) fn();
                }
                if ((seq.flags & flag::Dead) || lost_) return;
            }
        }
        cold_[seq.cold].fresh = false;
    } else {
        for (size_t i = n; i-- > 0;) {
            Child ch = cold_[seq.cold].children[i];
            if (Rec* k = Resolve({ch.slot, ch.generation})) SeekChild(*k, t - ch.start);
            if ((seq.flags & flag::Dead) || lost_) return;
        }
    }
    cold_[seq.cold].cursor = t;
}

void TweenSystem::AddToSequence(Rec& seq, Id childId, double at, int where) {
    Rec* child = Resolve(childId);
    if (!child || child == &seq) return;
    if (child->flags & flag::Nested) {
        Debug::LogWarning("Tween is already in a sequence; not added again");
        return;
    }
    if (child->loops < 0) child->loops = 1;  // endless members would make the sequence endless
    child->flags |= flag::Nested;
    child->flags &= ~flag::SpeedBased;
    const double len = child->delay + FullDuration(*child);
    Cold& c = cold_[seq.cold];
    if (where == 1) {
        for (auto& ch : c.children) ch.start += len;
        for (auto& cb : c.callbacks) cb.time += len;
        at = 0;
        seq.duration += (float)len;
    }
    c.children.push_back({childId.slot, childId.generation, at});
    c.lastStart = at;
    seq.duration = std::max(seq.duration, (float)(at + len));
}

// ---- operations -------------------------------------------------------------------------------

void TweenSystem::Play(Rec& r) {
    if (r.flags & flag::Playing) return;
    r.flags |= flag::Playing;
    if (r.flags & flag::Started) Fire(r, Cb::Play);
}

void TweenSystem::Pause(Rec& r) {
    if (!(r.flags & flag::Playing)) return;
    r.flags &= ~flag::Playing;
    Fire(r, Cb::Pause);
}

void TweenSystem::Rewind(Rec& r, bool fire) {
    bool savedLost = lost_;
    lost_ = false;
    if (r.flags & flag::Started) {
        ++silent_;
        Backward(r, FullPosition(r) + 1.0, false);
        --silent_;
        r.loopIdx = 0;
        r.pos = 0;
    }
    r.flags &= ~(flag::Playing | flag::Complete);
    r.delayLeft = r.delay;
    if (lost_) {
        KillRec(r, false);
    } else if (fire) {
        Fire(r, Cb::Rewind);
    }
    lost_ = savedLost;
}

void TweenSystem::CompleteRec(Rec& r) {
    if (r.loops < 0 || (r.flags & flag::Complete)) return;
    bool savedLost = lost_;
    lost_ = false;
    r.delayLeft = 0;
    r.flags &= ~flag::Backwards;
    ++silent_;
    Forward(r, FullDuration(r) - FullPosition(r) + 1.0, false);
    --silent_;
    if (lost_) {
        KillRec(r, false);
    } else if (!(r.flags & flag::Dead)) {
        r.flags |= flag::Complete;
        Finish(r, true);
    }
    lost_ = savedLost;
}

void TweenSystem::GotoRec(Rec& r, double t, bool andPlay) {
    if (t < 0) t = 0;
    if (r.loops >= 0 && t + kTol >= FullDuration(r)) {
        CompleteRec(r);
        return;
    }
    bool savedLost = lost_;
    lost_ = false;
    const double cur = FullPosition(r);
    ++silent_;
    r.delayLeft = 0;
    if (!(r.flags & flag::Started) || t > cur) {
        if (r.loops < 0 && r.duration > 0) {
            r.loopIdx = (int)std::floor(t / r.duration);
            Forward(r, 0, false);
            r.pos = std::fmod(t, (double)r.duration);
            Apply(r);
        } else {
            Forward(r, t - cur, false);
        }
    } else if (t < cur) {
        Backward(r, cur - t, false);
    }
    --silent_;
    if (lost_) {
        KillRec(r, false);
    } else if (!(r.flags & flag::Dead)) {
        if (andPlay) Play(r);
        else r.flags &= ~flag::Playing;
    }
    lost_ = savedLost;
}

void TweenSystem::KillRec(Rec& r, bool fireKill) {
    if (r.flags & flag::Dead) return;
    if (r.kind == Kind::Sequence && r.cold != kNone) {
        for (const Child& ch : cold_[r.cold].children)
            if (Rec* k = Resolve({ch.slot, ch.generation})) KillRec(*k, false);
    }
    const bool fire = fireKill && silent_ == 0;
    if (fire && r.cold != kNone && cold_[r.cold].cb[(int)Cb::Kill]) {
        // The handle already reads dead inside OnKill.
        r.flags |= flag::Dead;
        slots_[r.slot].generation = 0;
        freeSlots_.push_back(r.slot);
        --alive_;
        ++dead_;
        TweenCallback& fn = cold_[r.cold].cb[(int)Cb::Kill];
        fn();
        return;
    }
    r.flags |= flag::Dead;
    slots_[r.slot].generation = 0;
    freeSlots_.push_back(r.slot);
    --alive_;
    ++dead_;
}

void TweenSystem::ReleaseRec(Rec& r) {
    auto give = [](auto& pool, uint32_t& i) {
        if (i != kNone) {
            pool[i] = nullptr;
            pool.Give(i);
            i = kNone;
        }
    };
    switch (r.kind) {
        case Kind::Float: give(setF, r.setter); give(getF, r.getter); break;
        case Kind::Vec2: give(setV2, r.setter); give(getV2, r.getter); break;
        case Kind::Vec3: give(setV3, r.setter); give(getV3, r.getter); break;
        case Kind::Color: give(setC, r.setter); give(getC, r.getter); break;
        case Kind::Quat: give(setQ, r.setter); give(getQ, r.getter); break;
        default: break;
    }
    if (r.cold != kNone) {
        cold_[r.cold].Reset();
        cold_.Give(r.cold);
        r.cold = kNone;
    }
}

void TweenSystem::Compact() {
    // Stable, so tweens keep stepping in creation order (the later of two tweens on one value wins).
    size_t j = 0;
    const size_t n = recs_.size();
    for (size_t i = 0; i < n; ++i) {
        Rec& r = recs_[i];
        if (r.flags & flag::Dead) {
            ReleaseRec(r);
            continue;
        }
        if (i != j) {
            recs_[j] = r;
            slots_[r.slot].dense = (uint32_t)j;
        }
        ++j;
    }
    recs_.shrink(j);
    dead_ = 0;
}

// ---- paths ------------------------------------------------------------------------------------

void TweenSystem::BuildPath(Rec& r, Cold& c) {
    const size_t n = c.wps.size();
    c.lengths.clear();
    c.pathLength = 0;
    if (n < 2) return;
    if (c.pathType == PathType::Linear) {
        c.lengths.push_back(0);
        for (size_t i = 1; i < n; ++i) c.lengths.push_back(c.lengths.back() + Vector3::Distance(c.wps[i - 1], c.wps[i]));
    } else {
        const int res = std::max(1, c.resolution);
        c.lengths.reserve((n - 1) * res + 1);
        c.lengths.push_back(0);
        Vector3 prev = c.wps[0];
        for (size_t seg = 0; seg + 1 < n; ++seg)
            for (int k = 1; k <= res; ++k) {
                float u = (float)(seg * res + k) / res;
                Vector3 p = k == res ? c.wps[seg + 1] : Vector3();
                if (k != res) {
                    size_t i = (size_t)std::floor(u);
                    p = CatmullRomOnSegment(c.wps, i, u - (float)i);
                }
                c.lengths.push_back(c.lengths.back() + Vector3::Distance(prev, p));
                prev = p;
            }
    }
    c.pathLength = c.lengths.back();
    (void)r;
}

Vector3 TweenSystem::PathPoint(const Cold& c, float s) const {
    const size_t n = c.wps.size();
    if (n == 0) return {};
    if (n == 1 || c.lengths.size() < 2) return c.wps[0];
    if (s <= 0) return c.wps.front();
    if (s >= c.pathLength) return c.wps.back();
    size_t hi = (size_t)(std::upper_bound(c.lengths.begin(), c.lengths.end(), s) - c.lengths.begin());
    hi = std::min(hi, c.lengths.size() - 1);
    size_t lo = hi - 1;
    float span = c.lengths[hi] - c.lengths[lo];
    float f = span > 0 ? (s - c.lengths[lo]) / span : 0.0f;
    if (c.pathType == PathType::Linear) return Vector3::LerpUnclamped(c.wps[lo], c.wps[hi], f);
    const int res = std::max(1, c.resolution);
    float u = ((float)lo + f) / res;
    size_t i = std::min((size_t)std::floor(u), n - 2);
    return CatmullRomOnSegment(c.wps, i, u - (float)i);
}

}  // namespace engine
