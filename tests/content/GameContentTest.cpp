// The game's own content as the engine loads it: no errors, every sprite builds, every clip sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/session/GameTypes.h"
#include "platform/core/Content.h"
#include "platform/sprites/SpriteLibrary.h"
#include "platform/sprites/SpriteMesh.h"
#include "platform/synth/ClipLibrary.h"
#include "platform/synth/Synthesizer.h"
#include "support/MeshArea.h"
#include "support/TestRuntime.h"

namespace {

TEST(ContentValidation, TheGamesOwnContentHasNoErrors) {
    std::vector<engine::ContentError> errors;
    auto content = engine::Content::Load(TOLLIVAR_CONTENT_DIR, game::MakeTypeRegistry(), errors);
    // Reports each error as its own failure, so one run lists them all.
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
}

TEST(SpriteMesh, EverySpriteOfTheGameBuilds) {
    std::vector<engine::ContentError> errors;
    auto content = engine::Content::Load(TOLLIVAR_CONTENT_DIR, game::MakeTypeRegistry(), errors);
    const engine::SpriteLibrary& lib = content->sprites();
    // Guards the loop below, which would pass without checking anything if the library were empty.
    EXPECT_GT(lib.size(), 100u);
    for (const std::string& name : lib.Names()) {
        const engine::Sprite& sprite = *lib.Find(name);
        const engine::SpriteMesh mesh = engine::BuildSpriteMesh(sprite);
        EXPECT_EQ(mesh.indices.size() % 3, 0u) << name;
        // The cast turns a negative index into a huge number, so this one comparison catches both
        // ends of the range.
        for (int i : mesh.indices) EXPECT_LT(static_cast<std::size_t>(i), mesh.vertices.size()) << name;
        // Nothing reaches outside the sprite's box.
        for (const auto& v : mesh.vertices) {
            // Vertices are measured from the pivot; adding the pivot's share of the size moves
            // them to 0..width. With width 2 and pivot 0.5, x from -1 to 1 becomes 0 to 2.
            EXPECT_GE(v.x + sprite.pivot.x * sprite.width, -1e-3f) << name;
            EXPECT_LE(v.x + sprite.pivot.x * sprite.width, sprite.width + 1e-3f) << name;
            EXPECT_GE(v.y + sprite.pivot.y * sprite.height, -1e-3f) << name;
            EXPECT_LE(v.y + sprite.pivot.y * sprite.height, sprite.height + 1e-3f) << name;
        }
        // An empty mesh passes every check above, and this one catches it.
        EXPECT_GT(testing_support::MeshArea(mesh), 0.f) << name;
    }
}

// The game's own clips: eleven distinct soundtracks, and every clip the content names exists.
TEST(ClipLibrary, GameContentHasElevenDistinctSoundtracks) {
    const auto& clips = testing_support::GameContent()->clips();
    std::set<std::string> tunes;
    for (int i = 0; i <= 10; ++i) {
        const engine::SynthClip* c = clips.Find("Soundtrack" + std::to_string(i));
        ASSERT_NE(c, nullptr) << i;
        EXPECT_TRUE(c->loop) << i;
        EXPECT_GT(c->DurationSeconds(), 5.f) << i;
        // A tune is compared by its tempo and the pitch and length of its notes in order. Equal
        // tunes collapse into one entry of the set, so eleven entries mean that no two are alike;
        // other clip settings do not count.
        std::string notes;
        for (const auto& t : c->tracks)
            for (const auto& n : t.notes)
                notes += std::to_string(n.midi) + ":" + std::to_string(n.beats) + " ";
        tunes.insert(std::to_string(c->tempo) + notes);
    }
    EXPECT_EQ(tunes.size(), 11u);
    for (const char* sfx : {"Coin", "XP", "Fire", "Lightning", "Water", "LevelUp", "Hit"})
        EXPECT_NE(clips.Find(sfx), nullptr) << sfx;
}

TEST(Synthesizer, EveryClipOfTheGameRendersAudibly) {
    const auto& clips = testing_support::GameContent()->clips();
    for (const std::string& name : clips.Names()) {
        SCOPED_TRACE(name);
        const engine::SynthClip* clip = clips.Find(name);
        const auto samples = engine::Synthesize(*clip, 8000);
        // At 8000 samples a second, a two-second clip must give at least 16000; a longer tail is
        // allowed.
        EXPECT_GE(samples.size(), static_cast<std::size_t>(clip->DurationSeconds() * 8000));
        float peak = 0.f;
        // Samples swing to both sides of zero, so the peak is taken from absolute values.
        for (float s : samples) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.05f);
    }
}

}  // namespace
