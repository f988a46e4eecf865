// Small helpers on transforms and scene objects: one coordinate, reset, Euler turns with limits, spin.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/math/Math.h"

namespace engine {
class Sequence;
}

namespace Scripts::TamskGameKit::Tools {

struct Extensions {
    static void SetLocalPositionX(engine::Transform* trans, float x);
    static void SetLocalPositionY(engine::Transform* trans, float y);
    static void SetLocalPositionZ(engine::Transform* trans, float z);
    // Local position zero, rotation identity, scale one.
    static void ResetLocalParameter(engine::Transform* trans);
    // An endless linear turn about y at `anglePerSec`; it starts playing at once.
    static engine::Sequence SetAutoRotateY(engine::Transform* trans, float anglePerSec);
    static void SetEulerRotateVector2(engine::Transform* trans, engine::Vector2 xyVector);
    static void SetEulerRotateVector3(engine::Transform* trans, engine::Vector3 xyzVector);
    static void SetEulerWithVector2(engine::Transform* trans, engine::Vector2 xyVector);
    static void SetEulerRotateVector2WithLimit(engine::Transform* trans, engine::Vector2 xyVector, engine::Vector3 min,
                                               engine::Vector3 max);
    static void SetEulerWithVector2Limit(engine::Transform* trans, engine::Vector2 xyVector, engine::Vector3 min,
                                         engine::Vector3 max);
    // 0..180 unchanged, above 180 minus 360.
    static float AngleBeyond360FixTo180(float angle);

    template <class T>
    static T* GetOrAddComponent(engine::GameObject* gobj) {
        if (T* c = gobj->GetComponent<T>()) return c;
        return gobj->AddComponent<T>();
    }
};

}  // namespace Scripts::TamskGameKit::Tools
