#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// The component types of the ad manager, the promotion counter and the promotion controller.
void RegisterAdsTypes(engine::TypeRegistry& registry);

}  // namespace game
