#pragma once

#include <set>
#include <string>
#include <utility>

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
    // Clicks that reached a button and no click sound has answered yet. They outlast a scene
    // change, so the click that opened a scene is still heard in it.
    void NoteClick() { ++_unheardClicks; }
    int TakeClicks() { return std::exchange(_unheardClicks, 0); }
    // The names a key can have; anything else is a typo no component would ever read.
    static bool IsKeyName(const std::string& key) {
        if (key == "Left" || key == "Right" || key == "Space") return true;
        return key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z';
    }

private:
    std::set<std::string> _held;
    int _unheardClicks = 0;
};

}  // namespace engine
