#include "app/desktop/PointerInput.h"

#include "app/session/AdPlaceholder.h"
#include "app/session/InputStream.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Toggle.h"

namespace game {

namespace {

bool IsControl(const engine::GameObject& o) {
    if (const auto* button = o.GetComponent<engine::Button>()) return button->Shown();
    return o.GetComponent<engine::Toggle>() || o.GetComponent<engine::InputField>();
}

}  // namespace

engine::GameObject* PointerInput::ControlAt(float x, float y) const {
    // A tap lands on the topmost thing drawn there that takes taps: a control, or an image that
    // covers what is below it. From an image it goes to the nearest control above it in the
    // hierarchy (a button's icon belongs to the button); labels take no taps.
    const engine::Vec3 point{x, y, 0.f};
    engine::GameObject* top = nullptr;
    for (engine::GameObject* o : engine::RectTransform::InDrawOrder(_runtime)) {
        if (!o->GetComponent<engine::RectTransform>()->screenRect().Contains(point)) continue;
        const auto* image = o->GetComponent<engine::Image>();
        if (IsControl(*o) || (image && image->enabled && image->raycastTarget)) top = o;
    }
    for (engine::GameObject* o = top; o; o = o->parent())
        if (IsControl(*o)) return o;
    return nullptr;
}

engine::GameObject* PointerInput::editing() const {
    engine::GameObject* field = _editing.get();
    const auto* f = field ? field->GetComponent<engine::InputField>() : nullptr;
    return f && f->enabled && f->interactable && field->activeInHierarchy() ? field : nullptr;
}

engine::GameObject* PointerInput::SubmitButton() const {
    engine::GameObject* field = editing();
    const auto* f = field ? field->GetComponent<engine::InputField>() : nullptr;
    return f ? f->submit.get() : nullptr;
}

void PointerInput::Down(float x, float y) {
    engine::GameObject* target = ControlAt(x, y);
    if (!editing()) _editing = {};
    // The field's own confirm button submits it without taking the keyboard away.
    if (_editing && _editing.get() != target && target != SubmitButton()) EndEdit();
    _pressed = target ? target->ref() : engine::ObjectRef{};
    if (target && target->GetComponent<engine::Button>())
        _stream.Apply({InputEvent::Kind::Press, target->Path(), {}});
}

void PointerInput::Up(float x, float y) {
    engine::GameObject* pressed = _pressed.get();
    _pressed = {};
    if (!pressed) return;
    const bool over = ControlAt(x, y) == pressed;
    const std::string path = pressed->Path();
    if (pressed->GetComponent<engine::Button>()) {
        _stream.Apply({InputEvent::Kind::Release, path, {}});
        // The ad's skip button is no control of the game: its click is the skip itself.
        if (over && path == AD_SKIP_BUTTON)
            _stream.Apply({InputEvent::Kind::AdSkip, {}, {}});
        else if (over)
            _stream.Apply({InputEvent::Kind::Click, path, {}});
    }
    if (!over) return;
    if (auto* t = pressed->GetComponent<engine::Toggle>())
        _stream.Apply({InputEvent::Kind::Toggle, path, t->isOn ? "off" : "on"});
    if (auto* f = pressed->GetComponent<engine::InputField>(); f && f->interactable && !editing()) {
        _editing = pressed->ref();
        _editText = f->text;
    }
}

void PointerInput::Text(const std::string& utf8) {
    if (!editing()) return;
    _editText += utf8;
    Edited();
}

void PointerInput::Backspace() {
    if (!editing()) return;
    PopUtf8(_editText);
    Edited();
}

void PointerInput::Edited() {
    _stream.Apply({InputEvent::Kind::Edit, _editing->Path(), _editText});
}

void PointerInput::Return() {
    if (!editing()) return;
    if (engine::GameObject* submit = SubmitButton())
        _stream.Apply({InputEvent::Kind::Click, submit->Path(), {}});
    else
        EndEdit();
}

void PointerInput::EndEdit() {
    engine::GameObject* field = _editing.get();
    _editing = {};
    if (!field) return;
    _stream.Apply({InputEvent::Kind::Type, field->Path(), _editText});
    _editText.clear();
}

void PopUtf8(std::string& text) {
    if (text.empty()) return;
    std::size_t i = text.size() - 1;
    // Continuation bytes are 10xxxxxx; step back to the lead byte.
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    text.erase(i);
}

}  // namespace game
