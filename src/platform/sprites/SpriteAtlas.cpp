/*
 * Builds the names of fetched copies by appending the clone suffix, leaving the stored list
 * unchanged.
 */
#include "platform/sprites/SpriteAtlas.h"

#include "platform/sprites/Sprite.h"

namespace engine {

std::vector<std::string> SpriteAtlas::GetSprites() const {
    std::vector<std::string> copies;
    copies.reserve(sprites.size());
    for (const std::string& s : sprites) copies.push_back(s + SPRITE_CLONE_SUFFIX);
    return copies;
}

}  // namespace engine
