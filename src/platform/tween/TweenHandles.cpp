// The operations behind tween and sequence handles: each resolves its handle and asks the system.
#include <algorithm>
#include <cmath>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/tween/internal/TweenSystem.h"

namespace engine {

using namespace tween_detail;

// ---------------------------------------------------------------------------------------------
// Handle operations

namespace tween_detail {

namespace {
// Turns handle ids into live records and applies one operation to each. Every function here
// resolves its id first, so a stale id makes a setter do nothing and a query return false, zero or
// null. Settings and queries resolve through R, which accepts members of a sequence, while
// playback operations go through Root, which refuses them. Sequence builders also require the
// record to be of sequence kind. State touched here is split between the record with its hot part
// (flags, duration, position) and a cold part reached through ColdOf (callbacks, string id,
// children, look-ahead).
TweenSystem::Rec* R(Id id) {
    TweenSystem* s = TweenSystem::Find();
    return s ? s->Resolve(id) : nullptr;
}
// Nested tweens are driven by their sequence; operations on them are ignored.
TweenSystem::Rec* Root(Id id) {
    TweenSystem::Rec* r = R(id);
    return r && !(r->hot().flags() & flag::Nested) ? r : nullptr;
}
}  // namespace

bool Valid(Id id) { return R(id) != nullptr; }

// A dead or nested id returns before the switch. Operations that do two things in a row resolve
// the id again in between, because the first step may end the record.
void Do(Id id, Op op) {
    TweenSystem::Rec* r = Root(id);
    if (!r) return;
    TweenSystem& s = TweenSystem::Get();
    switch (op) {
        case Op::Play: s.Play(*r); break;
        case Op::Pause: s.Pause(*r); break;
        case Op::TogglePause:
            if (r->hot().flags() & flag::Playing) s.Pause(*r);
            else s.Play(*r);
            break;
        case Op::PlayBackwards:
            // The direction is set before Play because Play returns at once on a tween already
            // playing. A running tween therefore turns round without an OnPlay call.
            r->hot().flags() |= flag::Backwards;
            s.Play(*r);
            break;
        case Op::PlayForward:
            r->hot().flags() &= ~flag::Backwards;
            s.Play(*r);
            break;
        // Only the direction changes, so a paused tween stays paused.
        case Op::Flip: r->hot().flags() ^= flag::Backwards; break;
        case Op::Rewind: s.Rewind(*r, true); break;
        case Op::Restart:
            s.Rewind(*r, false);
            // Rewind kills the record when its target turns out to be lost, so the old pointer
            // must not be used without resolving the id again.
            if ((r = R(id))) {
                // Rewind leaves the direction flag alone. Without this line a tween that was
                // running backwards would restart backwards from its start.
                r->hot().flags() &= ~flag::Backwards;
                s.Play(*r);
            }
            break;
        case Op::Complete: s.CompleteRec(*r); break;
        case Op::Kill: s.KillRec(*r, true); break;
        case Op::KillComplete:
            // Endless or already completed tweens pass through CompleteRec unchanged and are then
            // simply killed. If completing has already ended the record, the id no longer resolves
            // and the second kill is skipped.
            s.CompleteRec(*r);
            if ((r = R(id))) s.KillRec(*r, true);
            break;
    }
}

void SetCallback(Id id, Cb which, TweenCallback fn) {
    TweenSystem::Rec* r = R(id);
    if (!r) return;
    TweenSystem& s = TweenSystem::Get();
    // There is one slot per callback kind, so a later call replaces the earlier function.
    s.ColdOf(*r).cb[(int)which] = std::move(fn);
    if (which == Cb::Update) r->hot().flags() |= flag::HasUpdateCb;
}

void SetEase(Id id, Ease e) {
    // Unset stands for the default of the kind: Linear for a sequence, kDefaultEase for the rest.
    if (auto* r = R(id)) r->hot().ease() = e == Ease::Unset ? (r->hot().kind() == Kind::Sequence ? Ease::Linear : kDefaultEase) : e;
}

void SetLoops(Id id, int loops, LoopType type) {
    auto* r = R(id);
    if (!r || (r->hot().flags() & flag::Nested)) return;
    // A negative count becomes -1 (endless) and 0 becomes 1, so -5 gives -1 and 3 stays 3. Other
    // code relies on loops being negative only when the tween is endless.
    r->loops = loops < 0 ? -1 : std::max(1, loops);
    if (type == LoopType::Yoyo) r->hot().flags() |= flag::Yoyo;
    else r->hot().flags() &= ~flag::Yoyo;
}

void SetDelay(Id id, float d) {
    auto* r = R(id);
    // The delay is fixed once the tween has started, and members of a sequence take none.
    if (!r || (r->hot().flags() & (flag::Nested | flag::Started))) return;
    r->delay = std::max(0.0f, d);
    // The full delay is kept in the record so that Rewind can restore it. What is left to wait is
    // stored separately and begins again from the new value.
    TweenSystem::Get().SetDelayLeft(*r, r->delay);
}

void SetAutoKill(Id id, bool on) {
    if (auto* r = R(id)) {
        if (on) r->opts |= opt::AutoKill;
        else r->opts &= ~opt::AutoKill;
    }
}

void SetTarget(Id id, Object* target) {
    auto* r = R(id);
    if (!r) return;
    // A transform tween keeps its transform as target; a link on top is not supported.
    if (IsTransformKind(r->hot().kind()) && r->hot().tr()) return;
    TweenSystem::Get().SetTarget(*r, target);
}

void SetStringId(Id id, std::string sid) {
    if (auto* r = R(id)) TweenSystem::Get().ColdOf(*r).id = std::move(sid);
}

void SetSpeedBased(Id id, bool on) {
    auto* r = R(id);
    // A sequence has no speed of its own, and after the start the meaning of the duration can no
    // longer change, so both cases are ignored.
    if (!r || r->hot().kind() == Kind::Sequence || (r->hot().flags() & flag::Started)) return;
    if (on) r->opts |= opt::SpeedBased;
    else r->opts &= ~opt::SpeedBased;
}

void SetRelative(Id id, bool on) {
    auto* r = R(id);
    if (!r || (r->hot().flags() & flag::Started)) return;
    if (on) r->opts |= opt::Relative;
    else r->opts &= ~opt::Relative;
}

void SetIgnoreTimeScale(Id id, bool on) {
    if (auto* r = R(id)) {
        if (on) r->hot().flags() |= flag::IgnoreTimeScale;
        else r->hot().flags() &= ~flag::IgnoreTimeScale;
    }
}

void SetLookAt(Id id, float lookAhead) {
    auto* r = R(id);
    if (!r || r->hot().kind() != Kind::Path) return;
    Cold& c = TweenSystem::Get().ColdOf(*r);
    c.lookAt = true;
    // Values outside the path are clamped, so 1.5 becomes 1. Looking is a separate flag, so a
    // look-ahead of 0 still turns it on.
    c.lookAhead = std::clamp(lookAhead, 0.0f, 1.0f);
}

void Goto(Id id, float t, bool andPlay) {
    if (auto* r = Root(id)) TweenSystem::Get().GotoRec(*r, t, andPlay);
}

bool IsPlaying(Id id) {
    auto* r = R(id);
    // A completed tween that is still alive does not count as playing, even if its Playing flag is
    // set.
    return r && (r->hot().flags() & flag::Playing) && !(r->hot().flags() & flag::Complete);
}
bool IsComplete(Id id) {
    auto* r = R(id);
    return r && (r->hot().flags() & flag::Complete);
}
bool IsBackwards(Id id) {
    auto* r = R(id);
    return r && (r->hot().flags() & flag::Backwards);
}
float Duration(Id id, bool includeLoops) {
    auto* r = R(id);
    if (!r) return 0;
    if (!includeLoops) return r->hot().duration();
    // For example, 3 loops of 2 seconds give 6.
    return r->loops < 0 ? -1.0f : r->hot().duration() * (float)r->loops;
}
float Elapsed(Id id, bool includeLoops) {
    auto* r = R(id);
    if (!r) return 0;
    // With loops included, loopIdx 2, a duration of 1.5 and a position of 0.5 give 3.5. The sum is
    // made in double and narrowed only at the end.
    return (float)(includeLoops ? (double)r->loopIdx * r->hot().duration() + r->hot().pos() : r->hot().pos());
}
int CompletedLoops(Id id) {
    auto* r = R(id);
    if (!r) return 0;
    // loopIdx counts from zero and names the current loop, so a completed tween needs one more:
    // index 2 with Complete set reads as 3.
    return r->loopIdx + ((r->hot().flags() & flag::Complete) ? 1 : 0);
}
int Loops(Id id) {
    auto* r = R(id);
    return r ? r->loops : 0;
}
Object* Target(Id id) {
    auto* r = R(id);
    return r ? r->target.get() : nullptr;
}

}  // namespace tween_detail

// ---------------------------------------------------------------------------------------------
// Sequences

namespace {
// Uses R rather than Root, so being nested does not by itself stop a sequence from resolving here.
// An id of another kind gives null, and the builders then return the handle unchanged.
TweenSystem::Rec* SeqRec(const Sequence& s) {
    TweenSystem::Rec* r = tween_detail::R(s.id());
    return r && r->hot().kind() == Kind::Sequence ? r : nullptr;
}
}  // namespace

Sequence& Sequence::Append(const Tween& t) {
    // The current duration is the end of the sequence, so in one of 2 seconds the new member
    // starts at 2.
    if (auto* r = SeqRec(*this)) TweenSystem::Get().AddToSequence(*r, t.id(), r->hot().duration(), 0);
    return *this;
}
Sequence& Sequence::Join(const Tween& t) {
    if (auto* r = SeqRec(*this)) {
        TweenSystem& s = TweenSystem::Get();
        // lastStart is the start time of the member added last. AppendInterval does not touch it,
        // so a Join after an interval still lines up with that member and not with the new end.
        s.AddToSequence(*r, t.id(), s.ColdOf(*r).lastStart, 0);
    }
    return *this;
}
Sequence& Sequence::Insert(float atTime, const Tween& t) {
    if (auto* r = SeqRec(*this)) TweenSystem::Get().AddToSequence(*r, t.id(), std::max(0.0f, atTime), 0);
    return *this;
}
Sequence& Sequence::Prepend(const Tween& t) {
    // The final argument sets this apart from an insert at time 0: it asks for the existing
    // members to be moved later.
    if (auto* r = SeqRec(*this)) TweenSystem::Get().AddToSequence(*r, t.id(), 0, 1);
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    // An interval is not stored as a member. It only lengthens the sequence, so 2 seconds plus 0.5
    // makes the next Append start at 2.5.
    if (auto* r = SeqRec(*this)) r->hot().duration() += std::max(0.0f, seconds);
    return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
    if (auto* r = SeqRec(*this)) {
        // Clamped before use because the same amount shifts every child, every callback and the
        // duration. A negative value would push entries before time 0.
        seconds = std::max(0.0f, seconds);
        Cold& c = TweenSystem::Get().ColdOf(*r);
        for (auto& ch : c.children) ch.start += seconds;
        for (auto& cb : c.callbacks) cb.time += seconds;
        r->hot().duration() += seconds;
    }
    return *this;
}
Sequence& Sequence::AppendCallback(TweenCallback fn) {
    // Takes no time, so callbacks appended in a row share the same moment.
    if (auto* r = SeqRec(*this)) TweenSystem::Get().ColdOf(*r).callbacks.push_back({r->hot().duration(), std::move(fn)});
    return *this;
}
Sequence& Sequence::InsertCallback(float atTime, TweenCallback fn) {
    if (auto* r = SeqRec(*this)) {
        atTime = std::max(0.0f, atTime);
        TweenSystem::Get().ColdOf(*r).callbacks.push_back({atTime, std::move(fn)});
        // Extends the sequence to reach a late callback: one at 3 in a sequence of 2 seconds makes
        // it 3 long.
        r->hot().duration() = std::max(r->hot().duration(), atTime);
    }
    return *this;
}
Sequence& Sequence::PrependCallback(TweenCallback fn) {
    // Nothing else moves, since a callback at time 0 has no length.
    if (auto* r = SeqRec(*this)) TweenSystem::Get().ColdOf(*r).callbacks.push_back({0.0, std::move(fn)});
    return *this;
}

}  // namespace engine
