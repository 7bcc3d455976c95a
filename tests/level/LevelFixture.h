#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "character/Character.h"
#include "level/GUIManager.h"
#include "level/LevelManager.h"
#include "level/LevelNames.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/Text.h"
#include "state/Constants.h"
#include "support/TestRuntime.h"

namespace level_test {

constexpr float kFrame = 1.f / 60;

// The small scenes under tests/fixtures/level: a world-tour stage, a tower and an endless
// scene, each with a game manager, its four windows, a player and a start place.
inline std::shared_ptr<engine::Content> LoadFixtureContent() {
    std::vector<engine::ContentError> errors;
    auto content = engine::Content::Load(std::string(TOLLIVAR_SOURCE_DIR) + "/tests/fixtures/level",
                                         game::MakeTypeRegistry(), errors);
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    return content;
}

inline std::shared_ptr<const engine::Content> FixtureContent() {
    static std::shared_ptr<const engine::Content> content = LoadFixtureContent();
    return content;
}

// A runtime of the fixture content with the scene loaded and its first frame run.
// `before` runs ahead of the load, to seed the saved state.
inline std::unique_ptr<engine::Runtime> StartScene(
    const std::string& scene, const std::function<void(engine::Runtime&)>& before = {},
    std::shared_ptr<const engine::Content> content = FixtureContent(), std::uint64_t seed = 1) {
    auto rt = testing_support::MakeRuntime(std::move(content), seed);
    if (before) before(*rt);
    rt->LoadScene(scene);
    rt->FlushSceneLoad();
    rt->Step(kFrame);
    return rt;
}

// The fixture content with more scenes: each a copy of an existing scene under a new name, as
// the game tells its scenes apart by name only.
inline std::shared_ptr<const engine::Content> WithSceneCopies(
    const std::vector<std::pair<std::string, std::string>>& copies) {
    auto content = LoadFixtureContent();
    for (const auto& [name, from] : copies) {
        engine::Template& scene = content->AddScene(name);
        scene.nodes = content->FindScene(from)->nodes;
    }
    return content;
}

inline void RunSeconds(engine::Runtime& rt, float seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) rt.Step(kFrame);
}

template <class T>
T& ComponentOn(engine::Runtime& rt, const std::string& object) {
    engine::GameObject* o = rt.FindAny(object);
    if (!o) throw std::runtime_error("no object " + object);
    T* c = o->GetComponent<T>();
    if (!c) throw std::runtime_error("no component on " + object);
    return *c;
}

inline game::LevelManager& Level(engine::Runtime& rt) {
    return ComponentOn<game::LevelManager>(rt, "GameManager");
}
inline game::GUIManager& Gui(engine::Runtime& rt) {
    return ComponentOn<game::GUIManager>(rt, "GameManager");
}

inline std::string TextOf(engine::Runtime& rt, const std::string& object) {
    return ComponentOn<engine::Text>(rt, object).text;
}

// The code-owned fields that tests read through the reflection table, as scenarios do.
template <class T>
int IntField(const T& component, const std::string& field) {
    return component.type().FindField(field)->get(component).i;
}

}  // namespace level_test
