#pragma once

#include <set>
#include <string>

namespace engine {

// Held keyboard keys by name: "Left", "Right", "Space", or a letter.
class Input {
public:
    bool GetKey(const std::string& key) const { return _held.count(key) != 0; }
    void SetKey(const std::string& key, bool down) {
        if (down)
            _held.insert(key);
        else
            _held.erase(key);
    }
    void ReleaseAll() { _held.clear(); }

private:
    std::set<std::string> _held;
};

}  // namespace engine
