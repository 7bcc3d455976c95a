#include "menu/Soundbar.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/AudioSource.h"

namespace game {

namespace {

struct MusicRule {
    const char* contains;
    int index;
};

// First match wins. "Level10" comes before "Level1", which it contains.
constexpr MusicRule MUSIC_RULES[] = {
    {"Menu", 0},   {"Level10", 10}, {"Level2", 2}, {"Level3", 3},   {"Level4", 4},
    {"Level5", 5}, {"Level6", 6},   {"Level7", 7}, {"Level8", 8},   {"Level9", 9},
    {"Level1", 1}, {"Endless", 10}, {"Tower", 9},  {"Tutorial", 1},
};

}  // namespace

void Soundbar::Reflect(engine::TypeBuilder<Soundbar>& b) {
    b.Field("soundtrack", &Soundbar::soundtrack, engine::FieldKind::Clip);
}

int Soundbar::SoundtrackIndex(const std::string& scene) {
    for (const MusicRule& rule : MUSIC_RULES)
        if (scene.find(rule.contains) != std::string::npos) return rule.index;
    return -1;
}

void Soundbar::Start() {
    auto* source = gameObject().GetComponent<engine::AudioSource>();
    if (!source) return;
    const int index = SoundtrackIndex(runtime().sceneName());
    // A scene with no rule, or a shorter list than the rule needs, keeps the source's own clip.
    if (index >= 0 && static_cast<std::size_t>(index) < soundtrack.size()) source->clip = soundtrack[index];
    source->Play();
}

}  // namespace game
