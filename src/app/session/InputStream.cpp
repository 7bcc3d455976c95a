/*
 * The sink, when there is one, hears of each input, scene and frame before the runtime acts on it,
 * so recorded order is call order.
 */
#include "app/session/InputStream.h"

#include "platform/core/Runtime.h"

namespace game {

InputResult InputStream::Apply(const InputEvent& event) {
    if (_sink) _sink->Input(event);
    return ApplyInput(_runtime, event);
}

void InputStream::Apply(const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) Apply(e);
}

void InputStream::LoadScene(const std::string& name) {
    if (_sink) _sink->Scene(name);
    _runtime.LoadScene(name);
    _runtime.FlushSceneLoad();
}

void InputStream::LoadEmptyScene() {
    // An empty name is what PlayReplay turns back into this call.
    if (_sink) _sink->Scene({});
    _runtime.LoadEmptyScene(EMPTY_SCENE);
}

void InputStream::Step(float frameTime) {
    if (_sink) _sink->Frame(frameTime);
    _runtime.Step(frameTime);
}

}  // namespace game
