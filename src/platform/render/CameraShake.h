// A small camera shake: a kick sets a strength that dies away over a few frames of real time; the
// camera's own mover adds Offset() to where it puts the camera, so the shake never drifts it.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/math/Math.h"

namespace engine {

class CameraShake : public Component {
public:
    // A stronger kick replaces a weaker one still running; a weaker one never cuts a strong one short.
    void Kick(float strength, float seconds);
    // The displacement now (zero when still).
    Vector3 Offset() const;
    float strength() const { return left_ > 0 ? strength_ * (left_ / seconds_) : 0.0f; }
    void Update() override;

    static void Reflect(Type<CameraShake>& t) { t.base<Component>(); }

private:
    float strength_ = 0, seconds_ = 0, left_ = 0, phase_ = 0;
};

}  // namespace engine
