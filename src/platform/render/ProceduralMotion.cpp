#include "platform/render/ProceduralMotion.h"

#include <cmath>

namespace engine {

MotionKind MotionForState(const std::string& s) {
    if (s.find("Dead") != std::string::npos) return MotionKind::Dead;
    if (s.find("Attack") != std::string::npos) return MotionKind::Attack;
    if (s.find("Run") != std::string::npos) return MotionKind::Run;
    if (s == "Action0") return MotionKind::Cheer;
    if (s == "Action1") return MotionKind::Spin;
    if (s == "Action2") return MotionKind::Slump;
    if (s == "Action3") return MotionKind::Sway;
    return MotionKind::None;
}

engine::Matrix4x4 MotionMatrix(MotionKind kind, float t) {
    using engine::Mathf;
    using engine::Quaternion;
    using engine::Vector3;
    if (!std::isfinite(t)) t = 0.0f;
    const float phase = t - std::floor(t);  // within the current loop
    switch (kind) {
        case MotionKind::Run: {
            // Two steps per loop: hop up and sway a little side to side.
            float hop = std::fabs(std::sin(phase * 2.0f * Mathf::PI));
            float sway = std::sin(phase * 2.0f * Mathf::PI) * 6.0f;
            return engine::Matrix4x4::TRS({0, hop * 0.12f, 0}, Quaternion::Euler(0, 0, sway), Vector3::one());
        }
        case MotionKind::Attack: {
            // Lean forward into the strike and back, once per loop.
            float swing = std::sin(phase * Mathf::PI);
            return engine::Matrix4x4::TRS({0, 0, swing * 0.1f}, Quaternion::Euler(swing * 30.0f, 0, 0), Vector3::one());
        }
        case MotionKind::Dead: {
            // Topple backwards over the first half of the clip, then lie still (no looping).
            float k = Mathf::SmoothStep(0.0f, 1.0f, Mathf::Clamp01(t * 2.0f));
            return engine::Matrix4x4::TRS(Vector3::zero(), Quaternion::Euler(-90.0f * k, 0, 0), Vector3::one());
        }
        case MotionKind::Cheer: {
            // Two happy hops per loop.
            float hop = std::fabs(std::sin(phase * 2.0f * Mathf::PI));
            return engine::Matrix4x4::TRS({0, hop * 0.35f, 0}, Quaternion::Euler(0, 0, std::sin(phase * 4.0f * Mathf::PI) * 8.0f),
                                          Vector3::one());
        }
        case MotionKind::Spin:
            return engine::Matrix4x4::TRS(Vector3::zero(), Quaternion::Euler(0, phase * 360.0f, 0), Vector3::one());
        case MotionKind::Slump: {
            // Head down, rocking slowly.
            float rock = std::sin(phase * 2.0f * Mathf::PI);
            return engine::Matrix4x4::TRS({0, -0.05f, 0}, Quaternion::Euler(22.0f, 0, rock * 6.0f), Vector3::one());
        }
        case MotionKind::Sway: {
            float sway = std::sin(phase * 2.0f * Mathf::PI);
            return engine::Matrix4x4::TRS(Vector3::zero(), Quaternion::Euler(0, sway * 25.0f, sway * 5.0f), Vector3::one());
        }
        case MotionKind::None: break;
    }
    return engine::Matrix4x4{};
}

}  // namespace engine
