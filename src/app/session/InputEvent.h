#pragma once

#include <string>
#include <vector>

namespace engine {
class Runtime;
}

namespace game {

// One thing the player did: a key held or let go, a control clicked, pressed, released, toggled
// or typed into, the game's window left (focus lost) or an ad's video skipped. Every front end (the
// scenario runner, the bot, the desktop game) turns its input into these and applies them at the
// start of a frame, so one list per frame is the whole input of a run and can be recorded and
// played back.
struct InputEvent {
    // Type: the text an edit ended with; Edit: the text while it is being typed, letter by letter.
    // FocusLost: every held key and control is let go (their releases happen away from the game);
    // AdSkip: the playing video ends as skipped. Neither has a target.
    enum class Kind { KeyDown, KeyUp, Click, Press, Release, Toggle, Type, Edit, FocusLost, AdSkip };
    Kind kind = Kind::KeyDown;
    std::string target;  // a key name, or an object name or path "Parent/Child"
    std::string text;    // Toggle: "on" or "off"; Type, Edit: the text

    bool operator==(const InputEvent&) const = default;
};

// The event's word in scripts and replay files ("key-down", "click", ...), and back.
const char* InputKindWord(InputEvent::Kind kind);
bool InputKindFromWord(const std::string& word, InputEvent::Kind& kind);
// Whether an event of that kind names a target, and whether it carries a text.
bool InputHasTarget(InputEvent::Kind kind);
bool InputHasText(InputEvent::Kind kind);

// What applying an event did. A control that is inactive or not interactable ignores the event
// as it would ignore the player, and a log line says so ("click ignored: ...").
enum class InputResult { Done, Ignored, NoObject, NoControl };

InputResult ApplyInput(engine::Runtime& runtime, const InputEvent& event);

}  // namespace game
