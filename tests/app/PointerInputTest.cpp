// Taps on the menu's locks through the desktop pointer: a closed lock takes the tap and shakes, an
// opened one (its image switched off) lets the tap through to the choice below it.
#include <gtest/gtest.h>

#include "app/desktop/PointerInput.h"
#include "app/session/InputStream.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/RectTransform.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

struct Menu {
    std::unique_ptr<engine::Runtime> rt = testing_support::MakeRuntime(testing_support::GameContent());
    InputStream stream{*rt};
    PointerInput pointer{*rt, stream};

    explicit Menu(int lockWTM) {
        rt->prefs().SetInt("ShowFirstPolicy", 1);
        rt->prefs().SetInt("UsernameIsSet", 2);
        rt->prefs().SetInt("LockWTM", lockWTM);
        stream.LoadScene("MainMenu");
        stream.Step(1.f / 60.f);
    }
    void TapOn(const char* name) {
        const engine::Vec3 at = rt->Find(name)->GetComponent<engine::RectTransform>()->screenRect().center();
        pointer.Down(at.x, at.y);
        pointer.Up(at.x, at.y);
        stream.Step(1.f / 60.f);
    }
    bool Active(const char* name) const {
        const engine::GameObject* o = rt->Find(name);
        return o && o->activeInHierarchy();
    }
};

TEST(PointerInput, AClosedLockTakesTheTapAndAnOpenedOneLetsItThrough) {
    Menu closed(0);
    closed.TapOn("WorldTourButton");
    ASSERT_TRUE(closed.Active("WorldTour1"));
    closed.TapOn("WTMummies");
    EXPECT_TRUE(closed.Active("WTLockedMummiesCaption")) << "the tap did not reach the lock";
    EXPECT_FALSE(closed.Active("WorldTour2")) << "the tap went through a closed lock";

    Menu opened(1);
    opened.TapOn("WorldTourButton");
    opened.TapOn("WTMummies");
    EXPECT_TRUE(opened.Active("WorldTour2")) << "the opened lock kept the tap";
    EXPECT_FALSE(opened.Active("WTLockedMummiesCaption"));
}

}  // namespace
}  // namespace game
