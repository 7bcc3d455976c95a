// What a fight shows and sounds as it goes: numbers for lost and regained health, a level-up
// banner, and sounds at the moments they belong to.
#include <gtest/gtest.h>

#include "character/Character.h"
#include "level/LevelNames.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Text.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

constexpr float kFrame = 1.f / 60.f;

struct Fight {
    std::unique_ptr<engine::Runtime> rt = testing_support::MakeRuntime(testing_support::GameContent());
    Fight() {
        rt->Prefs().SetInt("HighestLevel0", 1);
        rt->LoadScene("Level1Skeletons");
        rt->FlushSceneLoad();
        rt->Step(kFrame);
    }
    Character& Player() { return *rt->Find(OBJ_PLAYER)->GetComponent<Character>(); }
    Character& Enemy() { return *rt->Find("Enemies")->GetComponentsInChildren<Character>().front(); }
    // The numbers showing now, by their texts.
    std::vector<const engine::Text*> Numbers() {
        std::vector<const engine::Text*> out;
        for (const auto& o : rt->objects())
            if (!o->destroyed() && o->name().rfind("DamageNumber", 0) == 0)
                out.push_back(o->GetComponent<engine::Text>());
        return out;
    }
    engine::GameObject* Banner() { return rt->Find("Feedback")->FindChild("LevelUpBanner"); }
    int Played(const char* sound) { return rt->Find(sound)->GetComponent<engine::AudioSource>()->playCount; }
};

}  // namespace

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
        if (c.change > 0) who.health = who.healthMax - c.change;  // hurt first, unseen: one frame
        f.rt->Step(kFrame);
        const auto before = f.Numbers().size();
        who.health += c.change;
        const int hurt = f.Played("PlayerHurt");
        f.rt->Step(kFrame);
        const auto numbers = f.Numbers();
        ASSERT_EQ(numbers.size(), before + 1) << c.what;
        const engine::Text* n = numbers.back();
        EXPECT_EQ(n->text, c.text) << c.what;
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
    f.rt->CallOperation(*f.rt->Find(OBJ_PLAYER)->GetComponent("Character"), "CheckLvlUp", {});
    f.rt->Step(kFrame);
    ASSERT_TRUE(f.Banner()->activeSelf());
    EXPECT_EQ(f.rt->Find("LevelUpText")->GetComponent<engine::Text>()->text, "Level 2!");
    EXPECT_TRUE(f.Numbers().empty()) << "the refill of a level-up is no potion";
    for (int i = 0; i < 120; ++i) f.rt->Step(kFrame);
    EXPECT_FALSE(f.Banner()->activeSelf());
}

// Played through the player's inputs: a fight sounds its jump, its fallen enemies and its end.
TEST(FightFeedback, SoundsFollowThePlay) {
    Fight f;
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
    f.rt->Find("HUD")->FindChild("FailureWindow")->SetActive(true);
    f.rt->Step(kFrame);
    f.rt->Step(kFrame);
    EXPECT_EQ(f.Played("Defeat"), 1) << "once, when the window opens";
}

}  // namespace game
