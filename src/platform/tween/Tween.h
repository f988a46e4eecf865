// The tweening library: timed moves, turns, fades, counters and sequences of them.
//
//   TweenMove(transform(), point, 1.0f).SetEase(Ease::Linear).OnComplete([this] { Arrived(); });
//   Sequence s = Tweens::Sequence();
//   s.Append(TweenMove(t, a, 1)).Join(TweenRotate(t, e, 2, RotateMode::Fast)).OnComplete(...);
//
// Tweens start playing at once and advance in the tween step of the frame loop. A tween whose
// target (or link, for callback-only tweens) is destroyed ends quietly: no callback runs, not even
// OnKill. Handles are generation-checked: they read inactive once the tween has ended.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/tween/Ease.h"

namespace engine {

class Transform;
class Sequence;

enum class LoopType : uint8_t { Restart, Yoyo };
// Fast: shortest way to the end rotation. FastBeyond360: the Euler angles themselves are
// interpolated, so a turn of 360 stays a full turn. LocalAxisAdd / WorldAxisAdd: the end value is
// an offset added about local or world axes.
enum class RotateMode : uint8_t { Fast, FastBeyond360, LocalAxisAdd, WorldAxisAdd };
enum class PathType : uint8_t { Linear, CatmullRom };
// Which way a path tween turns its target when SetLookAt is on.
enum class PathMode : uint8_t { Ignore, Full3D, TopDown2D, Sidescroller2D };

using TweenCallback = std::function<void()>;

namespace tween_detail {
struct Id {
    uint32_t slot = 0xffffffffu;
    uint32_t generation = 0;
};
// Operations behind the handles (Tween.cpp); every one is a no-op on a dead handle.
enum class Op : uint8_t { Play, Pause, TogglePause, PlayBackwards, PlayForward, Rewind, Restart, Complete, Kill, KillComplete, Flip };
enum class Cb : uint8_t { Complete, Kill, Rewind, StepComplete, Update, Start, Play, Pause };
bool Valid(Id id);
void Do(Id id, Op op);
void SetCallback(Id id, Cb which, TweenCallback fn);
void SetEase(Id id, Ease e);
void SetLoops(Id id, int loops, LoopType type);
void SetDelay(Id id, float d);
void SetAutoKill(Id id, bool on);
void SetTarget(Id id, Object* target);
void SetStringId(Id id, std::string s);
void SetSpeedBased(Id id, bool on);
void SetRelative(Id id, bool on);
void SetIgnoreTimeScale(Id id, bool on);
void SetLookAt(Id id, float lookAhead);
void Goto(Id id, float t, bool andPlay);
bool IsPlaying(Id id);
bool IsComplete(Id id);
bool IsBackwards(Id id);
float Duration(Id id, bool includeLoops);
float Elapsed(Id id, bool includeLoops);
int CompletedLoops(Id id);
int Loops(Id id);
Object* Target(Id id);
}  // namespace tween_detail

// Shared handle operations; each returns the handle so calls chain.
template <class Self>
class TweenApi {
public:
    explicit operator bool() const { return IsActive(); }
    bool IsActive() const { return tween_detail::Valid(id_); }
    bool IsPlaying() const { return tween_detail::IsPlaying(id_); }
    bool IsComplete() const { return tween_detail::IsComplete(id_); }
    bool IsBackwards() const { return tween_detail::IsBackwards(id_); }
    // Length of one loop, or of all loops (-1 for endless loops) with `includeLoops`.
    float Duration(bool includeLoops = true) const { return tween_detail::Duration(id_, includeLoops); }
    float Elapsed(bool includeLoops = true) const { return tween_detail::Elapsed(id_, includeLoops); }
    int CompletedLoops() const { return tween_detail::CompletedLoops(id_); }
    int Loops() const { return tween_detail::Loops(id_); }
    Object* target() const { return tween_detail::Target(id_); }

    Self& SetEase(Ease e) { tween_detail::SetEase(id_, e); return self(); }
    // -1 loops without end.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) { tween_detail::SetLoops(id_, loops, type); return self(); }
    Self& SetDelay(float seconds) { tween_detail::SetDelay(id_, seconds); return self(); }
    Self& SetAutoKill(bool on = true) { tween_detail::SetAutoKill(id_, on); return self(); }
    // The object whose destruction ends the tween quietly; also what Tweens::Kill(target) matches.
    Self& SetTarget(Object* target) { tween_detail::SetTarget(id_, target); return self(); }
    Self& SetId(std::string id) { tween_detail::SetStringId(id_, std::move(id)); return self(); }
    // The duration argument becomes a speed in units per second (root tweens only).
    Self& SetSpeedBased(bool on = true) { tween_detail::SetSpeedBased(id_, on); return self(); }
    // The end value is an offset from the start value.
    Self& SetRelative(bool on = true) { tween_detail::SetRelative(id_, on); return self(); }
    // Runs on unscaled time (timeScale 0 does not freeze it).
    Self& SetUnscaledTime(bool ignoreTimeScale = true) { tween_detail::SetIgnoreTimeScale(id_, ignoreTimeScale); return self(); }
    // Path tweens: turn the target along the path, looking `lookAhead` (0..1 of the path) ahead.
    Self& SetLookAt(float lookAhead) { tween_detail::SetLookAt(id_, lookAhead); return self(); }

    Self& OnComplete(TweenCallback fn) { tween_detail::SetCallback(id_, tween_detail::Cb::Complete, std::move(fn)); return self(); }
    Self& OnKill(TweenCallback fn) { tween_detail::SetCallback(id_, tween_detail::Cb::Kill, std::move(fn)); return self(); }
    Self& OnRewind(TweenCallback fn) { tween_detail::SetCallback(id_, tween_detail::Cb::Rewind, std::move(fn)); return self(); }
    Self& OnStepComplete(TweenCallback fn) { tween_detail::SetCallback(id_, tween_detail::Cb::StepComplete, std::move(fn)); return self(); }
    Self& OnUpdate(TweenCallback fn) { tween_detail::SetCallback(id_, tween_detail::Cb::Update, std::move(fn)); return self(); }
    Self& OnStart(TweenCallback fn) { tween_detail::SetCallback(id_, tween_detail::Cb::Start, std::move(fn)); return self(); }
    Self& OnPlay(TweenCallback fn) { tween_detail::SetCallback(id_, tween_detail::Cb::Play, std::move(fn)); return self(); }
    Self& OnPause(TweenCallback fn) { tween_detail::SetCallback(id_, tween_detail::Cb::Pause, std::move(fn)); return self(); }

    Self& Play() { tween_detail::Do(id_, tween_detail::Op::Play); return self(); }
    Self& Pause() { tween_detail::Do(id_, tween_detail::Op::Pause); return self(); }
    Self& TogglePause() { tween_detail::Do(id_, tween_detail::Op::TogglePause); return self(); }
    Self& PlayBackwards() { tween_detail::Do(id_, tween_detail::Op::PlayBackwards); return self(); }
    Self& PlayForward() { tween_detail::Do(id_, tween_detail::Op::PlayForward); return self(); }
    Self& Flip() { tween_detail::Do(id_, tween_detail::Op::Flip); return self(); }
    // Back to the start, paused; OnRewind runs.
    Self& Rewind() { tween_detail::Do(id_, tween_detail::Op::Rewind); return self(); }
    Self& Restart() { tween_detail::Do(id_, tween_detail::Op::Restart); return self(); }
    // Jumps to the end and runs OnComplete once; does nothing to endless loops.
    Self& Complete() { tween_detail::Do(id_, tween_detail::Op::Complete); return self(); }
    // Goes to `seconds` of the whole timeline (loops included); reaching the end completes it.
    Self& Goto(float seconds, bool andPlay = false) { tween_detail::Goto(id_, seconds, andPlay); return self(); }
    // Ends the tween; with `complete` it first jumps to its end (OnComplete runs). OnKill runs.
    void Kill(bool complete = false) {
        tween_detail::Do(id_, complete ? tween_detail::Op::KillComplete : tween_detail::Op::Kill);
    }

    tween_detail::Id id() const { return id_; }
    bool operator==(const TweenApi& o) const { return id_.slot == o.id_.slot && id_.generation == o.id_.generation; }

protected:
    TweenApi() = default;
    explicit TweenApi(tween_detail::Id id) : id_(id) {}
    tween_detail::Id id_;

private:
    Self& self() { return static_cast<Self&>(*this); }
};

class Tween : public TweenApi<Tween> {
public:
    Tween() = default;
    explicit Tween(tween_detail::Id id) : TweenApi(id) {}
};
using TweenHandle = Tween;

class Sequence : public TweenApi<Sequence> {
public:
    Sequence() = default;
    explicit Sequence(tween_detail::Id id) : TweenApi(id) {}
    operator Tween() const { return Tween(id_); }

    // Adds at the end of the sequence.
    Sequence& Append(const Tween& t);
    // Runs together with the last added member (same start time).
    Sequence& Join(const Tween& t);
    // Adds at `atTime` seconds from the sequence's start.
    Sequence& Insert(float atTime, const Tween& t);
    // Adds at the start, moving everything else later.
    Sequence& Prepend(const Tween& t);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(TweenCallback fn);
    Sequence& InsertCallback(float atTime, TweenCallback fn);
    Sequence& PrependCallback(TweenCallback fn);
    Sequence& Append(const Sequence& s) { return Append(Tween(s)); }
    Sequence& Join(const Sequence& s) { return Join(Tween(s)); }
    Sequence& Insert(float atTime, const Sequence& s) { return Insert(atTime, Tween(s)); }
    Sequence& Prepend(const Sequence& s) { return Prepend(Tween(s)); }
};

// ---- generic tweens --------------------------------------------------------------------------

struct Tweens {
    // A float field written directly (no setter call per step). Give the tween the field's owner
    // with SetTarget when the owner may be destroyed first.
    static Tween To(float* field, float end, float duration);
    static Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
    static Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end, float duration);
    static Tween To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 end, float duration);
    static Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color end, float duration);
    static Tween To(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter, Quaternion end, float duration);
    static engine::Sequence Sequence();
    // Kills the tweens whose target is `target`; returns how many.
    static int Kill(Object* target, bool complete = false);
    static int Kill(const std::string& id, bool complete = false);
    static int KillAll(bool complete = false);
    static int Complete(Object* target);
    static int Pause(Object* target);
    static int Play(Object* target);
    static bool IsTweening(Object* target);
    // Tweens alive (playing or not) in the current world.
    static int TotalActiveTweens();
    static int TotalPlayingTweens();

    // Value tweens with no target: `onUpdate` gets the value every step.
    static Tween Float(float from, float to, float duration, std::function<void(float)> onUpdate);
    static Tween Vector(engine::Vector3 from, engine::Vector3 to, float duration, std::function<void(engine::Vector3)> onUpdate);
    // Calls `fn` after `delay` seconds.
    static Tween DelayedCall(float delay, TweenCallback fn);
    static float EasedValue(float from, float to, float t, Ease e) { return from + (to - from) * EaseEval(e, t); }
};


// ---- transform tweens ------------------------------------------------------------------------

Tween TweenMove(Transform* t, Vector3 end, float duration);
Tween TweenMoveX(Transform* t, float end, float duration);
Tween TweenMoveY(Transform* t, float end, float duration);
Tween TweenMoveZ(Transform* t, float end, float duration);
Tween TweenLocalMove(Transform* t, Vector3 end, float duration);
Tween TweenLocalMoveX(Transform* t, float end, float duration);
Tween TweenLocalMoveY(Transform* t, float end, float duration);
Tween TweenLocalMoveZ(Transform* t, float end, float duration);
Tween TweenScale(Transform* t, Vector3 end, float duration);
Tween TweenScale(Transform* t, float end, float duration);
Tween TweenScaleX(Transform* t, float end, float duration);
Tween TweenScaleY(Transform* t, float end, float duration);
Tween TweenScaleZ(Transform* t, float end, float duration);
Tween TweenRotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween TweenLocalRotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween TweenRotateQuaternion(Transform* t, Quaternion end, float duration);
Tween TweenLocalRotateQuaternion(Transform* t, Quaternion end, float duration);
// Arcs `jumpPower` above a straight move to `end`, `numJumps` times, landing exactly on `end`.
Tween TweenJump(Transform* t, Vector3 end, float jumpPower, int numJumps, float duration);
Tween TweenLocalJump(Transform* t, Vector3 end, float jumpPower, int numJumps, float duration);
// Through the target's position at start and then `waypoints`, at constant speed along the path.
// `resolution` is the number of samples per segment used to measure it.
Tween TweenAlongPath(Transform* t, std::vector<Vector3> waypoints, float duration, PathType type = PathType::Linear,
             PathMode mode = PathMode::Full3D, int resolution = 10);
Tween TweenLocalAlongPath(Transform* t, std::vector<Vector3> waypoints, float duration, PathType type = PathType::Linear,
                  PathMode mode = PathMode::Full3D, int resolution = 10);
// Kills the tweens on this target; returns how many.
int KillTweens(Object* target, bool complete = false);

// ---- duck-typed targets (renderers' materials, UI widgets, lights...) ------------------------

namespace tween_detail {
template <class T>
Object* AsObject(T* t) {
    if constexpr (std::is_base_of_v<Object, T>) return t;
    else return nullptr;
}
template <class T> concept HasColor = requires(T* t, Color c) { { t->color() } -> std::convertible_to<Color>; t->set_color(c); };
// Materials keep their main colour in a public field.
template <class T> concept HasColorField = !HasColor<T> && requires(T* t) {
    { t->color } -> std::convertible_to<Color>;
    t->color = Color();
};
template <class T> concept HasAlpha = requires(T* t, float a) { { t->alpha() } -> std::convertible_to<float>; t->set_alpha(a); };
template <class T> concept HasIntensity = requires(T* t, float v) { { t->intensity() } -> std::convertible_to<float>; t->set_intensity(v); };
// Colours named by property id (materials).
template <class T> concept HasNamedColor = requires(T* t, int id, Color c) {
    { t->GetColor(id) } -> std::convertible_to<Color>; t->SetColor(id, c);
};
// The id of a property name, as materials number them.
int PropertyId(const std::string& name);
template <class T>
Tween Bind(Tween tw, T* target) {
    if (Object* o = AsObject(target)) tw.SetTarget(o);
    return tw;
}
}  // namespace tween_detail

template <class T>
    requires tween_detail::HasColor<T>
Tween TweenColor(T* target, Color end, float duration) {
    return tween_detail::Bind(Tweens::To([target] { return Color(target->color()); }, [target](Color c) { target->set_color(c); },
                                          end, duration), target);
}

template <class T>
    requires tween_detail::HasColorField<T>
Tween TweenColor(T* target, Color end, float duration) {
    return tween_detail::Bind(Tweens::To([target] { return Color(target->color); }, [target](Color c) { target->color = c; },
                                          end, duration), target);
}

// The colour property `propertyId` of a material. The getter and setter hold the target and the
// id only, so making one allocates nothing once the pools are warm.
template <class T>
    requires tween_detail::HasNamedColor<T>
Tween TweenColor(T* target, Color end, int propertyId, float duration) {
    return tween_detail::Bind(Tweens::To([target, propertyId] { return Color(target->GetColor(propertyId)); },
                                          [target, propertyId](Color c) { target->SetColor(propertyId, c); }, end, duration),
                              target);
}

template <class T>
    requires tween_detail::HasNamedColor<T>
Tween TweenColor(T* target, Color end, const std::string& property, float duration) {
    return TweenColor(target, end, tween_detail::PropertyId(property), duration);
}

// Alpha of anything with alpha()/set_alpha() (canvas groups), else the alpha of its colour.
template <class T>
    requires(tween_detail::HasAlpha<T> || tween_detail::HasColor<T> || tween_detail::HasColorField<T>)
Tween TweenFade(T* target, float end, float duration) {
    if constexpr (tween_detail::HasColorField<T>) {
        return tween_detail::Bind(Tweens::To([target] { return Color(target->color).a; }, [target](float a) { target->color.a = a; },
                                              end, duration), target);
    } else if constexpr (tween_detail::HasAlpha<T>) {
        return tween_detail::Bind(Tweens::To([target] { return float(target->alpha()); }, [target](float a) { target->set_alpha(a); },
                                              end, duration), target);
    } else {
        return tween_detail::Bind(Tweens::To([target] { return Color(target->color()).a; },
                                              [target](float a) {
                                                  Color c = target->color();
                                                  c.a = a;
                                                  target->set_color(c);
                                              },
                                              end, duration), target);
    }
}

template <class T>
    requires tween_detail::HasIntensity<T>
Tween TweenIntensity(T* target, float end, float duration) {
    return tween_detail::Bind(Tweens::To([target] { return float(target->intensity()); },
                                          [target](float v) { target->set_intensity(v); }, end, duration), target);
}

}  // namespace engine
