/*
 * Starts the scenes from AllScenesWithTracks one by one, each in a fresh runtime on the game's
 * content, and steps them without input. Faults are read afterwards from the runtime's log, and
 * the music from the recorded audio output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/SceneNames.h"
#include "platform/audio/AudioOutput.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "support/TestRuntime.h"

using engine::Runtime;

namespace {

// Lines the engine writes when content or code goes wrong.
bool IsErrorLine(const std::string& line) {
    // Only the start of a line counts, so these words further along a line are no error.
    for (const char* start : {"Exception", "Scene not found", "No operation", "No component", "No animation"})
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

class EveryScene : public testing::TestWithParam<menu_test::SceneTrack> {};

// Each scene loads, runs three seconds with nobody at the keys, writes no error line, plays its
// soundtrack on "Music" and keeps its clouds drifting.
TEST_P(EveryScene, LoadsAndRunsHeadless) {
    const auto& [scene, track] = GetParam();
    ASSERT_TRUE(testing_support::GameContent()->FindScene(scene)) << scene;
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->LoadScene(scene);
    rt->FlushSceneLoad();
    engine::GameObject* cloud = rt->Find("CloudStripNear");
    // Taken before the first step, as the drift is measured against it.
    const float cloudStart = cloud ? cloud->position().x : 0.f;
    // 180 frames of 1/60 second make the three seconds.
    for (int frame = 0; frame < 180; ++frame) rt->Step(1.f / 60);

    EXPECT_EQ(rt->sceneName(), scene);
    for (const std::string& line : rt->log().Lines()) EXPECT_FALSE(IsErrorLine(line)) << line;
    const auto& played = dynamic_cast<engine::RecordingAudioOutput&>(rt->audio()).played();
    const bool fighting = scene != "MainMenu";
    // The main menu may lack a "Music" object; then its soundtrack is not checked.
    if (fighting || rt->FindAny("Music")) {
        std::vector<std::string> music;
        for (const auto& p : played)
            if (p.source == "Music") music.push_back(p.clip);
        // The list must hold exactly one clip, so a soundtrack started twice fails as well.
        EXPECT_EQ(music, std::vector<std::string>{"Soundtrack" + std::to_string(track)});
    }
    if (fighting) {
        ASSERT_NE(cloud, nullptr);
        EXPECT_GT(rt->Find("CloudStripNear")->position().x, cloudStart);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, EveryScene, testing::ValuesIn(menu_test::AllScenesWithTracks()),
                         [](const testing::TestParamInfo<menu_test::SceneTrack>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must be unique.
                             return info.param.scene;
                         });

}  // namespace
