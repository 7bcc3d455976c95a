/*
 * Works on sprite names alone: one function takes the part after the last slash, the other removes
 * clone markers.
 */
#include "platform/sprites/Sprite.h"

namespace engine {

std::string_view SpritePartName(std::string_view spriteName) {
    const auto slash = spriteName.rfind('/');
    // The result is a view into the caller's text, which must outlive it.
    return slash == std::string_view::npos ? spriteName : spriteName.substr(slash + 1);
}

std::string WithoutCloneSuffix(std::string_view spriteName) {
    const std::string_view suffix = SPRITE_CLONE_SUFFIX;
    std::string out;
    out.reserve(spriteName.size());
    std::size_t at = 0;
    // Copies the stretches between markers: "A(Clone)B(Clone)" gives "AB".
    while (at < spriteName.size()) {
        const auto found = spriteName.find(suffix, at);
        if (found == std::string_view::npos) {
            out.append(spriteName.substr(at));
            break;
        }
        out.append(spriteName.substr(at, found - at));
        at = found + suffix.size();
    }
    return out;
}

}  // namespace engine
