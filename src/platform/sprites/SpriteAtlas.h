#pragma once

#include <string>
#include <vector>

namespace engine {

// A named list of sprites (one armor's parts, say). Fetching hands out copies, as a sprite
// taken from an atlas is a new object: each copy's name ends in "(Clone)".
class SpriteAtlas {
public:
    std::string name;
    std::vector<std::string> sprites;  // names of library sprites, in order

    int spriteCount() const { return static_cast<int>(sprites.size()); }
    std::vector<std::string> GetSprites() const;
};

}  // namespace engine
