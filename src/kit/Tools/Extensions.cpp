/*
 * Edits transforms by reading a whole vector, changing some of its parts and writing it back. The
 * Euler helpers either add to the current world angles or replace them, and the limited versions
 * first fold angles around zero and then clamp them. The spin helper builds a looping tween and
 * returns its sequence to the caller.
 */
#include "kit/Tools/Extensions.h"

#include <algorithm>

#include "platform/tween/Tween.h"

namespace Scripts::TamskGameKit::Tools {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

void Extensions::SetLocalPositionX(engine::Transform* trans, float x) {
    Vector3 p = trans->localPosition();
    p.x = x;
    trans->set_localPosition(p);
}

void Extensions::SetLocalPositionY(engine::Transform* trans, float y) {
    Vector3 p = trans->localPosition();
    p.y = y;
    trans->set_localPosition(p);
}

void Extensions::SetLocalPositionZ(engine::Transform* trans, float z) {
    Vector3 p = trans->localPosition();
    p.z = z;
    trans->set_localPosition(p);
}

void Extensions::ResetLocalParameter(engine::Transform* trans) {
    trans->set_localPosition(Vector3(0, 0, 0));
    trans->set_localRotation(Quaternion::identity());
    trans->set_localScale(Vector3(1, 1, 1));
}

// Adds to the current angles, while SetEulerWithVector2 replaces x and y. Both keep z.
void Extensions::SetEulerRotateVector2(engine::Transform* trans, Vector2 xy) {
    Vector3 e = trans->eulerAngles();
    trans->set_eulerAngles(Vector3(e.x + xy.x, e.y + xy.y, e.z));
}

void Extensions::SetEulerRotateVector3(engine::Transform* trans, Vector3 xyz) {
    Vector3 e = trans->eulerAngles();
    trans->set_eulerAngles(Vector3(e.x + xyz.x, e.y + xyz.y, e.z + xyz.z));
}

void Extensions::SetEulerWithVector2(engine::Transform* trans, Vector2 xy) {
    Vector3 e = trans->eulerAngles();
    trans->set_eulerAngles(Vector3(xy.x, xy.y, e.z));
}

// The duration is the time of one full turn: at 90 degrees per second a loop lasts 360 / 90 = 4
// seconds. The speed is a divisor and must not be zero.
engine::Sequence Extensions::SetAutoRotateY(engine::Transform* trans, float anglePerSec) {
    engine::Sequence s = engine::Tweens::Sequence();
    Vector3 local = trans->localEulerAngles();
    // The third angle is the local z, so the spin leaves the z angle where it was.
    s.Append(engine::TweenRotate(trans, Vector3(local.x, 360.0f, local.z), 360.0f / anglePerSec,
                              engine::RotateMode::FastBeyond360)
                 .SetEase(engine::Ease::Linear));
    s.SetLoops(-1, engine::LoopType::Restart);
    return s;
}

// 270 becomes -90, while 90 and 180 stay as they are. At most one turn is removed, so the result
// lies within -180 to 180 only for inputs above -180 and up to 540.
float Extensions::AngleBeyond360FixTo180(float angle) {
    float a = angle - 180.0f;
    return a > 0 ? a - 180.0f : a + 180.0f;
}

// Folding before clamping lets the limits span zero. With x at 350, a change of -5 and limits -10
// to 30, the sum 345 folds to -15 and clamps to -10; unfolded it would jump to 30. The inner
// std::max keeps the upper bound from falling below the lower one, which std::clamp requires, so
// min wins when the limits are reversed.
void Extensions::SetEulerRotateVector2WithLimit(engine::Transform* trans, Vector2 xy, Vector3 min, Vector3 max) {
    Vector3 e = trans->eulerAngles();
    float x = std::clamp(AngleBeyond360FixTo180(e.x + xy.x), min.x, std::max(min.x, max.x));
    float y = std::clamp(AngleBeyond360FixTo180(e.y + xy.y), min.y, std::max(min.y, max.y));
    trans->set_eulerAngles(Vector3(x, y, e.z));
}

// Same folding and limits, but xy is the target angle itself and not a change to the current one.
void Extensions::SetEulerWithVector2Limit(engine::Transform* trans, Vector2 xy, Vector3 min, Vector3 max) {
    Vector3 e = trans->eulerAngles();
    float x = std::clamp(AngleBeyond360FixTo180(xy.x), min.x, std::max(min.x, max.x));
    float y = std::clamp(AngleBeyond360FixTo180(xy.y), min.y, std::max(min.y, max.y));
    trans->set_eulerAngles(Vector3(x, y, e.z));
}

}  // namespace Scripts::TamskGameKit::Tools
