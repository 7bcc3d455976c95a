#include <gtest/gtest.h>

#include "level/ResultWindow.h"
#include "platform/store/MemorySaveStore.h"

namespace {

// The next stage follows the world tour's scene names and the open stages: only a stage the menu
// would start is offered.
TEST(ResultWindow, OffersTheNextOpenWorldTourStage) {
    struct Case {
        const char* scene;
        int highestStage;  // HighestStage of the scene's kind
        const char* next;
    };
    const Case cases[] = {
        {"Level1Skeletons", 2, "Level2Skeletons"},
        {"Level3Mummies", 7, "Level4Mummies"},  // an earlier stage played again
        {"Level9Wolves", 10, "Level10Wolves"},
        {"Level3Mummies", 3, ""},  // the stage itself not won yet
        {"Level10Zombies", 10, ""},
        {"Level10Zombies", 1, ""},  // the last stage sets the tour back to stage 1
        {"Tutorial", 2, ""},
        {"ArcTowerSkeletons", 2, ""},
        {"ArcEndlessWolves", 2, ""},
        {"Level3", 9, ""},
        {"Level03Mummies", 9, ""},
        {"Level0Mummies", 9, ""},
        {"LevelMummies", 9, ""},
        {"Level3Mummiesx", 9, ""},
    };
    const char* kinds[] = {"Skeletons", "Mummies", "Zombies", "Wolves"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        engine::MemorySaveStore prefs;
        for (int k = 0; k < 4; ++k)
            if (std::string(c.scene).find(kinds[k]) != std::string::npos)
                prefs.SetInt("HighestStage" + std::to_string(k), c.highestStage);
        EXPECT_EQ(game::ResultWindow::NextStageScene(c.scene, prefs), c.next);
    }
}

}  // namespace
