/*
 * Applies one player input to the running game and maps input kinds to their words and back.
 * ApplyInput handles keys, lost focus and ad skips first, as they name no object; the other kinds
 * look up their object and then the control on it. A missing object or control is returned as its
 * own result, while a control that refuses the input gives Ignored and a log line.
 */
#include "app/session/InputEvent.h"

#include <iterator>

#include "platform/ads/LocalAdService.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"

namespace game {

using engine::GameObject;
using Kind = InputEvent::Kind;

namespace {

// Indexed by the value of Kind, so the order must match the enum: Click is 2 and gives "click". A
// new kind needs its word at the same position.
constexpr const char* KIND_WORDS[] = {"key-down", "key-up", "click", "press",      "release",
                                      "toggle",   "type",   "edit",  "focus-lost", "ad-skip"};

// Away from the window the player's releases never arrive: nothing may stay held.
void ReleaseEverything(engine::Runtime& rt) {
    rt.input().ReleaseAll();
    // Collected first: a release's handler may add or remove objects.
    std::vector<engine::ObjectRef> held;
    for (const auto& o : rt.objects())
        if (const auto* b = o->destroyed() ? nullptr : o->GetComponent<engine::Button>(); b && b->pressed)
            held.push_back(o->ref());
    // The references are resolved again for each button, since an earlier release may have removed
    // the object or its button.
    for (const engine::ObjectRef& ref : held)
        if (GameObject* o = ref.get())
            if (auto* b = o->GetComponent<engine::Button>()) b->Release();
}

InputResult SkipVideo(engine::Runtime& rt) {
    auto* ads = dynamic_cast<engine::LocalAdService*>(&rt.ads());
    // EndVideo returning false means there was no video to skip; that is logged and ignored, not
    // treated as an error.
    if (ads && ads->EndVideo(engine::ShowResult::Skipped)) return InputResult::Done;
    rt.log().Write("ad-skip ignored: no video plays");
    return InputResult::Ignored;
}

}  // namespace

const char* InputKindWord(Kind kind) {
    return KIND_WORDS[static_cast<int>(kind)];
}

// On an unknown word `kind` is left untouched, so callers must test the result or pass only listed
// words.
bool InputKindFromWord(const std::string& word, Kind& kind) {
    for (std::size_t i = 0; i < std::size(KIND_WORDS); ++i)
        if (word == KIND_WORDS[i]) {
            kind = static_cast<Kind>(i);
            return true;
        }
    return false;
}

bool InputHasTarget(Kind kind) {
    return kind != Kind::FocusLost && kind != Kind::AdSkip;
}

bool InputHasText(Kind kind) {
    return kind == Kind::Toggle || kind == Kind::Type || kind == Kind::Edit;
}

InputResult ApplyInput(engine::Runtime& rt, const InputEvent& e) {
    if (e.kind == Kind::KeyDown || e.kind == Kind::KeyUp) {
        // The target is a key name here, so it must not reach the object lookup below.
        rt.input().SetKey(e.target, e.kind == Kind::KeyDown);
        return InputResult::Done;
    }
    if (e.kind == Kind::FocusLost) {
        ReleaseEverything(rt);
        return InputResult::Done;
    }
    if (e.kind == Kind::AdSkip) return SkipVideo(rt);
    GameObject* o = rt.FindPath(e.target);
    if (!o) return InputResult::NoObject;
    bool done = false;
    switch (e.kind) {
        case Kind::Click:
        case Kind::Press:
        case Kind::Release: {
            auto* b = o->GetComponent<engine::Button>();
            if (!b) return InputResult::NoControl;
            // The control itself decides whether it accepts the input, and its answer becomes Done
            // or Ignored.
            done = e.kind == Kind::Click ? b->Click() : e.kind == Kind::Press ? b->Press() : b->Release();
            if (!done)
                rt.log().Write(std::string(KIND_WORDS[static_cast<int>(e.kind)]) + " ignored: " + e.target +
                               " is not active and interactable");
            break;
        }
        case Kind::Toggle: {
            auto* t = o->GetComponent<engine::Toggle>();
            if (!t) return InputResult::NoControl;
            // Any text other than "on" switches the toggle off.
            done = t->SetAsPlayer(e.text == "on");
            if (!done) rt.log().Write("toggle ignored: " + e.target + " is not usable");
            break;
        }
        case Kind::Type:
        case Kind::Edit: {
            auto* f = o->GetComponent<engine::InputField>();
            if (!f) return InputResult::NoControl;
            // Type hands over the finished text and Edit the text so far, so the field can tell
            // the end of an edit from a step within it.
            done = e.kind == Kind::Type ? f->TypeAsPlayer(e.text) : f->EditAsPlayer(e.text);
            if (!done)
                rt.log().Write(std::string(InputKindWord(e.kind)) + " ignored: " + e.target +
                               " is not usable");
            break;
        }
        // The remaining kinds have returned above, so nothing is left to do here.
        default:
            break;
    }
    return done ? InputResult::Done : InputResult::Ignored;
}

}  // namespace game
