#include "platform/render/CameraShake.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"

namespace engine {

void CameraShake::Kick(float strength, float seconds) {
    if (!(strength > 0) || !(seconds > 0)) return;
    if (strength < this->strength()) return;
    strength_ = strength;
    seconds_ = seconds;
    left_ = seconds;
}

void CameraShake::Update() {
    // Real time: a hit-stop slows the game, not the shake that goes with it.
    const float dt = world().unscaledDeltaTime();
    if (left_ <= 0) return;
    left_ = std::max(0.0f, left_ - dt);
    phase_ += dt;
}

Vector3 CameraShake::Offset() const {
    const float s = strength();
    if (s <= 0) return Vector3(0, 0, 0);
    // Two unrelated frequencies per axis: a shake, not a sway.
    const float t = phase_ * 6.2831853f;
    return Vector3(s * (std::sin(t * 31.0f) * 0.6f + std::sin(t * 47.0f) * 0.4f),
                   s * (std::sin(t * 37.0f + 1.3f) * 0.6f + std::sin(t * 53.0f) * 0.4f), 0.0f);
}

}  // namespace engine
