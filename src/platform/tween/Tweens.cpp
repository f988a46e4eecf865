// Making tweens: the generic, transform and value builders and the Tweens facade.
#include <algorithm>
#include <cmath>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/render/Material.h"
#include "platform/tween/internal/TweenSystem.h"

namespace engine {

using namespace tween_detail;

// ---------------------------------------------------------------------------------------------
// Builders

namespace {

// A new tween of `kind` lasting `duration` (a negative one lasts 0).
TweenSystem::Id Make(Kind kind, float duration, TweenSystem::Rec*& r) {
    // Create hands the new record back through `r`, so every builder that calls Make must fill in
    // the rest of `r` before returning the handle.
    TweenSystem::Id id = TweenSystem::Get().Create(kind, r);
    // std::max returns its first argument when the comparison is false, so -2 gives 0 and so does
    // a NaN duration. Writing through duration() also marks the block's states as changed, which
    // makes the bulk-step eligibility of its lanes be worked out again.
    r->hot().duration() = std::max(0.0f, duration);
    return id;
}

// Shared by the kinds that read and write through game functions. Each function moves into the
// pool for its value type and the record keeps only the two pool indices. `end` may be null when
// `n` is 0, as for Float, whose end value lives in the hot lane instead.
template <class Get, class Set>
Tween Generic(Kind kind, Get& gp, typename std::decay_t<decltype(gp[0])> g, Set& sp,
              typename std::decay_t<decltype(sp[0])> s, const float* end, int n, float duration) {
    TweenSystem::Rec* r;
    TweenSystem::Id id = Make(kind, duration, r);
    r->getter = gp.Take();
    gp[r->getter] = std::move(g);
    r->setter = sp.Take();
    sp[r->setter] = std::move(s);
    // `to` holds four floats, so `n` must not exceed 4.
    for (int i = 0; i < n; ++i) r->to[i] = end[i];
    return Tween(id);
}

// Common path of all transform kinds. Bits 0, 1 and 2 of `mask` stand for x, y and z, so the
// default 7 selects all three. `end` may be null only when `n` is 0.
Tween OnTransform(Kind kind, Transform* t, const float* end, int n, float duration, bool local, uint8_t mask = 7) {
    TweenSystem& sys = TweenSystem::Get();
    TweenSystem::Rec* r;
    TweenSystem::Id id = Make(kind, duration, r);
    // The lane gets the raw pointer for stepping, and SetTarget registers the same object as the
    // target. The raw pointer counts only while the target still reads non-null, so the two must
    // always name the same object.
    r->hot().tr() = t;
    sys.SetTarget(*r, t);
    if (local) r->opts |= opt::Local;
    r->axisMask = mask;
    for (int i = 0; i < n; ++i) r->to[i] = end[i];
    // A null transform is handled only after the record is filled in, so the caller gets a handle
    // by id in this case too. The kill runs with fireKill false. Builders that add more data
    // afterwards resolve the id again and skip that step if it yields nothing.
    if (!t) {
        Debug::LogWarning("Tween on a missing transform ignored");
        sys.KillRec(*r, false);
    }
    return Tween(id);
}

// Animates one axis by masking out the others. With axis 1 and end 5, `v` is {0, 5, 0} and the
// mask is 1 << 1 = 2, so the zeros for x and z are placeholders and not end positions. `axis` must
// be 0, 1 or 2, since it indexes `v`.
Tween Axis(Kind kind, Transform* t, int axis, float end, float duration, bool local) {
    float v[3] = {0, 0, 0};
    v[axis] = end;
    return OnTransform(kind, t, v, 3, duration, local, (uint8_t)(1 << axis));
}

Tween Rotate(Transform* t, Vector3 e, float duration, RotateMode mode, bool local) {
    float v[4];
    switch (mode) {
        case RotateMode::Fast: {
            // A quaternion holds only an orientation, so whole turns in `e` are lost here. The
            // other modes pass the three angles on as numbers and keep them.
            Put(v, Quaternion::Euler(e));
            return OnTransform(Kind::RotQuat, t, v, 4, duration, local);
        }
        case RotateMode::FastBeyond360: Put(v, e); return OnTransform(Kind::RotEuler, t, v, 3, duration, local);
        case RotateMode::LocalAxisAdd:
        case RotateMode::WorldAxisAdd: {
            Put(v, e);
            Tween tw = OnTransform(Kind::RotAdd, t, v, 3, duration, local);
            // Both add modes share the RotAdd kind, and this option bit is what tells them apart.
            // It is set through a fresh lookup because OnTransform returns only a handle.
            if (mode == RotateMode::WorldAxisAdd)
                if (auto* r = TweenSystem::Get().Resolve(tw.id())) r->opts |= opt::WorldAxis;
            return tw;
        }
    }
    // Reached only when `mode` matches none of the cases; no tween has been created then.
    return Tween();
}

// Built as a three-value transform tween, with the jump settings added to the record's `extra`
// floats. The count is stored as a float and is at least 1, so 0 or -3 jumps become 1.
Tween Jump(Transform* t, Vector3 end, float power, int jumps, float duration, bool local) {
    float v[3];
    Put(v, end);
    Tween tw = OnTransform(Kind::Jump, t, v, 3, duration, local);
    if (auto* r = TweenSystem::Get().Resolve(tw.id())) {
        r->extra[0] = power;
        r->extra[1] = (float)std::max(1, jumps);
    }
    return tw;
}

// Passes no end values, because the waypoints define the motion; they go into the cold record with
// the path settings. `wps` is moved from only if the new tween still resolves. A resolution below
// 1 is raised to 1.
Tween Path(Transform* t, std::vector<Vector3>&& wps, float duration, PathType type, PathMode mode, int resolution, bool local) {
    Tween tw = OnTransform(Kind::Path, t, nullptr, 0, duration, local);
    TweenSystem& sys = TweenSystem::Get();
    if (auto* r = sys.Resolve(tw.id())) {
        Cold& c = sys.ColdOf(*r);
        c.wps = std::move(wps);
        c.pathType = type;
        c.pathMode = mode;
        c.resolution = std::max(1, resolution);
        }
    return tw;
}

}  // namespace

// Writes straight to the float, with no getter or setter in the pools. No target is registered
// here, so the caller must keep `field` valid for as long as the tween may write to it.
Tween Tweens::To(float* field, float end, float duration) {
    TweenSystem::Rec* r;
    TweenSystem::Id id = Make(Kind::FloatField, duration, r);
    r->hot().field() = field;
    // One-value kinds keep their end value in the hot lane, where the block passes read it, and
    // not in the record's `to` array.
    r->hot().to() = end;
    if (!field) {
        Debug::LogWarning("Tween of a missing float ignored");
        TweenSystem::Get().KillRec(*r, false);
    }
    return Tween(id);
}

Tween Tweens::To(std::function<float()> g, std::function<void(float)> s, float end, float duration) {
    TweenSystem& sys = TweenSystem::Get();
    Tween tw = Generic(Kind::Float, sys.getF, std::move(g), sys.setF, std::move(s), nullptr, 0, duration);
    if (auto* r = sys.Resolve(tw.id())) {
        // Generic was given no end values, so the end is put in the lane here, together with a
        // direct pointer to the setter that spares a pool lookup on each write.
        r->hot().to() = end;
        r->hot().set() = &sys.setF[r->setter];  // pool entries never move
    }
    return tw;
}
Tween Tweens::To(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end, float duration) {
    TweenSystem& sys = TweenSystem::Get();
    float v[3];
    Put(v, end);
    return Generic(Kind::Vec3, sys.getV3, std::move(g), sys.setV3, std::move(s), v, 3, duration);
}
Tween Tweens::To(std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 end, float duration) {
    TweenSystem& sys = TweenSystem::Get();
    // Filled by hand because Put has no overload for Vector2.
    float v[2] = {end.x, end.y};
    return Generic(Kind::Vec2, sys.getV2, std::move(g), sys.setV2, std::move(s), v, 2, duration);
}
Tween Tweens::To(std::function<Color()> g, std::function<void(Color)> s, Color end, float duration) {
    TweenSystem& sys = TweenSystem::Get();
    float v[4];
    Put(v, end);
    return Generic(Kind::Color, sys.getC, std::move(g), sys.setC, std::move(s), v, 4, duration);
}
Tween Tweens::To(std::function<Quaternion()> g, std::function<void(Quaternion)> s, Quaternion end, float duration) {
    TweenSystem& sys = TweenSystem::Get();
    float v[4];
    Put(v, end);
    return Generic(Kind::Quat, sys.getQ, std::move(g), sys.setQ, std::move(s), v, 4, duration);
}

Sequence Tweens::Sequence() {
    TweenSystem::Rec* r;
    // The qualified name is needed because inside this member plain `Sequence` means the function
    // itself.
    return engine::Sequence(TweenSystem::Get().Create(Kind::Sequence, r));
}

namespace {
// The null test matters because `alt` is null for anything but a game object. Without it, every
// tween with no target, or with a destroyed one, would match.
bool Matches(TweenSystem::Rec& r, Object* target, Object* alt) {
    Object* t = r.target.get();
    return t && (t == target || t == alt);
}
// Transform tweens register the Transform as their target, so a call made with the game object has
// to look for that as well. Other objects yield null.
Object* AltOf(Object* target) {
    auto* go = dynamic_cast<GameObject*>(target);
    return go ? go->transform() : nullptr;
}
// Works in two passes: it first collects the handles of matching tweens, then resolves each one
// again before acting. Acting can run callbacks that create or end other tweens, so no record
// reference is kept across calls. If three match and one no longer resolves when its turn comes,
// the result is 2. Without a system it returns 0 and does not create one.
template <class Pred, class Act>
int Each(Pred&& pred, Act&& act) {
    TweenSystem* s = TweenSystem::Find();
    if (!s) return 0;
    std::vector<tween_detail::Id> ids;
    s->ForEachRoot([&](TweenSystem::Rec& r) {
        if (pred(r)) ids.push_back({s->SlotOf(r), s->GenerationOf(r)});
        // The count ForEachRoot would return is not used here, so nothing is reported as matched.
        return false;
    });
    int n = 0;
    for (auto id : ids)
        if (auto* r = s->Resolve(id)) {
            act(*s, *r);
            ++n;
        }
    return n;
}
// Completing may already have killed it (auto-kill).
void KillOne(TweenSystem& s, TweenSystem::Rec& r, bool complete) {
    if (complete) s.CompleteRec(r);
    if (!(r.hot().flags() & flag::Dead)) s.KillRec(r, true);
}
// `act` on the tweens of `target` (or of its transform, for a game object).
template <class Act>
int OnTarget(Object* target, Act&& act) {
    if (!target) return 0;
    // Looked up once per call and not once per tween.
    Object* alt = AltOf(target);
    return Each([&](TweenSystem::Rec& r) { return Matches(r, target, alt); }, act);
}
}  // namespace

int Tweens::Kill(Object* target, bool complete) {
    return OnTarget(target, [&](TweenSystem& s, TweenSystem::Rec& r) { KillOne(s, r, complete); });
}

int Tweens::Kill(const std::string& id, bool complete) {
    TweenSystem* sys = TweenSystem::Find();
    if (!sys) return 0;
    // The kNone test comes first so that ColdOf is called only for tweens that already have a cold
    // record; one without it has no id to compare.
    return Each([&](TweenSystem::Rec& r) { return r.cold != tween_detail::kNone && sys->ColdOf(r).id == id; },
                [&](TweenSystem& s, TweenSystem::Rec& r) { KillOne(s, r, complete); });
}

int Tweens::KillAll(bool complete) {
    // Matches every live root tween. ForEachRoot skips nested ones, so members of a sequence are
    // not visited or counted separately.
    return Each([](TweenSystem::Rec&) { return true; },
                [&](TweenSystem& s, TweenSystem::Rec& r) { KillOne(s, r, complete); });
}

int Tweens::Complete(Object* target) {
    // The result counts tweens acted on, including any that were already complete but still alive.
    return OnTarget(target, [](TweenSystem& s, TweenSystem::Rec& r) { s.CompleteRec(r); });
}
int Tweens::Pause(Object* target) {
    return OnTarget(target, [](TweenSystem& s, TweenSystem::Rec& r) { s.Pause(r); });
}
int Tweens::Play(Object* target) {
    return OnTarget(target, [](TweenSystem& s, TweenSystem::Rec& r) { s.Play(r); });
}
bool Tweens::IsTweening(Object* target) {
    TweenSystem* s = TweenSystem::Find();
    if (!s || !target) return false;
    Object* alt = AltOf(target);
    // Visits roots only, so a target animated just by a member of a sequence does not count unless
    // the sequence itself has that target. A paused or completed tween does not count either.
    return s->ForEachRoot([&](TweenSystem::Rec& r) {
               return Matches(r, target, alt) && (r.hot().flags() & flag::Playing) && !(r.hot().flags() & flag::Complete);
           }) > 0;
}
int Tweens::TotalActiveTweens() {
    TweenSystem* s = TweenSystem::Find();
    return s ? (int)s->aliveCount() : 0;
}
int Tweens::TotalPlayingTweens() {
    TweenSystem* s = TweenSystem::Find();
    return s ? (int)s->playingCount() : 0;
}

Tween Tweens::Float(float from, float to, float duration, std::function<void(float)> onUpdate) {
    // The getter is a placeholder that fills the parameter; the real start value is set below,
    // with FixedFrom marking it as given.
    Tween tw = Tweens::To(std::function<float()>([] { return 0.0f; }), std::move(onUpdate), to, duration);
    if (auto* r = TweenSystem::Get().Resolve(tw.id())) {
        r->hot().from() = from;
        r->opts |= opt::FixedFrom;
    }
    return tw;
}
Tween Tweens::Vector(engine::Vector3 from, engine::Vector3 to, float duration, std::function<void(engine::Vector3)> onUpdate) {
    Tween tw = Tweens::To(std::function<engine::Vector3()>([] { return engine::Vector3(); }), std::move(onUpdate), to, duration);
    if (auto* r = TweenSystem::Get().Resolve(tw.id())) {
        // Kinds of more than one value keep their start in the record, unlike Float above, which
        // uses the lane.
        Put(r->from, from);
        r->opts |= opt::FixedFrom;
    }
    return tw;
}
// Uses an empty sequence as a timer: it has only a delay to wait out, and `fn` runs as its
// completion callback.
Tween Tweens::DelayedCall(float delay, TweenCallback fn) {
    engine::Sequence s = Tweens::Sequence();
    s.SetDelay(delay).OnComplete(std::move(fn));
    return s;
}

Tween TweenMove(Transform* t, Vector3 end, float d) { float v[3]; Put(v, end); return OnTransform(Kind::Move, t, v, 3, d, false); }
Tween TweenMoveX(Transform* t, float end, float d) { return Axis(Kind::Move, t, 0, end, d, false); }
Tween TweenMoveY(Transform* t, float end, float d) { return Axis(Kind::Move, t, 1, end, d, false); }
Tween TweenMoveZ(Transform* t, float end, float d) { return Axis(Kind::Move, t, 2, end, d, false); }
Tween TweenLocalMove(Transform* t, Vector3 end, float d) { float v[3]; Put(v, end); return OnTransform(Kind::Move, t, v, 3, d, true); }
Tween TweenLocalMoveX(Transform* t, float end, float d) { return Axis(Kind::Move, t, 0, end, d, true); }
Tween TweenLocalMoveY(Transform* t, float end, float d) { return Axis(Kind::Move, t, 1, end, d, true); }
Tween TweenLocalMoveZ(Transform* t, float end, float d) { return Axis(Kind::Move, t, 2, end, d, true); }
// The scale builders all pass `local` as true; there is no world-space variant.
Tween TweenScale(Transform* t, Vector3 end, float d) { float v[3]; Put(v, end); return OnTransform(Kind::Scale, t, v, 3, d, true); }
Tween TweenScale(Transform* t, float end, float d) { return TweenScale(t, Vector3(end, end, end), d); }
Tween TweenScaleX(Transform* t, float end, float d) { return Axis(Kind::Scale, t, 0, end, d, true); }
Tween TweenScaleY(Transform* t, float end, float d) { return Axis(Kind::Scale, t, 1, end, d, true); }
Tween TweenScaleZ(Transform* t, float end, float d) { return Axis(Kind::Scale, t, 2, end, d, true); }
Tween TweenRotate(Transform* t, Vector3 e, float d, RotateMode m) { return Rotate(t, e, d, m, false); }
Tween TweenLocalRotate(Transform* t, Vector3 e, float d, RotateMode m) { return Rotate(t, e, d, m, true); }
Tween TweenRotateQuaternion(Transform* t, Quaternion q, float d) { float v[4]; Put(v, q); return OnTransform(Kind::RotQuat, t, v, 4, d, false); }
Tween TweenLocalRotateQuaternion(Transform* t, Quaternion q, float d) { float v[4]; Put(v, q); return OnTransform(Kind::RotQuat, t, v, 4, d, true); }
Tween TweenJump(Transform* t, Vector3 end, float power, int jumps, float d) { return Jump(t, end, power, jumps, d, false); }
Tween TweenLocalJump(Transform* t, Vector3 end, float power, int jumps, float d) { return Jump(t, end, power, jumps, d, true); }
// `wps` is taken by value and then moved along, so a caller that passes a temporary or moves its
// vector in pays for no copy of the points.
Tween TweenAlongPath(Transform* t, std::vector<Vector3> wps, float d, PathType type, PathMode mode, int res) {
    return Path(t, std::move(wps), d, type, mode, res, false);
}
Tween TweenLocalAlongPath(Transform* t, std::vector<Vector3> wps, float d, PathType type, PathMode mode, int res) {
    return Path(t, std::move(wps), d, type, mode, res, true);
}
int KillTweens(Object* target, bool complete) { return Tweens::Kill(target, complete); }

int tween_detail::PropertyId(const std::string& name) { return Shader::PropertyToID(name); }

}  // namespace engine
