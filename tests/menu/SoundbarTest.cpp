#include <gtest/gtest.h>

#include "menu/SceneNames.h"
#include "menu/Soundbar.h"
#include "platform/audio/AudioOutput.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/AudioSource.h"
#include "support/TestRuntime.h"

namespace {

// The clips a music object in an empty scene of that name plays when the scene starts.
std::vector<std::string> PlayedIn(const std::string& scene, std::size_t tracks = 11) {
    auto rt = testing_support::MakeRuntime(testing_support::EmptyContent());
    rt->LoadEmptyScene(scene);
    engine::GameObject& music = rt->CreateObject("Music");
    music.AddComponent<engine::AudioSource>().clip = "Preset";
    auto& bar = music.AddComponent<game::Soundbar>();
    for (std::size_t i = 0; i < tracks; ++i) bar.soundtrack.push_back("T" + std::to_string(i));
    rt->Step(1.f / 60);
    rt->Step(1.f / 60);
    std::vector<std::string> played;
    for (const auto& p : dynamic_cast<engine::RecordingAudioOutput&>(rt->audio()).played()) {
        EXPECT_EQ(p.source, "Music");
        played.push_back(p.clip);
    }
    return played;
}

TEST(Soundbar, EverySceneOfTheGamePlaysItsTrack) {
    const auto scenes = menu_test::AllScenesWithTracks();
    ASSERT_EQ(scenes.size(), 50u);
    for (const auto& [scene, track] : scenes) {
        SCOPED_TRACE(scene);
        EXPECT_EQ(PlayedIn(scene), std::vector<std::string>{"T" + std::to_string(track)});
    }
}

TEST(Soundbar, NamesOutsideTheRulesKeepThePresetClip) {
    // No rule: the source's own clip. A rule whose track is missing from a short list likewise.
    EXPECT_EQ(PlayedIn("Credits"), std::vector<std::string>{"Preset"});
    EXPECT_EQ(PlayedIn("Level7Wolves", 5), std::vector<std::string>{"Preset"});
    EXPECT_EQ(PlayedIn("Level3Wolves", 5), std::vector<std::string>{"T3"});
    // First match wins: a menu name holding a stage name is still the menu.
    EXPECT_EQ(PlayedIn("Level2Menu"), std::vector<std::string>{"T0"});
}

}  // namespace
