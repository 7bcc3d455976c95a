#pragma once

#include <string>
#include <vector>

#include "platform/core/Reflection.h"
#include "platform/core/Value.h"

namespace game {

// One armor's sprites, one per body part it covers.
class Armor {
public:
    explicit Armor(int count = 0);

    std::vector<std::string> sprites;
};

}  // namespace game

namespace engine::detail {

// An armor shows in the shop's reflection table as its list of sprite names.
template <>
struct FieldTraits<game::Armor> {
    static constexpr FieldKind kind = FieldKind::Sprite;
    static constexpr bool array = false;
    static Value Get(const game::Armor& m) {
        std::vector<Value> items;
        items.reserve(m.sprites.size());
        for (const std::string& s : m.sprites) items.push_back(Value::Text(s));
        return Value::Array(std::move(items));
    }
    static void Set(game::Armor& m, const Value& v) {
        m.sprites.clear();
        for (const Value& item : v.items) m.sprites.push_back(item.s);
    }
    static std::string RefType() { return {}; }
};

}  // namespace engine::detail
