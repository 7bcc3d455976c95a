#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace game {

// The tutorial's prompts: one line at a time on `label`, each for something the player should
// try ("move", "jump", "attack", "slide", "Fire", "Lightning", "Water"); a prompt goes when the
// player has done it and the next one shows. It only watches the player; the level runs as
// without it.
class TutorialPrompts : public engine::Component {
public:
    static constexpr const char* TypeName = "TutorialPrompts";
    static void Reflect(engine::TypeBuilder<TutorialPrompts>& b);

    void Start() override;
    void Update() override;

    std::vector<std::string> steps;  // what each prompt waits for
    std::vector<std::string> texts;  // what it says, by the same index
    engine::ObjectRef label;         // shows the current prompt's text
    int current = 0;                 // the prompt showing; steps.size() once all are done

private:
    bool Done(const std::string& step);
    void Show();

    float _startX = 0.f, _startY = 0.f;
};

}  // namespace game
