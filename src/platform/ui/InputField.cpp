#include "platform/ui/InputField.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace engine {

void InputField::Reflect(TypeBuilder<InputField>& b) {
    b.Field("text", &InputField::text)
        .Field("interactable", &InputField::interactable)
        .Field("onEndEdit", &InputField::onEndEdit);
}

bool InputField::TypeAsPlayer(const std::string& value) {
    if (!interactable || !enabled || !gameObject().activeInHierarchy()) return false;
    text = value;
    const std::vector<Binding> copy = onEndEdit;
    for (const Binding& binding : copy) runtime().Invoke(binding);
    return true;
}

}  // namespace engine
