// Handle operations: play, pause, rewind, complete, go to a time, kill.
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/tween/internal/TweenSystem.h"

namespace engine {

using namespace tween_detail;

// Moves a record between playing, paused, rewound, completed and ended by changing its flags and
// running it Forward or Backward. The jumps (rewind, complete, go to) raise silent_ while they
// move, and KillRec runs no OnKill during that time. They also clear lost_ first and restore it
// last, so one jump inside another does not disturb the outer one. If lost_ is set during the
// move, the record is killed without callbacks.
void TweenSystem::Play(Rec& r) {
    const Hot h = r.hot();
    if (h.flags() & flag::Playing) return;
    h.flags() |= flag::Playing;
    // Playing a tween that has not started yet fires nothing here.
    if (h.flags() & flag::Started) Fire(r, Cb::Play);
}

void TweenSystem::Pause(Rec& r) {
    const Hot h = r.hot();
    if (!(h.flags() & flag::Playing)) return;
    h.flags() &= ~flag::Playing;
    Fire(r, Cb::Pause);
}

void TweenSystem::Rewind(Rec& r, bool fire) {
    const Hot h = r.hot();
    bool savedLost = lost_;
    lost_ = false;
    if (h.flags() & flag::Started) {
        ++silent_;
        // The extra second overshoots the start, so rounding cannot leave the tween short of it.
        // The position is then set to exactly zero.
        Backward(r, FullPosition(r) + 1.0, false);
        --silent_;
        r.loopIdx = 0;
        h.pos() = 0;
    }
    h.flags() &= ~(flag::Playing | flag::Complete);
    SetDelayLeft(r, r.delay);
    if (lost_) {
        KillRec(r, false);
    } else if (fire) {
        Fire(r, Cb::Rewind);
    }
    lost_ = savedLost;
}

void TweenSystem::CompleteRec(Rec& r) {
    const Hot h = r.hot();
    if (r.loops < 0 || (h.flags() & flag::Complete)) return;
    bool savedLost = lost_;
    lost_ = false;
    SetDelayLeft(r, 0);
    h.flags() &= ~flag::Backwards;
    ++silent_;
    // Overshoots the end in the same way: 3 loops of 2 seconds, at 1.5, move forward by 6 - 1.5 +
    // 1 = 5.5.
    Forward(r, FullDuration(r) - FullPosition(r) + 1.0, false);
    --silent_;
    if (lost_) {
        KillRec(r, false);
    } else if (!(h.flags() & flag::Dead)) {
        h.flags() |= flag::Complete;
        Finish(r, true);
    }
    lost_ = savedLost;
}

void TweenSystem::GotoRec(Rec& r, double t, bool andPlay) {
    const Hot h = r.hot();
    if (t < 0) t = 0;
    // A time within kTol of the end counts as the end. Completion then decides the state and
    // andPlay is not used.
    if (r.loops >= 0 && t + kTol >= FullDuration(r)) {
        CompleteRec(r);
        return;
    }
    bool savedLost = lost_;
    lost_ = false;
    const double cur = FullPosition(r);
    ++silent_;
    SetDelayLeft(r, 0);
    // An unstarted tween takes this branch even for time 0, whereas a started one already at t
    // does not move.
    if (!(h.flags() & flag::Started) || t > cur) {
        if (r.loops < 0 && h.duration() > 0) {
            // An endless tween jumps straight to its loop instead of running through the ones
            // before: t 7 with a duration of 2 gives loop 3, position 1.
            r.loopIdx = (int)std::floor(t / h.duration());
            Forward(r, 0, false);
            h.pos() = std::fmod(t, (double)h.duration());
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
    } else if (!(h.flags() & flag::Dead)) {
        if (andPlay) Play(r);
        else h.flags() &= ~flag::Playing;
    }
    lost_ = savedLost;
}

void TweenSystem::KillRec(Rec& r, bool fireKill) {
    const Hot h = r.hot();
    if (h.flags() & flag::Dead) return;
    if (h.kind() == Kind::Sequence && r.cold != kNone) {
        // Members end with their sequence, without their own OnKill. Those already gone do not
        // resolve and are skipped.
        for (const Child& ch : cold_[r.cold].children)
            if (Rec* k = Resolve({ch.slot, ch.generation})) KillRec(*k, false);
    }
    const bool fire = fireKill && silent_ == 0 && r.cold != kNone && cold_[r.cold].cb[(int)Cb::Kill];
    // The handle already reads dead inside OnKill.
    h.flags() |= flag::Dead;
    // From here on existing handles stop resolving and the slot can be reused, even by a tween
    // made inside OnKill.
    slots_[r.slot].generation = 0;
    freeSlots_.push_back(r.slot);
    --alive_;
    ++dead_;
    if (fire) cold_[r.cold].cb[(int)Cb::Kill]();  // cold records are only recycled after the phase
}

}  // namespace engine
