// Sequences: members placed on a timeline, and moving a sequence's cursor through them.
#include <algorithm>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/tween/internal/TweenSystem.h"

namespace engine {

using namespace tween_detail;

// Turns `local`, a time counted from the member's start, into a distance from its current position
// and hands that to Forward or Backward. Passing root as false keeps a finished member alive, so
// it can still be played back.
void TweenSystem::SeekChild(Rec& c, double local) {
    const uint16_t flags = c.hot().flags();
    double target = local - c.delay;
    const double full = FullDuration(c);
    if (target > full) target = full;
    if (target < 0) {
        // A member not reached yet stays untouched; a started one is taken back to its beginning.
        if (!(flags & flag::Started)) return;
        target = 0;
    }
    const double cur = FullPosition(c);
    // An unstarted member needs Forward even for a distance of 0, because that calls Start, which
    // reads its starting value.
    if (!(flags & flag::Started) || target > cur) {
        if ((flags & flag::Complete) && target >= cur) return;
        Forward(c, target - cur, false);
    } else if (target < cur) {
        Backward(c, cur - target, false);
    }
}

void TweenSystem::SeqGoto(Rec& seq, double t) {
    const Hot sh = seq.hot();
    Cold& c = cold_[seq.cold];
    const double old = c.cursor;
    const size_t n = c.children.size();
    if (t >= old) {
        for (size_t i = 0; i < n; ++i) {
            Child ch = cold_[seq.cold].children[i];
            Rec* k = Resolve({ch.slot, ch.generation});
            if (ch.start > t + kTol && !(k && (k->hot().flags() & flag::Started))) continue;
            if (k) SeekChild(*k, t - ch.start);
            if ((sh.flags() & flag::Dead) || lost_) return;
        }
        const bool fresh = cold_[seq.cold].fresh;
        for (size_t i = 0; i < cold_[seq.cold].callbacks.size(); ++i) {
            double ct = cold_[seq.cold].callbacks[i].time;
            // A callback exactly at the old cursor counts as passed, except while `fresh`, so one
            // at time 0 still runs on the first move and after a loop rewinds.
            if ((ct > old || (fresh && ct >= old)) && ct <= t + kTol) {
                if (silent_ == 0 && !lost_) {
                    TweenCallback& fn = cold_[seq.cold].callbacks[i].fn;
                    if (fn) fn();
                }
                if ((sh.flags() & flag::Dead) || lost_) return;
            }
        }
        cold_[seq.cold].fresh = false;
    } else {
        // Last member first, so where two drive the same value the earlier one writes last and its
        // start value remains.
        for (size_t i = n; i-- > 0;) {
            Child ch = cold_[seq.cold].children[i];
            if (Rec* k = Resolve({ch.slot, ch.generation})) SeekChild(*k, t - ch.start);
            if ((sh.flags() & flag::Dead) || lost_) return;
        }
    }
    cold_[seq.cold].cursor = t;
}

void TweenSystem::AddToSequence(Rec& seq, Id childId, double at, int where) {
    Rec* child = Resolve(childId);
    if (!child || child == &seq) return;
    if (child->hot().flags() & flag::Nested) {
        Debug::LogWarning("Tween is already in a sequence; not added again");
        return;
    }
    if (child->loops < 0) child->loops = 1;  // endless members would make the sequence endless
    // StepLanes skips nested tweens, leaving the sequence alone to move this one.
    child->hot().flags() |= flag::Nested;
    child->opts &= ~opt::SpeedBased;
    const double len = child->delay + FullDuration(*child);
    Cold& c = cold_[seq.cold];
    float& duration = seq.hot().duration();
    if (where == 1) {
        // Prepending makes room first: with a `len` of 2, members at 0 and 1 move to 2 and 3.
        for (auto& ch : c.children) ch.start += len;
        for (auto& cb : c.callbacks) cb.time += len;
        at = 0;
        duration += (float)len;
    }
    c.children.push_back({childId.slot, childId.generation, at});
    c.lastStart = at;
    duration = std::max(duration, (float)(at + len));
}

}  // namespace engine
