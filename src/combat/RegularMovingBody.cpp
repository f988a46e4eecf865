/*
 * Moves a body in one of two ways: the swing and the spin run as an endless tween sequence, while
 * a bullet only gets a flag raised and is then stepped by Update. Pausing, stopping and completing
 * act on the sequence alone and do not touch a bullet's flight. A bullet needs its direction set
 * before it starts. StartMoving does not clear the distance flown, so a reused bullet must go
 * through ResetMovingParameter between flights.
 */
#include "combat/RegularMovingBody.h"
#include "platform/data/DataCheck.h"
#include <cmath>

namespace Scripts::TamskGameKit::Tools {

using namespace engine;

Transform* RegularMovingBody::MTran() {
    if (!mTran_) mTran_ = transform();
    return mTran_.get();
}

void RegularMovingBody::StartMoving() {
    // A restart kills the old sequence first, or two of them would turn the same transform.
    if (curMoving) curMoving.Kill();
    Transform* t = MTran();
    Sequence seq = Tweens::Sequence();
    // The sequence ends with its body, so a destroyed blade leaves no endless loop behind.
    seq.SetTarget(gameObject());
    switch (type) {
        // One loop lasts twice eulerDuration plus stayTime: with the defaults, 2 * (1 + 0.5) = 3
        // seconds. It ends at eulerMin, the same angle the lead-in reaches, so the swing starts
        // and repeats from one end. It is built paused to wait for that lead-in.
        case RegularMovingType::Pendulum: {
            seq.Append(TweenLocalRotate(t, eulerMax, eulerDuration, RotateMode::Fast).SetEase(Ease::Linear))
                .AppendInterval(stayTime)
                .Append(TweenLocalRotate(t, eulerMin, eulerDuration, RotateMode::Fast).SetEase(Ease::Linear))
                .AppendInterval(stayTime)
                .SetLoops(-1, LoopType::Restart)
                .Pause();
            // Lead-in from wherever the body stands; it is not kept, so stopping the swing does not stop it.
            Sequence swing = seq;
            TweenLocalRotate(t, eulerMin, 0.5f, RotateMode::Fast).SetEase(Ease::Linear).OnComplete([swing]() mutable {
                swing.Play();
            });
            break;
        }
        // Only the direction of rotateDir counts: {0, 2, 0} becomes {0, 360, 0}. A turn of 360
        // degrees ends where it began, so the rotate mode must allow the full circle. The default
        // 30 seconds gives 12 degrees a second.
        case RegularMovingType::Rotate:
            seq.Append(TweenLocalRotate(t, rotateDir.normalized() * 360.0f, rotateDuration, RotateMode::FastBeyond360)
                           .SetEase(Ease::Linear))
                .SetLoops(-1, LoopType::Restart);
            break;
        // Nothing is appended to the sequence here; the flag hands the flight to Update.
        case RegularMovingType::Bullet:
            isMoving = true;
            break;
        case RegularMovingType::Pingpong:
        case RegularMovingType::Other:
            break;
    }
    curMoving = seq;
}

void RegularMovingBody::PauseMoving() {
    if (curMoving) curMoving.Pause();
}

void RegularMovingBody::UnPauseMoving() {
    if (curMoving) curMoving.Play();
}

void RegularMovingBody::StopMoving() {
    if (curMoving) curMoving.Kill();
}

void RegularMovingBody::CompleteMoving() {
    if (curMoving) curMoving.Complete();
}

// Clears the state of the flight only; a running swing or spin goes on.
void RegularMovingBody::ResetMovingParameter() {
    movingDistance = 0.0f;
    isMoving = false;
}

void RegularMovingBody::Start() {
    if (isAutoStart) StartMoving();
}

void RegularMovingBody::Update() {
    if (!isMoving) return;
    const float step = bulletSpeed * Time::deltaTime();
    Transform* t = MTran();
    // A step that reaches the range (up to float error) is the last one, so the flight never ends
    // with an extra frame's hair-width move.
    if (movingDistance + step < maxDistance - kRangeTolerance) {
        // The full step is added to the distance whatever the length of dir, so dir must be a unit
        // vector for maxDistance to hold in metres.
        t->set_position(t->position() + dir * step);
        movingDistance += step;
        return;
    }
    // Moves just the rest of the range. With maxDistance 6, 5.95 already flown and a step of 0.1,
    // the body goes 0.05 further and stops at 6.
    t->set_position(t->position() + dir * (maxDistance - movingDistance));
    // The body is inactive before the listeners run, so they can take it back at once. isMoving
    // and movingDistance keep their values here.
    gameObject()->SetActive(false);
    OnAttachMaxDistance.Invoke();
}

void RegularMovingBody::OnDestroy() { StopMoving(); }

void RegularMovingBody::Reflect(Type<RegularMovingBody>& t) {
    t.base<Component>()
        .field("isAutoStart", &RegularMovingBody::isAutoStart)
        .field("type", &RegularMovingBody::type)
        .field("eulerMax", &RegularMovingBody::eulerMax)
        .field("eulerMin", &RegularMovingBody::eulerMin)
        .field("eulerDuration", &RegularMovingBody::eulerDuration)
        .field("stayTime", &RegularMovingBody::stayTime)
        .field("rotateDir", &RegularMovingBody::rotateDir)
        .field("rotateDuration", &RegularMovingBody::rotateDuration)
        .field("point1", &RegularMovingBody::point1)
        .field("point2", &RegularMovingBody::point2)
        .field("moveSpeed", &RegularMovingBody::moveSpeed)
        .field("dir", &RegularMovingBody::dir)
        .field("maxDistance", &RegularMovingBody::maxDistance)
        .field("bulletSpeed", &RegularMovingBody::bulletSpeed)
        .method("StartMoving", &RegularMovingBody::StartMoving)
        .method("PauseMoving", &RegularMovingBody::PauseMoving)
        .method("UnPauseMoving", &RegularMovingBody::UnPauseMoving)
        .method("StopMoving", &RegularMovingBody::StopMoving)
        .method("CompleteMoving", &RegularMovingBody::CompleteMoving)
        .method("ResetMovingParameter", &RegularMovingBody::ResetMovingParameter)
        .check(&RegularMovingBody::CheckData);
}
// Checks just the fields that the chosen type uses and returns at the first bad one, so one call
// reports at most one problem.
void RegularMovingBody::CheckData(DataReport& r) const {
    using Kind = RegularMovingType;
    if (type == Kind::Pendulum) {
        if (!AboveZeroUpTo(eulerDuration, kMaxDuration))
            return r.Field("eulerDuration", AboveZeroUpToMessage(eulerDuration, kMaxDuration, "RegularMovingBody::kMaxDuration",
                                                                 "the seconds of one swing from end to end"));
        // A swing may turn back at once: the pause at each end may be 0.
        if (!InRange(stayTime, 0, kMaxDuration))
            return r.Field("stayTime", InRangeMessage(stayTime, 0, kMaxDuration, "RegularMovingBody::kMaxDuration",
                                                      "the seconds the swing rests at each end"));
    }
    if (type == Kind::Rotate) {
        if (!AboveZeroUpTo(rotateDuration, kMaxDuration))
            return r.Field("rotateDuration", AboveZeroUpToMessage(rotateDuration, kMaxDuration, "RegularMovingBody::kMaxDuration",
                                                                  "the seconds of one full turn"));
        // StartMoving normalizes this vector, and a zero vector has no direction to turn about.
        // The finite test also turns away NaN and infinite components.
        if (!(std::isfinite(rotateDir.magnitude()) && rotateDir.magnitude() > 0))
            return r.Field("rotateDir", "must not be zero: the axis the body turns about");
    }
    // dir is not checked, since ShotTower writes it anew for each shot.
    if (type == Kind::Bullet) {
        if (!AboveZeroUpTo(bulletSpeed, kMaxSpeed))
            return r.Field("bulletSpeed", AboveZeroUpToMessage(bulletSpeed, kMaxSpeed, "RegularMovingBody::kMaxSpeed",
                                                               "how fast the bullet flies, in metres a second"));
        if (!AboveZeroUpTo(maxDistance, kMaxDistance))
            return r.Field("maxDistance", AboveZeroUpToMessage(maxDistance, kMaxDistance, "RegularMovingBody::kMaxDistance",
                                                               "how far the bullet flies before it is taken back, in metres"));
    }
}


}  // namespace Scripts::TamskGameKit::Tools
