/*
 * Small float value types for vectors, colours and rotations. Vec3 arithmetic returns new values,
 * and the compound operators are built from the plain ones. Equality compares components exactly,
 * with no tolerance.
 */
#pragma once

#include <cmath>

namespace engine {

struct Vec3 {
    float x = 0.f, y = 0.f, z = 0.f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0.f) : x(x_), y(y_), z(z_) {}

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
    Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
    constexpr bool operator==(const Vec3&) const = default;

    constexpr Vec3 Scaled(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

inline float Distance(const Vec3& a, const Vec3& b) {
    return (a - b).Length();
}

struct Color {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
    constexpr bool operator==(const Color&) const = default;
};

// Unit quaternion for rotations; Euler angles are degrees applied Z, then X, then Y.
struct Quat {
    float w = 1.f, x = 0.f, y = 0.f, z = 0.f;

    static Quat FromEuler(const Vec3& degrees);
    Vec3 ToEuler() const;  // degrees in [0, 360)
    Quat operator*(const Quat& o) const;
    Vec3 Rotate(const Vec3& v) const;
    // The conjugate, which is the inverse only while the length is 1, since nothing here divides
    // by the squared length.
    Quat Inverse() const { return {w, -x, -y, -z}; }
    // Ignores w, so w = -1 with a zero vector part counts as well; it is the same rotation as w =
    // 1.
    bool IsIdentity() const { return x == 0.f && y == 0.f && z == 0.f; }
};

}  // namespace engine
