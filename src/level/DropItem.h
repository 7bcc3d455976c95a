#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {
class Template;
}

namespace game {

// What an enemy character scatters when it dies: per drop kind a template, a base value and a
// count, the three arrays in parallel.
class DropItem : public engine::Component {
public:
    static constexpr const char* TypeName = "DropItem";
    static void Reflect(engine::TypeBuilder<DropItem>& b);

    static constexpr int IDX_COIN = 0;
    static constexpr int IDX_XP = 1;

    // Drops every item, each worth its base value × multiplier (the dying character's level).
    void DropItems(int multiplier);

    std::vector<const engine::Template*> items;
    std::vector<int> values;
    std::vector<int> amount;
};

}  // namespace game
