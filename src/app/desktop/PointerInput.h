#pragma once

#include <string>

#include "platform/core/Ref.h"

namespace engine {
class Runtime;
class GameObject;
}  // namespace engine

namespace game {

class InputStream;

// Taps and typing on the UI, in canvas pixels (origin bottom left, y up, as the UI rects are):
// a press works the control under the pointer, a release over the same control clicks it, and a
// tapped input field takes the typed text, letter by letter, until a tap elsewhere ends the edit
// (or Return, for a field without a confirm button). Return and a tap on the field's confirm button
// submit it; the field keeps the keyboard until its window closes, so a refused entry is
// corrected at once.
class PointerInput {
public:
    // Every control it works goes through the stream, so a recording sees it.
    PointerInput(engine::Runtime& runtime, InputStream& stream) : _runtime(runtime), _stream(stream) {}

    void Down(float x, float y);
    void Up(float x, float y);
    // Typing into the focused input field (UTF-8).
    void Text(const std::string& utf8);
    void Backspace();
    void Return();
    // The window lost focus: a press held then ends with no click.
    void Cancel() { _pressed = {}; }

    // The field being edited and its text so far, for the caret; none once that field is gone or
    // hidden.
    engine::GameObject* editing() const;
    const std::string& editText() const { return _editText; }

private:
    engine::GameObject* ControlAt(float x, float y) const;
    void EndEdit();
    void Edited();
    // The confirm button of the field being edited, if it has one.
    engine::GameObject* SubmitButton() const;

    engine::Runtime& _runtime;
    InputStream& _stream;
    engine::ObjectRef _pressed;
    engine::ObjectRef _editing;
    std::string _editText;
};

// Removes the last UTF-8 character of text (not just its last byte).
void PopUtf8(std::string& text);

}  // namespace game
