// The sound output opens its device at the first pump, after the window's first frame, not when it
// is made; what was asked before then is kept (the music) or dropped (effects).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/desktop/MixerAudioOutput.h"
#include "platform/synth/ClipLibrary.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

TEST(MixerAudioOutput, TheDeviceOpensAtTheFirstPumpNotBefore) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // this test's own process (ctest runs each case alone)
    const auto content = testing_support::GameContent();
    ASSERT_NE(content, nullptr);
    {
        MixerAudioOutput out(content->clips());
        out.SetVolumes(0.5f, 0.5f);
        out.Pause(false);
        for (const std::string& name : content->clips().Names()) out.Play(name, "");
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the device opened before the first frame";
        out.Pump();
        EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        out.Pump();
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the output closes what it opened";
}

}  // namespace
}  // namespace game
