// What a fight shows and sounds as it goes: numbers for lost and regained health, a level-up
// banner, and sounds at the moments they belong to.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "character/Character.h"
#include "level/LevelNames.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

constexpr float kFrame = 1.f / 60.f;

// Starts the first skeleton level from the game's own content and runs one frame, so each test
// begins with a level already in play. Every instance owns its runtime, and nothing carries over
// between cases.
struct Fight {
    std::unique_ptr<engine::Runtime> rt = testing_support::MakeRuntime(testing_support::GameContent());
    Fight() {
        rt->prefs().SetInt("HighestLevel0", 1);
        rt->LoadScene("Level1Skeletons");
        rt->FlushSceneLoad();
        rt->Step(kFrame);
    }
    Character& Player() { return *rt->Find(OBJ_PLAYER)->GetComponent<Character>(); }
    // Takes the first character found below "Enemies"; there must be one, since front() on an
    // empty list is undefined.
    Character& Enemy() { return *rt->Find("Enemies")->GetComponentsInChildren<Character>().front(); }
    // The numbers showing now, by their texts.
    std::vector<const engine::Text*> Numbers() {
        // Matches by the start of the name and skips objects already destroyed but still listed.
        // The pointers belong to the runtime, so ask again after stepping instead of keeping them.
        std::vector<const engine::Text*> out;
        for (const auto& o : rt->objects())
            if (!o->destroyed() && o->name().rfind("DamageNumber", 0) == 0)
                out.push_back(o->GetComponent<engine::Text>());
        return out;
    }
    // Reached through its parent, which works while the banner is inactive too.
    engine::GameObject* Banner() { return rt->Find("Feedback")->FindChild("LevelUpBanner"); }
    engine::Camera& Camera() {
        for (const auto& o : rt->objects())
            if (auto* c = o->GetComponent<engine::Camera>(); c && o->activeInHierarchy()) return *c;
        throw std::runtime_error("no camera");
    }
    // A running total since the scene began, which is why tests compare it with an earlier
    // reading.
    int Played(const char* sound) { return rt->Find(sound)->GetComponent<engine::AudioSource>()->playCount; }
};

}  // namespace

// The cases write the health field directly and call no hit or potion method, so the number, its
// colour and the sound must all come from the change in health alone.
TEST(FightFeedback, NumbersRiseForLostAndRegainedHealthAndFade) {
    struct Case {
        const char* what;
        bool player;
        int change;  // of health
        const char* text;
        engine::Color color;  // the colour the number shows in
    };
    const engine::Color white{1.f, 1.f, 1.f, 1.f}, red{1.f, 0.3f, 0.25f, 1.f}, green{0.35f, 1.f, 0.4f, 1.f};
    const Case cases[] = {
        {"an enemy hit", false, -7, "7", white},
        {"the player hit", true, -12, "12", red},
        {"the player healed", true, +30, "+30", green},
    };
    for (const Case& c : cases) {
        Fight f;
        Character& who = c.player ? f.Player() : f.Enemy();
        // Healing by 30 needs 30 points of room below the maximum. The loss may show a number of
        // its own, which the count taken after the next frame already includes.
        if (c.change > 0) who.health = who.healthMax - c.change;  // hurt first, unseen: one frame
        f.rt->Step(kFrame);
        const auto before = f.Numbers().size();
        who.health += c.change;
        // Read after the preparing frame, so a sound from that first loss is not counted.
        const int hurt = f.Played("PlayerHurt");
        f.rt->Step(kFrame);
        const auto numbers = f.Numbers();
        ASSERT_EQ(numbers.size(), before + 1) << c.what;
        // Taking the last entry as the new number relies on the runtime listing objects in the
        // order they were created.
        const engine::Text* n = numbers.back();
        EXPECT_EQ(n->text, c.text) << c.what;
        // Red and green are enough to tell the three colours apart; the alpha is not compared.
        EXPECT_NEAR(n->color.r, c.color.r, 1e-4) << c.what;
        EXPECT_NEAR(n->color.g, c.color.g, 1e-4) << c.what;
        EXPECT_EQ(f.Played("PlayerHurt") - hurt, c.player && c.change < 0 ? 1 : 0) << c.what;
        for (int i = 0; i < 60; ++i) f.rt->Step(kFrame);
        EXPECT_EQ(f.Numbers().size(), 0u) << c.what << ": gone after its life";
    }
}

TEST(FightFeedback, ALevelUpShowsTheBannerAWhile) {
    Fight f;
    EXPECT_FALSE(f.Banner()->activeSelf());
    f.Player().xp = 10000;
    // The operation is looked up by its name at run time, so renaming it breaks this test without
    // a compile error.
    f.rt->CallOperation(*f.rt->Find(OBJ_PLAYER)->GetComponent("Character"), "CheckLvlUp", {});
    f.rt->Step(kFrame);
    ASSERT_TRUE(f.Banner()->activeSelf());
    EXPECT_EQ(f.rt->Find("LevelUpText")->GetComponent<engine::Text>()->text, "Level 2!");
    EXPECT_TRUE(f.Numbers().empty()) << "the refill of a level-up is no potion";
    // Two seconds of frames, by which time the banner must have hidden itself.
    for (int i = 0; i < 120; ++i) f.rt->Step(kFrame);
    EXPECT_FALSE(f.Banner()->activeSelf());
}

// Played through the player's inputs: a fight sounds its jump, its fallen enemies and its end.
TEST(FightFeedback, SoundsFollowThePlay) {
    Fight f;
    // The key stays down for ten frames, yet the jump must sound once, not once a frame.
    f.rt->input().SetKey("Space", true);
    for (int i = 0; i < 10; ++i) f.rt->Step(kFrame);
    f.rt->input().SetKey("Space", false);
    EXPECT_EQ(f.Played("Jump"), 1);
    const int deaths = f.Played("EnemyDeath");
    f.Enemy().health = 1;
    f.rt->CallOperation(*f.Enemy().gameObject().GetComponent("Character"), "death", {});
    f.rt->Step(kFrame);
    EXPECT_EQ(f.Played("EnemyDeath"), deaths + 1);
    EXPECT_EQ(f.Played("Defeat"), 0);
    // The window is opened by hand without a lost fight: the sound follows the window, and the
    // second frame shows that it does not repeat while the window stays open.
    f.rt->Find("HUD")->FindChild("FailureWindow")->SetActive(true);
    f.rt->Step(kFrame);
    f.rt->Step(kFrame);
    EXPECT_EQ(f.Played("Defeat"), 1) << "once, when the window opens";
}

// A heavy hit holds the drawn world a moment and shakes the view, dying away; a light one does
// neither, and the camera's own fields stay as they were.
TEST(FightFeedback, AHeavyHitHoldsAndShakesTheView) {
    struct Case {
        const char* what;
        bool player;
        float share;  // of the figure's most health lost in one hit
        bool heavy;
    };
    // The shares fix the limits loosely: for an enemy it lies between a tenth and three tenths of
    // its most health, for the player at a quarter or below.
    const Case cases[] = {
        {"a light hit on an enemy", false, 0.1f, false},
        {"a heavy hit on an enemy", false, 0.3f, true},
        {"a heavy hit on the player", true, 0.25f, true},
    };
    for (const Case& c : cases) {
        Fight f;
        Character& who = c.player ? f.Player() : f.Enemy();
        engine::Camera& camera = f.Camera();
        const float ppu = camera.pixelsPerUnit, minX = camera.minX, maxX = camera.maxX;
        // Adding 0.5 rounds to the nearest point instead of down: a quarter of 90 is 22.5 and
        // becomes 23.
        who.health -= static_cast<int>(c.share * static_cast<float>(who.healthMax) + 0.5f);
        f.rt->Step(kFrame);
        EXPECT_EQ(camera.hold, c.heavy) << c.what;
        float most = 0.f;
        for (int i = 0; i < 10; ++i) {
            // Sampled before the step, so the frame of the hit itself is included. The largest
            // value counts because a shake may pass through zero.
            most = std::max(most, std::abs(camera.shakeX) + std::abs(camera.shakeY));
            f.rt->Step(kFrame);
        }
        EXPECT_EQ(most > 1.f, c.heavy) << c.what << ": shook by " << most;
        EXPECT_FALSE(camera.hold) << c.what << ": the hold is brief";
        for (int i = 0; i < 30; ++i) f.rt->Step(kFrame);
        // The shake must end at exactly zero, or the view would stay shifted after the fight.
        EXPECT_EQ(camera.shakeX, 0.f) << c.what;
        EXPECT_EQ(camera.shakeY, 0.f) << c.what;
        EXPECT_EQ(camera.pixelsPerUnit, ppu);
        EXPECT_EQ(camera.minX, minX);
        EXPECT_EQ(camera.maxX, maxX);
    }
}

// A coin and an orb picked up fly from where they lay to the coin counter and are gone when they
// arrive; a drop removed without a pickup flies nowhere.
TEST(FightFeedback, PickedUpDropsFlyToTheCounter) {
    Fight f;
    engine::GameObject* player = f.rt->Find(OBJ_PLAYER);
    const auto flyers = [&](const char* name) {
        std::vector<const engine::RectTransform*> out;
        for (const auto& o : f.rt->objects())
            if (!o->destroyed() && o->name().rfind(name, 0) == 0)
                out.push_back(o->GetComponent<engine::RectTransform>());
        return out;
    };
    const engine::Vec3 beside = player->position() + engine::Vec3{6.f, 1.f, 0.f};
    engine::GameObject* lost = f.rt->Instantiate(*f.rt->content().FindTemplate("Coin"), beside);
    // The coin lies there for a frame first, so it is a real removal that must start no flyer.
    f.rt->Step(kFrame);
    f.rt->Destroy(lost);
    f.rt->Step(kFrame);
    EXPECT_TRUE(flyers("CoinFlyer").empty()) << "not picked up";

    // Both drops start six units away from the player and are moved onto him a frame later, which
    // makes the pickup happen at a known moment.
    for (const char* drop : {"Coin", "XPOrb"}) f.rt->Instantiate(*f.rt->content().FindTemplate(drop), beside);
    f.rt->Step(kFrame);
    for (const char* tag : {TAG_COIN, TAG_XP})
        for (engine::GameObject* o : f.rt->FindAllWithTag(tag))
            o->SetPosition(player->position() + engine::Vec3{0.f, 1.f, 0.f});
    f.rt->Step(kFrame);
    f.rt->Step(kFrame);
    ASSERT_EQ(flyers("CoinFlyer").size(), 1u);
    ASSERT_EQ(flyers("XPFlyer").size(), 1u);
    const engine::UiRect counter =
        f.rt->Find("CoinsText")->GetComponent<engine::RectTransform>()->screenRect();
    const engine::Vec3 to{(counter.xMin + counter.xMax) / 2.f, (counter.yMin + counter.yMax) / 2.f, 0.f};
    // Comparing the offset with a screen position is meaningful only while flyers are placed from
    // the screen's origin.
    const auto far = [&](const engine::RectTransform* r) {
        return std::hypot(r->offset.x - to.x, r->offset.y - to.y);
    };
    const float start = far(flyers("CoinFlyer").front());
    EXPECT_GT(start, 100.f) << "starts where the coin lay, not at the counter";
    float last = start;
    for (int i = 0; i < 20; ++i) {
        f.rt->Step(kFrame);
        if (flyers("CoinFlyer").empty()) break;
        const float now = far(flyers("CoinFlyer").front());
        // The small margin allows for rounding; a frame without movement passes as well.
        EXPECT_LE(now, last + 1e-3f) << "frame " << i;
        last = now;
    }
    // If the flyer arrived early, this is its distance in the last frame it was seen.
    EXPECT_LT(last, start / 2.f);
    for (int i = 0; i < 30; ++i) f.rt->Step(kFrame);
    EXPECT_TRUE(flyers("CoinFlyer").empty());
    EXPECT_TRUE(flyers("XPFlyer").empty());
}

}  // namespace game
