#include "level/DropItem.h"

#include "level/Item.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace game {

void DropItem::Reflect(engine::TypeBuilder<DropItem>& b) {
    b.Field("items", &DropItem::items).Field("values", &DropItem::values).Field("amount", &DropItem::amount);
    b.Op("DropItems", &DropItem::DropItems);
}

void DropItem::DropItems(int multiplier) {
    engine::Runtime& rt = runtime();
    for (std::size_t kind = 0; kind < amount.size(); ++kind) {
        // A kind without its template or value in the parallel arrays drops nothing.
        if (kind >= items.size() || kind >= values.size() || !items[kind]) continue;
        for (int n = 0; n < amount[kind]; ++n) {
            engine::GameObject* copy = rt.Instantiate(*items[kind]);
            if (!copy) continue;
            if (auto* item = copy->GetComponentInChildren<Item>(true))
                item->setValue(values[kind] * multiplier);
            // The scatter leans left: a × b / 100 with a in -2..1 and b in 1..99.
            const int a = rt.random().Range(-2, 2);
            const int b = rt.random().Range(1, 100);
            const engine::Vec3 at = gameObject().position();
            copy->SetPosition({at.x + static_cast<float>(a * b) / 100.f, at.y, at.z});
        }
    }
}

}  // namespace game
