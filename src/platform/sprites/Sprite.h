#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"

namespace engine {

// A copy of a sprite fetched from an atlas carries this after its name.
inline constexpr const char* SPRITE_CLONE_SUFFIX = "(Clone)";

struct SpritePoint {
    float x = 0.f, y = 0.f;
    constexpr bool operator==(const SpritePoint&) const = default;
};

// One filled shape of a sprite, in the sprite's own units: (0, 0) is the bottom-left corner of
// its box, y points up.
struct SpriteShape {
    enum class Kind { Polygon, Circle, Rect };
    Kind kind = Kind::Polygon;
    Color fill;
    std::vector<SpritePoint> points;  // Polygon: a convex outline
    SpritePoint center;               // Circle
    float radius = 0.f;               // Circle: radius; Rect: corner radius
    SpritePoint min, max;             // Rect
};

// A named vector drawing. The pivot (0..1 of the box) is the point that sits on the position
// of the body part or object showing the sprite; shapes are drawn in order, back to front.
struct Sprite {
    std::string name;
    float width = 1.f;
    float height = 1.f;
    SpritePoint pivot{0.5f, 0.5f};
    std::vector<SpriteShape> shapes;
};

// The body part a sprite is made for: the last segment of its name ("ArmorIron/Torso" ->
// "Torso"). A copy named "...(Clone)" therefore fits no part until the suffix is removed.
std::string_view SpritePartName(std::string_view spriteName);

// The name without every "(Clone)" in it.
std::string WithoutCloneSuffix(std::string_view spriteName);

}  // namespace engine
