/*
 * Holds the longer vector, rotation, colour and matrix routines, most of which convert to glm,
 * compute there and convert back. Public angles are in degrees and become radians just before glm
 * or the standard trig functions need them. The routines build on each other: LookRotation falls
 * back to FromToRotation, which uses AngleAxis for opposite directions, and RotateTowards feeds
 * Angle into SlerpUnclamped. None of them keeps state between calls.
 */
#include "platform/math/Math.h"

#include <cstdlib>

namespace engine {

// Turns the direction at a steady rate and blends the length linearly. Halfway from (2, 0, 0) to
// (0, 0, 4) the length is 3 and the turn 45 degrees, giving about (2.12, 0, 2.12).
Vector3 Vector3::Slerp(const Vector3& a, const Vector3& b, float t) {
    t = Mathf::Clamp01(t);
    float ma = a.magnitude(), mb = b.magnitude();
    if (ma < 1e-6f || mb < 1e-6f) return Lerp(a, b, t);
    Vector3 na = a / ma, nb = b / mb;
    float angle = Angle(na, nb) * Mathf::Deg2Rad;
    float mag = Mathf::LerpUnclamped(ma, mb, t);
    // Nearly parallel directions have a cross product too short to serve as an axis.
    if (angle < 1e-5f) return Lerp(na, nb, t).normalized() * mag;
    Vector3 axis = Cross(na, nb);
    if (axis.sqrMagnitude() < 1e-12f) {  // opposite: pick any perpendicular axis
        axis = Cross(na, Vector3::up());
        if (axis.sqrMagnitude() < 1e-12f) axis = Cross(na, Vector3::right());
    }
    return Quaternion::AngleAxis(angle * t * Mathf::Rad2Deg, axis.normalized()) * na * mag;
}

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    Vector3 n = axis.normalized();
    if (n.sqrMagnitude() == 0.0f) return identity();
    return Quaternion(glm::angleAxis(degrees * Mathf::Deg2Rad, n.glm()));
}

// A positive x pitches down: Euler(90, 0, 0) takes +Z to -Y.
Quaternion Quaternion::Euler(float x, float y, float z) {
    glm::quat qx = glm::angleAxis(x * Mathf::Deg2Rad, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(y * Mathf::Deg2Rad, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(z * Mathf::Deg2Rad, glm::vec3(0, 0, 1));
    return Quaternion(qy * qx * qz);  // Z first, then X, then Y
}

// The arguments are the images of the X, Y and Z axes. They must be unit length, mutually
// perpendicular and satisfy xa = ya x za, or the matrix is no pure rotation.
static Quaternion FromBasis(const Vector3& xa, const Vector3& ya, const Vector3& za) {
    glm::mat3 m(xa.glm(), ya.glm(), za.glm());  // columns
    return Quaternion(glm::normalize(glm::quat_cast(m)));
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 z = forward.normalized();
    if (z.sqrMagnitude() == 0.0f) return identity();
    // The order up x z, then z x x, keeps the basis a proper rotation. The up vector need not be
    // perpendicular to forward, only not parallel to it.
    Vector3 x = Vector3::Cross(up, z);
    if (x.sqrMagnitude() < 1e-12f) {
        // Looking along the up axis: keep the rotation that takes +Z there without twisting.
        return FromToRotation(Vector3::forward(), z);
    }
    x = x.normalized();
    Vector3 y = Vector3::Cross(z, x);
    return FromBasis(x, y, z);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = from.normalized(), b = to.normalized();
    float d = Vector3::Dot(a, b);
    if (d > 1.0f - 1e-7f) return identity();
    // For opposite directions both the cross product and 1 + d vanish, so a half turn about any
    // perpendicular axis is used.
    if (d < -1.0f + 1e-7f) {
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        if (axis.sqrMagnitude() < 1e-12f) axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    // (cross, 1 + dot) is the half-angle quaternion before scaling. At 90 degrees it has a vector
    // part of length 1 and w = 1, so w normalizes to 0.707 = cos 45. A zero-length input gives
    // identity.
    return Normalize(Quaternion(c.x, c.y, c.z, 1.0f + d));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    return Quaternion(glm::normalize(glm::slerp(a.glm(), b.glm(), t)));
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Mathf::Clamp01(t);
    glm::quat qa = a.glm(), qb = b.glm();
    // q and -q are the same rotation; flipping one makes the blend take the short way round.
    if (glm::dot(qa, qb) < 0.0f) qb = -qb;
    return Quaternion(glm::normalize(qa * (1.0f - t) + qb * t));
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // The dot of unit quaternions is the cosine of half the angle, hence the doubling below. The
    // cutoff reports rotations closer than about 0.16 degrees as 0.
    float d = std::fabs(Dot(a.normalized(), b.normalized()));
    if (d > 1.0f - 1e-6f) return 0.0f;
    return 2.0f * std::acos(std::min(d, 1.0f)) * Mathf::Rad2Deg;
}

// With 90 degrees to go and maxDegrees 30, t is 1/3. The zero test avoids a division by zero and
// lands exactly on the target.
Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

static float Wrap360(float deg) {
    // fmod keeps the sign, so -30 stays -30 and needs the added turn to become 330.
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f - 1e-4f) r = 0.0f;
    return r;
}

// The angles can differ from those given to Euler, because asin limits x to 90 degrees either way:
// Euler(100, 0, 0) reads back as (80, 180, 180).
Vector3 Quaternion::eulerAngles() const {
    glm::mat3 m = glm::mat3_cast(glm::normalize(glm()));
    // m[col][row]; for R = Ry * Rx * Rz: m12 = -sin(x), m10/m11 give z, m02/m22 give y.
    float m12 = m[2][1];
    float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
    float ex = std::asin(sx);
    float ey, ez;
    if (std::fabs(sx) < 0.99999f) {
        ey = std::atan2(m[2][0], m[2][2]);
        ez = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: put everything into Y
        ez = 0.0f;
        // At a pitch of 90 only the difference of y and z matters: Euler(90, 50, 20) reads back as
        // about (90, 30, 0).
        ey = std::atan2(-m[0][2], m[0][0]);
    }
    return {Wrap360(ex * Mathf::Rad2Deg), Wrap360(ey * Mathf::Rad2Deg), Wrap360(ez * Mathf::Rad2Deg)};
}

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes out only on success, so a caller's default survives bad text. "#FF8000" gives (1, 0.502,
// 0) with alpha left at 1.
bool Color::TryParseHtml(const std::string& text, Color& out) {
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    float ch[4] = {0, 0, 0, 1};
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        int hi = HexDigit(text[1 + i * 2]), lo = HexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        ch[i] = (hi * 16 + lo) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

// Scaling the rotation's columns applies scale first, then rotation, then translation. With scale
// 2, yaw 90 and t = (0, 0, 5), the point (1, 0, 0) becomes (2, 0, 0), then (0, 0, -2), then (0, 0,
// 3).
Matrix4x4 Matrix4x4::TRS(const Vector3& t, const Quaternion& r, const Vector3& s) {
    glm::mat4 m = glm::mat4_cast(r.glm());
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = glm::vec4(t.glm(), 1.0f);
    return {m};
}

}  // namespace engine
