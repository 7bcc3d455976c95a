#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/sprites/Sprite.h"
#include "platform/sprites/SpriteAtlas.h"

namespace engine {

// The sprites and atlases of one content folder, by name (content/sprites/*.json; the format is
// described in the README). Shared read-only by runtimes once loaded.
class SpriteLibrary {
public:
    // One problem of a sprite file: where it is and what is wrong.
    struct Problem {
        std::string file;
        std::string path;   // "sprites[3]", "atlases[0]"...
        std::string field;  // key inside that entry, or empty
        std::string message;
    };

    // Loads every DIR/*.json; a missing folder is no error. The palettes of all files form one;
    // an atlas may list sprites of any file. fileLabel prefixes the file names in problems.
    void LoadDirectory(const std::string& directory, const std::string& fileLabel,
                       std::vector<Problem>& problems);
    // The same from files given as text: (the name problems give the file, its text).
    void LoadTexts(const std::vector<std::pair<std::string, std::string>>& files,
                   std::vector<Problem>& problems);

    const Sprite* Find(const std::string& name) const;
    const SpriteAtlas* FindAtlas(const std::string& name) const;
    std::vector<std::string> Names() const;
    std::size_t size() const { return _sprites.size(); }
    std::size_t atlasCount() const { return _atlases.size(); }

    // For tests that build sprites in code.
    Sprite& Add(const std::string& name);
    SpriteAtlas& AddAtlas(const std::string& name, std::vector<std::string> sprites);

private:
    struct AtlasSource {
        std::string file;
        std::string path;
    };
    std::map<std::string, Sprite> _sprites;
    std::map<std::string, SpriteAtlas> _atlases;
    std::map<std::string, AtlasSource> _atlasSources;
    std::map<std::string, Color> _palette;
};

}  // namespace engine
