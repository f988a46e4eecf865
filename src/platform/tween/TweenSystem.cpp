// The tween system: records and their pools, and stepping. Sequences are in TweenSequences.cpp,
// handle operations in TweenOperations.cpp, path sampling in TweenPath.cpp.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/tween/TweenPath.h"
#include "platform/tween/internal/TweenSystem.h"

namespace engine {

using namespace tween_detail;

namespace {

uint32_t g_generation = 0;  // process-wide, so a handle from an older world never matches

// Generation 0 is reserved: KillRec writes it into a slot and Resolve refuses it. When the counter
// wraps around, it therefore steps over 0 to 1.
uint32_t NextGeneration() {
    if (++g_generation == 0) ++g_generation;
    return g_generation;
}

// Exact at the ends; between them back and elastic eases may leave [0, 1] and the value overshoots.
inline float L(float a, float b, float e) { return e == 1.0f ? b : (e == 0.0f ? a : a + (b - a) * e); }
inline Vector3 V3(const float* f) { return {f[0], f[1], f[2]}; }
inline Quaternion Q(const float* f) { return {f[0], f[1], f[2], f[3]}; }
inline Color C(const float* f) { return {f[0], f[1], f[2], f[3]}; }
inline Vector3 LerpV(const float* a, const float* b, float e) { return {L(a[0], b[0], e), L(a[1], b[1], e), L(a[2], b[2], e)}; }


}  // namespace

// ReleaseRec calls this before the record goes back to its pool, so the next owner finds no
// callbacks, members or path points of the previous one. `fresh` starts true so that sequence
// callbacks at time 0 count as not yet passed.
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

TweenSystem::TweenSystem(World& w) : world_(w), scratch_(std::make_unique<FloatScratch>()) {}
TweenSystem::~TweenSystem() = default;

TweenSystem& TweenSystem::Get() { return World::Current()->GetSystem<TweenSystem>(); }
TweenSystem* TweenSystem::Find() {
    World* w = World::Current();
    return w ? w->FindSystem<TweenSystem>() : nullptr;
}

// A sequence counts as one, since its members carry Nested and are skipped. A tween still waiting
// out its delay has Playing set and is counted.
size_t TweenSystem::playingCount() const {
    size_t n = 0;
    for (size_t i = 0; i < recs_.size(); ++i) {
        const uint16_t f = recs_[i].hot().flags();
        if (!(f & (flag::Dead | flag::Nested | flag::Complete)) && (f & flag::Playing)) ++n;
    }
    return n;
}

// An id names a slot, and the slot holds the record's current index in recs_. Records can
// therefore move in Compact while ids held by game code stay good. The count in touches_ tells
// StepBlock that a callback has made or looked up a tween.
TweenSystem::Id TweenSystem::Create(Kind kind, Rec*& out) {
    ++touches_;
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = (uint32_t)slots_.size();
        slots_.push_back({});
    }
    const size_t index = recs_.size();
    // Blocks are kept when recs_ shrinks, so a new one is needed only when the index equals the
    // lanes that exist: with two blocks, that is index 2 * kLanes.
    if (index == blocks_.size() * kLanes) blocks_.push_back(std::make_unique<HotBlock>());
    Rec& r = recs_.grow();
    r = Rec{};
    r.block = blocks_[index / kLanes].get();
    r.lane = (uint32_t)(index % kLanes);
    r.slot = slot;
    r.opts = opt::AutoKill;
    // Rec{} resets the record only. The hot values live in the block, where the lane may still
    // hold those of a tween that Compact removed, so they are cleared one by one.
    const Hot h = r.hot();
    h.pos() = 0;
    h.duration() = 0;
    h.from() = 0;
    h.to() = 0;
    h.field() = nullptr;
    r.block->state[r.lane] = {flag::Playing, kind, kind == Kind::Sequence ? Ease::Linear : kDefaultEase};
    r.block->statesChanged = true;
    if (kind == Kind::Sequence) r.cold = cold_.Take();
    slots_[slot] = {(uint32_t)recs_.size() - 1, NextGeneration()};
    ++alive_;
    out = &r;
    return {slot, slots_[slot].generation};
}

// Returns null for ids of killed tweens, whose slot has generation 0 or has been given a newer
// one. Each lookup counts as a touch, even if the caller only reads, because StepBlock can't tell
// what is done with the record.
TweenSystem::Rec* TweenSystem::Resolve(Id id) {
    ++touches_;
    if (id.slot >= slots_.size() || slots_[id.slot].generation != id.generation || id.generation == 0) return nullptr;
    return &recs_[slots_[id.slot].dense];
}

Cold& TweenSystem::ColdOf(Rec& r) {
    if (r.cold == kNone) r.cold = cold_.Take();
    return cold_[r.cold];
}

// True only if a target was once set and no longer resolves. A tween that never had a target keeps
// rawIndex at kNone and is never gone.
bool TweenSystem::Gone(Rec& r) const {
    return r.target.rawIndex() != kNone && r.target.get() == nullptr;
}

// HasTarget mirrors the target handle in the hot flags, so the step loops look into the record
// only for lanes that have a target to watch.
void TweenSystem::SetTarget(Rec& r, Object* target) {
    r.target = target;
    if (r.target.rawIndex() != kNone) r.hot().flags() |= flag::HasTarget;
    else r.hot().flags() &= ~flag::HasTarget;
}

// Sets the time and the Delayed flag together. The flag is part of kStepMask, so a waiting tween
// leaves the fast path and has its delay counted down in Step.
void TweenSystem::SetDelayLeft(Rec& r, float seconds) {
    r.delayLeft = seconds;
    if (seconds > 0) r.hot().flags() |= flag::Delayed;
    else r.hot().flags() &= ~flag::Delayed;
}

// Stays quiet during jumps (silent_ above 0), for dead records and once the target is lost.
// KillRec can't use it for the kill callback, because the record is already marked Dead by then.
void TweenSystem::Fire(Rec& r, Cb which) {
    if (silent_ > 0 || r.cold == kNone || (r.hot().flags() & flag::Dead) || lost_) return;
    TweenCallback& fn = cold_[r.cold].cb[(int)which];
    if (fn) fn();  // cold records are only recycled after the phase, so `fn` outlives the call
}

// Covers all loops but not the delay: duration 2 with 3 loops gives 6. Endless tweens give
// infinity, which compares as later than every finite time.
double TweenSystem::FullDuration(const Rec& r) const {
    if (r.loops < 0) return INFINITY;
    return (double)r.hot().duration() * r.loops;
}

// Time played over all loops: loop index 2, duration 1.5 and position 0.5 give 3.5. On the last
// loop's end the index is not raised, so this equals FullDuration there.
double TweenSystem::FullPosition(const Rec& r) const { return (double)r.loopIdx * r.hot().duration() + r.hot().pos(); }

// ---- stepping ---------------------------------------------------------------------------------

// A tween that plays forward well inside a loop, with no delay left, no yo-yo, no update callback
// and in no sequence, only moves on and writes its value; everything else takes Step.
constexpr uint16_t kStepMask = flag::Playing | flag::Started | flag::Dead | flag::Nested | flag::Backwards | flag::Complete |
                               flag::HasUpdateCb | flag::Yoyo | flag::Delayed;
// Flags masked with kStepMask must equal this exactly: both bits set and every other bit of the
// mask clear.
constexpr uint16_t kRunning = flag::Playing | flag::Started;

void TweenSystem::TweenPhase(float dt) {
    const float udt = world_.unscaledDeltaTime();
    const size_t n = recs_.size();  // tweens made during this phase first move next frame
    for (size_t base = 0; base < n; base += kLanes) {
        HotBlock& b = *blocks_[base / kLanes];  // blocks never move, even when a callback makes tweens
        const size_t count = std::min(kLanes, n - base);
        StepBlock(b, base, count, dt, udt);
    }
    // Dead records stay in place until all blocks are stepped. A callback that kills a tween thus
    // shifts no lane and no record index while the loop above still relies on them.
    if (dead_ > 0) Compact();
}

void TweenSystem::StepLanes(HotBlock& b, size_t base, size_t begin, size_t end, float dt, float udt) {
    for (size_t k = begin; k < end; ++k) {
        const Hot h{&b, (uint32_t)k};
        const uint16_t flags = h.flags();
        const float d = (flags & flag::IgnoreTimeScale) ? udt : dt;
        // The comparison is strict, so a step that reaches the end within kTol goes to Step, which
        // handles loops and completion. With duration 1, position 0.5 and d = 0.016 the tween
        // stays here and is eased at 0.516. A target that is gone also leads to Step, which kills
        // the record.
        if ((flags & kStepMask) == kRunning && h.kind() != Kind::Sequence && d > 0.0f && h.pos() + d + kTol < h.duration() &&
            !((flags & flag::HasTarget) && !recs_[base + k].target.get())) {
            h.pos() += d;
            const float e = EaseEval(h.ease(), (float)(h.pos() / h.duration()));
            if (h.kind() == Kind::FloatField) *h.field() = L(h.from(), h.to(), e);
            else if (h.kind() == Kind::Float) (*h.set())(L(h.from(), h.to(), e));
            else ApplyTweener(recs_[base + k], e);
            continue;
        }
        if (flags & (flag::Dead | flag::Nested)) continue;
        if (!(flags & flag::Playing)) continue;
        if (d <= 0.0f) continue;  // frozen
        Step(recs_[base + k], d);
    }
}

namespace {

// Packs flags, kind and ease into one integer, so FindFitLanes can test all three with one mask
// and one compare. memcpy is the way to read the bytes without breaking the aliasing rules.
uint32_t Bits(State s) {
    uint32_t u;
    std::memcpy(&u, &s, sizeof u);
    return u;
}

// Bounds that keep a bulk-stepped tween's progress p / duration above 0 in float: its new time p
// is at least dt, so p / duration >= kBulkMinDt / kBulkMaxDuration, a normal float.
constexpr float kBulkMaxDuration = 1e30f;
// The smallest progress is then 1e-6 / 1e30 = 1e-36, above the smallest normal float of about
// 1.2e-38.
constexpr float kBulkMinDt = 1e-6f;

// The lane-by-lane fast path of StepLanes for float-field tweens with ease E, over lanes
// [begin, count) of a block as one straight pass the compiler vectorizes: new times (into the
// block's other time array), values into the scratch, and per lane whether the lane must go one by
// one after all: its loop ends, or its progress sits on 1 (where EaseEval stops) or its eased value
// on exactly 0 or 1 (where L gives the end points themselves; values beyond them, from back and
// elastic eases, are lerped alike both ways). Lanes that pass write exactly what StepLanes would write. Lanes that
// cannot take the bulk step at all (other kinds, paused...) are computed too and ignored.
template <Ease E>
uint32_t StepFloatRun(HotBlock& b, size_t begin, size_t count, double dt, FloatScratch& scratch) {
    // Times are read from the current array and written to the other one. Until StepBlock accepts
    // a lane its old time stays in place, so the lane can still be stepped singly or computed
    // again.
    const double* __restrict pos = b.pos[b.cur];
    double* __restrict next = b.pos[b.cur ^ 1];
    const float* __restrict duration = b.duration;
    const float* __restrict from = b.from;
    const float* __restrict to = b.to;
    float* __restrict value = scratch.value;
    uint32_t* __restrict edge = scratch.edge;
    uint32_t any = 0;
    for (size_t k = begin; k < count; ++k) {
        const double p = pos[k] + dt;
        next[k] = p;
        const float t = (float)(p / duration[k]);
        const float e = EaseCurve<E>(t);
        const uint32_t off = (uint32_t)!(p + kTol < duration[k]) |  // as StepLanes asks, NaN included
                             (uint32_t)(t >= 1.0f) | (uint32_t)(e == 0.0f) | (uint32_t)(e == 1.0f);
        edge[k] = off;
        // Lanes unfit for the bulk step add to this too, so a nonzero result doesn't prove that a
        // fit lane hit an edge; only zero is conclusive for the whole run.
        any |= off;
        value[k] = from[k] + (to[k] - from[k]) * e;
    }
    return any;
}

using FloatRun = uint32_t (*)(HotBlock&, size_t, size_t, double, FloatScratch&);
template <size_t... E>
constexpr std::array<FloatRun, kEaseCount> MakeFloatRuns(std::index_sequence<E...>) {
    return {&StepFloatRun<Ease(E)>...};
}
// One function per ease, found at the ease's enum value. The ease is chosen once per pass, which
// keeps branches on it out of the inner loop.
constexpr std::array<FloatRun, kEaseCount> kFloatRuns = MakeFloatRuns(std::make_index_sequence<kEaseCount>());

// Below this many lanes fit for it, a block goes one by one.
constexpr uint32_t kBulkMinLanes = 64;
// Restarts of the bulk pass per block and frame (after game code touched a tween); then one by one.
constexpr int kBulkRestarts = 4;

// Marks the lanes fit for the bulk step: running float-field tweens on scaled time, with no target
// to watch, the ease of the first float-field lane and a duration below kBulkMaxDuration.
void FindFitLanes(HotBlock& b, size_t count) {
    // One pass handles a single ease, so float-field lanes with another one are unfit and go one
    // by one. A block without float fields keeps the default ease and ends up with no fit lane.
    b.bulkEase = kDefaultEase;
    for (size_t k = 0; k < count; ++k)
        if (b.state[k].kind == Kind::FloatField) {
            b.bulkEase = b.state[k].ease;
            break;
        }
    const uint32_t want = Bits({kRunning, Kind::FloatField, b.bulkEase});
    const uint32_t mask = Bits({kStepMask | flag::IgnoreTimeScale | flag::HasTarget, Kind(0xff), Ease(0xff)});
    uint32_t fit = 0;
    for (size_t k = 0; k < count; ++k) {
        // The XOR is zero only if the masked flags, kind and ease all match. The negated
        // comparison also turns down a NaN duration.
        const uint32_t unfit = ((Bits(b.state[k]) & mask) ^ want) | (uint32_t)!(b.duration[k] < kBulkMaxDuration);
        b.unfit[k] = unfit;
        fit += unfit == 0;
    }
    b.fitLanes = fit;
    // The marks are reused frame after frame until statesChanged is set again, as Create and
    // Compact do.
    b.statesChanged = false;
}

}  // namespace

// Tries the bulk pass first and leaves the rest to StepLanes. `begin` is the first lane not yet
// stepped in this frame; no lane before it may be visited again, or it would move twice.
void TweenSystem::StepBlock(HotBlock& b, size_t base, size_t count, float dt, float udt) {
    size_t begin = 0;
    for (int restarts = 0; begin < count; ++restarts) {
        // Written as a negation so a NaN dt also ends the bulk attempt. With scaled time frozen
        // the lanes still go through StepLanes, because tweens that ignore the time scale keep
        // moving.
        if (!(dt >= kBulkMinDt) || restarts > kBulkRestarts) break;
        if (b.statesChanged) FindFitLanes(b, count);
        if (b.fitLanes < kBulkMinLanes) break;
        FloatScratch& s = *scratch_;
        const uint32_t edge = kFloatRuns[(size_t)b.bulkEase](b, begin, count, dt, s);
        // Flipping `cur` takes over the new times of all lanes at once. That holds only if the
        // pass began at lane 0, no lane hit an edge and each lane is fit; a single paused lane
        // would otherwise be moved on by dt.
        if (begin == 0 && !edge && b.fitLanes == count) {
            // The whole block: the new times become the current ones.
            b.cur ^= 1;
            for (size_t k = 0; k < count; ++k) *b.out[k].field = s.value[k];
            return;
        }
        // In order: fit lanes take their new time and value, the others step one by one. Game code
        // they call (a callback, a setter) may change any later tween; when it touched one, the
        // bulk pass starts over after that lane.
        const double* next = b.pos[b.cur ^ 1];
        size_t k = begin;
        for (; k < count; ++k) {
            if (!(b.unfit[k] | s.edge[k])) {
                b.pos[b.cur][k] = next[k];
                *b.out[k].field = s.value[k];
                continue;
            }
            // If the count changes during the step, game code may have altered later lanes whose
            // results are already in the scratch. After lane 5, for example, the next pass
            // computes anew from lane 6, whose old time is still in the current array.
            const uint64_t touches = touches_;
            StepLanes(b, base, k, k + 1, dt, udt);
            if (touches_ != touches) break;
        }
        if (k >= count) return;
        begin = k + 1;
    }
    // Takes what the bulk pass left: the whole block if it was never tried, or the lanes from
    // `begin` on after too many restarts.
    StepLanes(b, base, begin, count, dt, udt);
}

// Moves one root tween by dt through delay, direction and completion. lost_ is shared by the whole
// system, and a callback may run another operation in the middle of this one, so the outer value
// is saved here and restored on each way out.
void TweenSystem::Step(Rec& r, double dt) {
    const Hot h = r.hot();
    bool savedLost = lost_;
    lost_ = false;
    if (Gone(r)) {
        KillRec(r, false);
    } else if (h.flags() & flag::Backwards) {
        // Already back at the very start, so the tween only stops; Backward fired Rewind when it
        // arrived there.
        if (FullPosition(r) <= 0 && (h.flags() & flag::Started)) {
            h.flags() &= ~flag::Playing;
        } else {
            Backward(r, dt, true);
        }
    } else if (!(h.flags() & flag::Complete)) {
        if (h.flags() & flag::Delayed) {
            r.delayLeft -= (float)dt;
            if (r.delayLeft > kTol) {
                lost_ = savedLost;
                return;
            }
            // Time beyond the delay goes into the tween: with 0.010 left and a step of 0.016 it
            // moves on by 0.006. Leftovers below kTol count as rounding and become 0, yet Forward
            // still runs and starts the tween.
            dt = -(double)r.delayLeft < kTol ? 0.0 : -(double)r.delayLeft;
            SetDelayLeft(r, 0);
        }
        Forward(r, dt, true);
    } else {
        h.flags() &= ~flag::Playing;
    }
    // The target vanished during the step, seen by Start or Apply. The record is killed without
    // its kill callback.
    if (lost_ && !(h.flags() & flag::Dead)) KillRec(r, false);
    lost_ = savedLost;
}

void TweenSystem::Start(Rec& r, bool nested) {
    const Hot h = r.hot();
    h.flags() |= flag::Started;
    const bool local = r.opts & opt::Local;
    const bool relative = r.opts & opt::Relative;
    const bool fixedFrom = r.opts & opt::FixedFrom;
    if (Gone(r)) {
        lost_ = true;
        return;
    }
    auto rel = [&](int n) {
        if (relative)
            for (int i = 0; i < n; ++i) r.to[i] += r.from[i];
    };
    float distance = -1;
    switch (h.kind()) {
        case Kind::FloatField:
        case Kind::Float:
            if (!fixedFrom) h.from() = h.kind() == Kind::FloatField ? *h.field() : getF[r.getter]();
            if (relative) h.to() += h.from();
            distance = std::fabs(h.to() - h.from());
            break;
        case Kind::Vec2:
            if (!fixedFrom) {
                Vector2 v = getV2[r.getter]();
                r.from[0] = v.x;
                r.from[1] = v.y;
            }
            rel(2);
            distance = Vector2(r.to[0] - r.from[0], r.to[1] - r.from[1]).magnitude();
            break;
        case Kind::Vec3:
            if (!fixedFrom) Put(r.from, getV3[r.getter]());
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
            Put(r.from, local ? h.tr()->localPosition() : h.tr()->position());
            if (relative) Put(r.to, V3(r.to) + V3(r.from));
            distance = (V3(r.to) - V3(r.from)).magnitude();
            break;
        case Kind::Scale:
            Put(r.from, h.tr()->localScale());
            rel(3);
            break;
        case Kind::RotQuat: {
            Quaternion f = local ? h.tr()->localRotation() : h.tr()->rotation();
            Quaternion t = Q(r.to);
            if (Quaternion::Dot(f, t) < 0) t = Quaternion(-t.x, -t.y, -t.z, -t.w);
            Put(r.from, f);
            Put(r.to, t);
            break;
        }
        case Kind::RotEuler:
            Put(r.from, local ? h.tr()->localEulerAngles() : h.tr()->eulerAngles());
            rel(3);
            break;
        case Kind::RotAdd: Put(r.from, local ? h.tr()->localRotation() : h.tr()->rotation()); break;
        case Kind::Path: {
            Cold& c = cold_[r.cold];
            Vector3 start = local ? h.tr()->localPosition() : h.tr()->position();
            if (c.wps.empty() || Vector3::Distance(start, c.wps.front()) > 1e-4f) c.wps.insert(c.wps.begin(), start);
            SamplePathLengths(c.wps, c.pathType, c.resolution, c.lengths);
            c.pathLength = c.lengths.empty() ? 0.0f : c.lengths.back();
            distance = c.pathLength;
            break;
        }
        case Kind::Sequence: break;
    }
    if ((r.opts & opt::SpeedBased) && !nested && distance >= 0) {
        const float speed = h.duration();
        h.duration() = speed > 0 ? distance / speed : 0.0f;
    }
    Fire(r, Cb::Play);
    Fire(r, Cb::Start);
}

// Moves the tween by dt, across as many loops as that covers. `root` is false for sequence members
// and for jumps, so Finish then neither stops nor kills the record. Any callback or setter may
// kill the tween or lose its target, hence the checks after each call.
void TweenSystem::Forward(Rec& r, double dt, bool root) {
    const Hot h = r.hot();
    if (!(h.flags() & flag::Started)) Start(r, !root);
    if ((h.flags() & flag::Dead) || lost_) return;
    if (h.kind() == Kind::Sequence && dt > 0 && cold_[r.cold].pendingRewind) {
        RewindMembers(r);
        if ((h.flags() & flag::Dead) || lost_) return;
    }
    const double D = h.duration();
    int guard = 0;
    for (;;) {
        if (h.pos() + dt + kTol >= D) {
            // Time past the loop's end carries over. With D = 1, position 0.9 and dt = 0.25, 0.1
            // finishes this loop, and the remaining 0.15 becomes the position in the next one.
            dt -= D - h.pos();
            if (dt < kTol) dt = 0;  // rounding of frame times, not time left over
            h.pos() = D;
            Apply(r);
            if ((h.flags() & flag::Dead) || lost_) return;
            // The index counts from 0, so with 3 loops index 2 is the last. It stays there with
            // the position at D, which keeps the full position at the end.
            const bool last = r.loops >= 0 && r.loopIdx + 1 >= r.loops;
            if (last) {
                h.flags() |= flag::Complete;
                Fire(r, Cb::Update);
                Fire(r, Cb::StepComplete);
                Finish(r, root);
                return;
            }
            ++r.loopIdx;
            Fire(r, Cb::StepComplete);
            if ((h.flags() & flag::Dead) || lost_) return;
            h.pos() = 0;
            if (h.kind() == Kind::Sequence && !(h.flags() & flag::Yoyo)) {
                // Members go back to their starts when the next loop moves, so a frame that
                // lands on the loop's end shows the end.
                cold_[r.cold].pendingRewind = true;
                if (dt > 0) RewindMembers(r);
                if ((h.flags() & flag::Dead) || lost_) return;
            }
            // A loop of no length (or below the time tolerance) ends once per update, never in a burst.
            if (dt <= 0 || D <= kTol || ++guard > 100000) break;
            continue;
        }
        h.pos() += dt;
        Apply(r);
        break;
    }
    if (!(h.flags() & flag::Dead) && !lost_) Fire(r, Cb::Update);
}

// Takes the members back to 0 without firing their callbacks. `fresh` is set last because SeqGoto
// clears it when the cursor is already at 0, and callbacks at time 0 have to fire again in the new
// loop.
void TweenSystem::RewindMembers(Rec& r) {
    cold_[r.cold].pendingRewind = false;
    ++silent_;
    SeqGoto(r, 0);
    --silent_;
    cold_[r.cold].fresh = true;
}

void TweenSystem::Finish(Rec& r, bool root) {
    const Hot h = r.hot();
    if ((h.flags() & flag::Dead) || lost_) return;
    // A member reports completion but is not killed, since the sequence may still loop or play
    // backwards over it.
    if (!root) {
        Fire(r, Cb::Complete);
        return;
    }
    h.flags() &= ~flag::Playing;
    Fire(r, Cb::Complete);
    if ((h.flags() & flag::Dead) || lost_) return;
    // Complete is asked again because the callback may have rewound the tween, which clears the
    // flag; such a tween must live on.
    if ((r.opts & opt::AutoKill) && (h.flags() & flag::Complete)) KillRec(r, true);
}

// Mirror image of Forward. With D = 1, loop index 1, position 0.1 and dt = 0.25, 0.1 leads to the
// start of loop 1, and the remaining 0.15 puts loop 0 at 0.85.
void TweenSystem::Backward(Rec& r, double dt, bool root) {
    const Hot h = r.hot();
    if (!(h.flags() & flag::Started)) return;
    const double D = h.duration();
    h.flags() &= ~flag::Complete;
    // A rewind still pending would reset members that stand at their ends, just where playing
    // backwards has to pick them up.
    if (h.kind() == Kind::Sequence) cold_[r.cold].pendingRewind = false;
    for (;;) {
        if (h.pos() - dt - kTol <= 0) {
            dt -= h.pos();
            if (dt < kTol) dt = 0;
            h.pos() = 0;
            Apply(r);
            if ((h.flags() & flag::Dead) || lost_) return;
            if (r.loopIdx == 0) {
                Fire(r, Cb::Update);
                if (root) {
                    h.flags() &= ~flag::Playing;
                    Fire(r, Cb::Rewind);
                }
                return;
            }
            --r.loopIdx;
            h.pos() = D;
            if (h.kind() == Kind::Sequence && !(h.flags() & flag::Yoyo)) {
                ++silent_;
                // Each loop of a sequence without yoyo begins with its members at their starts. To
                // enter the previous loop from behind, they are first put silently at their ends.
                SeqGoto(r, D);
                --silent_;
            }
            if (D <= kTol) break;  // zero-length loops: one per update backwards too
            continue;
        }
        h.pos() -= dt;
        Apply(r);
        break;
    }
    if (!(h.flags() & flag::Dead) && !lost_) Fire(r, Cb::Update);
}

void TweenSystem::Apply(Rec& r) {
    if (Gone(r)) {
        lost_ = true;
        return;
    }
    const Hot h = r.hot();
    const double D = h.duration();
    // With yoyo, odd loops run from end to start. With D = 2 and position 0.5 in loop 1, p becomes
    // 1.5 and the ease is taken at 0.75.
    const bool mirrored = (h.flags() & flag::Yoyo) && (r.loopIdx & 1);
    double p = h.pos();
    if (mirrored) p = D - p;
    if (h.kind() == Kind::Sequence) {
        double t = D > 0 ? D * EaseEval(h.ease(), (float)(p / D)) : 0.0;
        // At the end the time is exactly D, so rounding in the ease can't leave the last members
        // just short of completion.
        if (D > 0 && p >= D) t = D;
        SeqGoto(r, t);
        return;
    }
    // A tween without length shows its end value, or its start value on a mirrored loop; this also
    // avoids dividing by 0.
    float t = D > 0 ? (float)(p / D) : 1.0f;
    if (D <= 0 && mirrored) t = 0.0f;
    ApplyTweener(r, EaseEval(h.ease(), t));
}

void TweenSystem::ApplyTweener(Rec& r, float e) {
    const Hot h = r.hot();
    const bool local = r.opts & opt::Local;
    Transform* tr = h.tr();
    switch (h.kind()) {
        case Kind::Float: (*h.set())(L(h.from(), h.to(), e)); break;
        case Kind::FloatField: *h.field() = L(h.from(), h.to(), e); break;
        case Kind::Vec2: setV2[r.setter](Vector2(L(r.from[0], r.to[0], e), L(r.from[1], r.to[1], e))); break;
        case Kind::Vec3: setV3[r.setter](LerpV(r.from, r.to, e)); break;
        case Kind::Color:
            setC[r.setter](Color(L(r.from[0], r.to[0], e), L(r.from[1], r.to[1], e), L(r.from[2], r.to[2], e), L(r.from[3], r.to[3], e)));
            break;
        case Kind::Quat: setQ[r.setter](e == 1.0f ? Q(r.to) : Quaternion::SlerpUnclamped(Q(r.from), Q(r.to), e)); break;
        case Kind::Move: {
            Vector3 v = LerpV(r.from, r.to, e);
            if (r.axisMask != 7) {
                Vector3 cur = local ? tr->localPosition() : tr->position();
                for (int a = 0; a < 3; ++a)
                    if (!(r.axisMask & (1 << a))) v[a] = cur[a];
            }
            if (local) tr->set_localPosition(v);
            else tr->set_position(v);
            break;
        }
        case Kind::Scale: {
            Vector3 v = LerpV(r.from, r.to, e);
            if (r.axisMask != 7) {
                Vector3 cur = tr->localScale();
                for (int a = 0; a < 3; ++a)
                    if (!(r.axisMask & (1 << a))) v[a] = cur[a];
            }
            tr->set_localScale(v);
            break;
        }
        case Kind::RotQuat: {
            Quaternion q = e == 1.0f ? Q(r.to) : (e == 0.0f ? Q(r.from) : Quaternion::SlerpUnclamped(Q(r.from), Q(r.to), e));
            if (local) tr->set_localRotation(q);
            else tr->set_rotation(q);
            break;
        }
        case Kind::RotEuler: {
            Quaternion q = Quaternion::Euler(LerpV(r.from, r.to, e));
            if (local) tr->set_localRotation(q);
            else tr->set_rotation(q);
            break;
        }
        case Kind::RotAdd: {
            Quaternion add = Quaternion::Euler(V3(r.to) * e);
            Quaternion q = (r.opts & opt::WorldAxis) ? add * Q(r.from) : Q(r.from) * add;
            if (local) tr->set_localRotation(q);
            else tr->set_rotation(q);
            break;
        }
        case Kind::Jump: {
            Vector3 v = LerpV(r.from, r.to, e);
            if (e < 1.0f) {
                // Arcs follow plain time so every jump takes the same share of the duration.
                double D = h.duration();
                double p = h.pos();
                if ((h.flags() & flag::Yoyo) && (r.loopIdx & 1)) p = D - p;
                float lin = D > 0 ? (float)(p / D) : 1.0f;
                float u = lin * r.extra[1];
                float f = u - std::floor(u);
                if (lin < 1.0f) v.y += r.extra[0] * 4.0f * f * (1.0f - f);
            }
            if (local) tr->set_localPosition(v);
            else tr->set_position(v);
            break;
        }
        case Kind::Path: {
            Cold& c = cold_[r.cold];
            auto at = [&c](float d) { return PointAtLength(c.wps, c.pathType, c.resolution, c.lengths, d); };
            const float s = c.pathLength * e;
            Vector3 p = e >= 1.0f ? c.wps.back() : at(s);
            if (local) tr->set_localPosition(p);
            else tr->set_position(p);
            if (c.lookAt && c.pathMode != PathMode::Ignore && c.pathLength > 0) {
                float ahead = std::max(c.lookAhead * c.pathLength, std::max(c.pathLength * 1e-3f, 1e-4f));
                Vector3 dir = s + ahead <= c.pathLength ? at(s + ahead) - p : c.wps.back() - at(std::max(0.0f, c.pathLength - ahead));
                if (c.pathMode == PathMode::TopDown2D) dir.y = 0;
                if (c.pathMode == PathMode::Sidescroller2D) dir.z = 0;
                if (dir.sqrMagnitude() > 1e-12f) {
                    Quaternion q = Quaternion::LookRotation(dir.normalized());
                    if (local) tr->set_localRotation(q);
                    else tr->set_rotation(q);
                }
            }
            break;
        }
        case Kind::Sequence: break;
    }
}

void TweenSystem::ReleaseRec(Rec& r) {
    auto give = [](auto& pool, uint32_t& i) {
        if (i != kNone) {
            // Emptied before it is given back, so whatever the function holds on to is let go now
            // and not when the entry is next used.
            pool[i] = nullptr;
            pool.Give(i);
            i = kNone;
        }
    };
    switch (r.hot().kind()) {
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
        if (r.hot().flags() & flag::Dead) {
            ReleaseRec(r);
            continue;
        }
        if (i != j) {
            const Hot from = r.hot();
            Rec& to = recs_[j];
            // Block and lane belong to the place in recs_, not to the tween. Copying the record
            // overwrites them, so the block is kept aside and the lane worked out again from j.
            HotBlock* block = to.block;
            to = r;
            to.block = block;
            to.lane = (uint32_t)(j % kLanes);
            const Hot h = to.hot();
            h.pos() = from.pos();
            h.duration() = from.duration();
            h.from() = from.from();
            h.to() = from.to();
            block->out[h.k] = from.b->out[from.k];
            block->state[h.k] = from.b->state[from.k];
            block->statesChanged = true;
            // Ids find the record through its slot, so the slot has to follow the move, or handles
            // would reach another tween.
            slots_[to.slot].dense = (uint32_t)j;
        }
        ++j;
    }
    recs_.shrink(j);
    dead_ = 0;
}

}  // namespace engine
