/*
 * Converts between Euler angles in degrees and quaternions, and multiplies and applies
 * quaternions. FromEuler and ToEuler share one axis order, so a change to one needs the same
 * change in the other.
 */
#include "platform/base/Math.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.f;
constexpr float kRadToDeg = 180.f / std::numbers::pi_v<float>;

// The axis must have length 1, or the result is no unit quaternion.
Quat AxisAngle(float ax, float ay, float az, float degrees) {
    const float half = degrees * kDegToRad * 0.5f;
    const float s = std::sin(half);
    return {std::cos(half), ax * s, ay * s, az * s};
}

float Wrap360(float deg) {
    // fmod keeps the sign of its input: -450 gives -90, which becomes 270.
    float r = std::fmod(deg, 360.f);
    if (r < 0.f) r += 360.f;
    // Values like 359.99998 come from rounding of 0; keep them stable.
    if (r >= 360.f - 1e-4f) r = 0.f;
    return r;
}
}  // namespace

Quat Quat::FromEuler(const Vec3& d) {
    // Most objects are unrotated: +0 on every axis is exactly the identity the products give.
    const auto plusZero = [](float a) { return a == 0.f && !std::signbit(a); };
    if (plusZero(d.x) && plusZero(d.y) && plusZero(d.z)) return {};
    // The rightmost factor acts first: a vector is turned about z, then x, then y.
    return AxisAngle(0, 1, 0, d.y) * AxisAngle(1, 0, 0, d.x) * AxisAngle(0, 0, 1, d.z);
}

Quat Quat::operator*(const Quat& o) const {
    return {w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w};
}

Vec3 Quat::Rotate(const Vec3& v) const {
    // v' = q v q^-1, expanded.
    const Vec3 u{x, y, z};
    const auto cross = [](const Vec3& a, const Vec3& b) {
        return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    const Vec3 t = cross(u, v) * 2.f;
    return v + t * w + cross(u, t);
}

Vec3 Quat::ToEuler() const {
    // Inverse of R = Ry * Rx * Rz.
    const float sinX = 2.f * (w * x - y * z);
    float ex, ey, ez;
    // Near a pitch of 90 degrees, yaw and roll turn about the same axis, so the whole turn goes to
    // yaw and roll is 0. This also keeps asin from a value that rounding has pushed past 1.
    if (std::fabs(sinX) >= 0.9999f) {
        ex = std::copysign(90.f, sinX);
        ey = std::atan2(2.f * (x * z - w * y), 1.f - 2.f * (y * y + z * z)) * kRadToDeg * -1.f;
        ez = 0.f;
    } else {
        ex = std::asin(sinX) * kRadToDeg;
        ey = std::atan2(2.f * (x * z + w * y), 1.f - 2.f * (x * x + y * y)) * kRadToDeg;
        ez = std::atan2(2.f * (x * y + w * z), 1.f - 2.f * (x * x + z * z)) * kRadToDeg;
    }
    return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

}  // namespace engine
