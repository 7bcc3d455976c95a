// Which renderer the window asks SDL for, from what the machine tells without a GL context.
#include <gtest/gtest.h>

#include "app/desktop/RendererChoice.h"

namespace game {
namespace {

struct Case {
    const char* what;
    RendererSignals signals;
    RendererKind expected;
};

// The rows fix which signal wins. A driver the user named comes first: opengles2 stays accelerated
// although Mesa's variable is 1 and no node exists. Under x11 and wayland Mesa's variable comes
// next, and the node flags decide where it does not ask for the CPU.
TEST(RendererChoice, SoftwareOnlyWhereOpenGlWouldRunOnTheCpu) {
    using K = RendererKind;
    // The two flags that end a row's signals are whether a GPU node exists and whether this user
    // may open it. With true and false x11 stays accelerated, but wayland falls back to software.
    const Case cases[] = {
        {"a Linux desktop with a render node", {"", "x11", "", true, true}, K::Accelerated},
        {"X opens a node this user may not", {"", "x11", "", true, false}, K::Accelerated},
        {"wayland with a render node", {"", "wayland", "", true, true}, K::Accelerated},
        {"wayland with a node this user may not open", {"", "wayland", "", true, false}, K::Software},
        {"no GPU node", {"", "x11", "", false, false}, K::Software},
        {"no GPU node under wayland", {"", "wayland", "", false, false}, K::Software},
        {"Mesa told to rasterise on the CPU", {"", "x11", "1", true, true}, K::Software},
        {"told so in words", {"", "wayland", "True", true, true}, K::Software},
        {"told not to", {"", "x11", "0", true, true}, K::Accelerated},
        {"told not to in words", {"", "x11", "false", true, true}, K::Accelerated},
        {"the user's driver wins over no node", {"opengl", "x11", "", false, false}, K::Accelerated},
        {"the user's driver wins over Mesa's variable",
         {"opengles2", "x11", "1", false, false},
         K::Accelerated},
        {"video drivers the nodes say nothing of", {"", "cocoa", "", false, false}, K::Accelerated},
        {"windows", {"", "windows", "1", false, false}, K::Accelerated},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseRenderer(c.signals), c.expected) << c.what;
}

}  // namespace
}  // namespace game
