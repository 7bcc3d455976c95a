#include <gtest/gtest.h>

#include "menu/SceneLoader.h"
#include "state/Constants.h"

namespace game {
namespace {

struct LevelCase {
    const char* button;
    int mode;
    int kind;
    const char* scene;
};

TEST(SceneLoader, ComposesTheFightingSceneFromModeAndKind) {
    const LevelCase cases[] = {
        {"Level1", GM_WORLDTOUR, ET_SKELETONS, "Level1Skeletons"},
        {"Level3", GM_WORLDTOUR, ET_ZOMBIES, "Level3Zombies"},
        {"Level10", GM_WORLDTOUR, ET_WOLVES, "Level10Wolves"},
        {"Level1", GM_ARCADE_ENDLESS, ET_SKELETONS, "ArcEndlessSkeletons"},
        {"", GM_ARCADE_ENDLESS, ET_WOLVES, "ArcEndlessWolves"},
        {"Level4", GM_ARCADE_TOWER, ET_MUMMIES, "ArcTowerMummies"},
        // The other modes pass the button's name on, as the world tour does.
        {"Level2", GM_ARCADE, ET_MUMMIES, "Level2Mummies"},
        {"Level2", GM_ONLINE, ET_ZOMBIES, "Level2Zombies"},
        // A number that is no kind appends nothing.
        {"Level7", GM_WORLDTOUR, 5, "Level7"},
        {"Level7", GM_WORLDTOUR, -1, "Level7"},
        {"", GM_ARCADE_TOWER, 4, "ArcTower"},
    };
    for (const LevelCase& c : cases)
        EXPECT_EQ(SceneLoader::LevelName(c.button, c.mode, c.kind), c.scene)
            << c.button << " " << c.mode << " " << c.kind;
}

}  // namespace
}  // namespace game
