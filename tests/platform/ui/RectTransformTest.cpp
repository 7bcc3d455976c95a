/*
 * Checks where UI rectangles land on the 1280x720 canvas, which image gets a tap, and which
 * rectangles the content check reports. A rectangle is placed from its parent's: the anchor picks
 * a point there, the offset moves it, and the pivot says which point of the rectangle itself lands
 * on it. Y grows upwards, and an object without a RectTransform passes on the rectangle of its
 * nearest ancestor that has one. The first two tests build live objects in a runtime, the last
 * fills in scene and template descriptions by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/EngineRuntime.h"

namespace engine {
namespace {

// The defaults put the centre of the new rectangle on the centre of its parent. The component is
// returned so that a caller can go on to set its draw order.
RectTransform& Rect(GameObject& o, Vec3 size, Vec3 offset = {}, Vec3 anchor = {0.5f, 0.5f},
                    Vec3 pivot = {0.5f, 0.5f}) {
    auto& r = o.AddComponent<RectTransform>();
    r.size = size;
    r.offset = offset;
    r.anchor = anchor;
    r.pivot = pivot;
    return r;
}

void ExpectRect(const UiRect& r, float x0, float y0, float x1, float y1) {
    EXPECT_FLOAT_EQ(r.xMin, x0);
    EXPECT_FLOAT_EQ(r.yMin, y0);
    EXPECT_FLOAT_EQ(r.xMax, x1);
    EXPECT_FLOAT_EQ(r.yMax, y1);
}

TEST(RectTransform, PlacesByAnchorPivotOffsetThroughTheParents) {
    auto rt = testing_support::MakeRuntime(testing_support::EngineContent());
    GameObject& window = rt->CreateObject("Window");
    Rect(window, {800, 400});  // centred: [240, 160]-[1040, 560]
    GameObject& back = rt->CreateObject("Back", &window);
    // The anchor {0, 1} is the top left of the window, (240, 560). The offset moves it to (270,
    // 530), and the equal pivot puts the top left corner of Back there, so it spans [270,
    // 470]-[430, 530].
    Rect(back, {160, 60}, {30, -30}, {0, 1}, {0, 1});
    GameObject& holder = rt->CreateObject("Holder", &back);  // no rect: its children use Back's
    GameObject& label = rt->CreateObject("Label", &holder);
    // Measured from the bottom right of Back, (430, 470): five to the left gives x = 425 as the
    // right edge, and the width of 20 gives 405 as the left one.
    Rect(label, {20, 10}, {-5, 0}, {1, 0}, {1, 0});

    ExpectRect(window.GetComponent<RectTransform>()->screenRect(), 240, 160, 1040, 560);
    ExpectRect(back.GetComponent<RectTransform>()->screenRect(), 270, 470, 430, 530);
    ExpectRect(label.GetComponent<RectTransform>()->screenRect(), 405, 470, 425, 480);
}

struct Scene {
    // The window has an image too, but it lies below the button and must not count as a cover. The
    // button spans [440, 310]-[640, 410], with its centre at (540, 360). The runtime is made first
    // because the raw pointers refer to objects created in it.
    Scene() : rt(testing_support::MakeRuntime(testing_support::EngineContent())) {
        GameObject& window = rt->CreateObject("Window");
        Rect(window, {1280, 720});
        window.AddComponent<Image>();
        button = &rt->CreateObject("Choice", &window);
        Rect(*button, {200, 100}, {-100, 0});
        button->AddComponent<Image>();
        rt->CreateObject("ChoiceLabel", button);
        Rect(*button->Child(0), {200, 100});
        button->Child(0)->AddComponent<Image>();  // a picture on the button is part of it
        clicks = &button->AddComponent<Button>();
    }
    // A cover over the middle of the button, as a later sibling.
    GameObject& Cover(int order = 0) {
        // Spans [470, 310]-[570, 410], so it hides the centre of the button but not the whole of
        // it.
        GameObject& cover = rt->CreateObject("Cover", button->parent());
        Rect(cover, {100, 100}, {-120, 0}).order = order;
        cover.AddComponent<Image>();
        return cover;
    }
    std::unique_ptr<Runtime> rt;
    GameObject* button;
    Button* clicks;
};

TEST(RectTransform, AnImageDrawnAboveAButtonTakesItsTaps) {
    {
        // Each block starts with a new scene, so no cover is left over from the block before.
        Scene s;
        EXPECT_FALSE(s.clicks->Covered());
        EXPECT_TRUE(s.clicks->Click());
        GameObject& cover = s.Cover();
        EXPECT_TRUE(s.clicks->Covered());
        EXPECT_FALSE(s.clicks->Click());
        EXPECT_FALSE(s.clicks->Press());
        // A switched-off image, or one that lets taps through, covers nothing.
        cover.GetComponent<Image>()->enabled = false;
        EXPECT_TRUE(s.clicks->Click());
        cover.GetComponent<Image>()->enabled = true;
        cover.GetComponent<Image>()->raycastTarget = false;
        EXPECT_TRUE(s.clicks->Click());
        // Taps are blocked again before the object is deactivated, so the next click can succeed
        // only because the object is inactive.
        cover.GetComponent<Image>()->raycastTarget = true;
        cover.SetActive(false);
        EXPECT_TRUE(s.clicks->Click());
    }
    {
        // A lower draw order puts the later sibling below the button.
        Scene s;
        // With equal orders the later sibling is on top; here 2 against 1 outweighs the sibling
        // order.
        s.button->GetComponent<RectTransform>()->order = 2;
        s.Cover(1);
        EXPECT_TRUE(s.clicks->Click());
    }
    {
        // A dialog drawn above the whole window.
        Scene s;
        GameObject& dialog = s.rt->CreateObject("Dialog");
        Rect(dialog, {600, 400}).order = 5;
        dialog.AddComponent<Image>();
        EXPECT_FALSE(s.clicks->Click());
        dialog.SetActive(false);
        EXPECT_TRUE(s.clicks->Click());
    }
}

TEST(RectTransform, ContentCheckReportsUiObjectsOutsideTheCanvas) {
    auto content = testing_support::EngineContent();
    const TypeInfo* rectType = content->types().Find(RectTransform::TypeName);
    ASSERT_NE(rectType, nullptr);
    // Leaves anchor and pivot unset, so these rectangles are placed by their centres.
    auto rectOf = [&](Vec3 size, Vec3 offset) {
        Template::ComponentDesc d;
        d.type = rectType;
        d.fields.emplace_back(rectType->FindField("size"), Value::Vector(size));
        d.fields.emplace_back(rectType->FindField("offset"), Value::Vector(offset));
        return d;
    };
    // The parent is an index into the list of nodes, and -1 marks a root.
    auto node = [](const char* name, int parent) {
        Template::Node n;
        n.name = name;
        n.parent = parent;
        return n;
    };
    Template& scene = content->AddScene("Menu");
    scene.file = "scenes/Menu.json";
    // Plain gets no rectangle, so Edge and Off are placed from Panel, whose centre is at x = 640 +
    // 440 = 1080. Edge then spans 1180 to 1280, and touching the border still counts as inside.
    // Off spans 1230 to 1330 and is reported.
    scene.nodes = {node("Canvas", -1), node("Panel", 0), node("Plain", 1), node("Edge", 2), node("Off", 2)};
    scene.nodes[0].components.push_back(rectOf({1280, 720}, {}));
    scene.nodes[1].components.push_back(rectOf({400, 200}, {440, 0}));  // right edge at 1280
    scene.nodes[3].components.push_back(rectOf({100, 100}, {150, 0}));  // inside the panel's right edge
    scene.nodes[4].components.push_back(rectOf({100, 100}, {200, 0}));  // 50 px beyond it
    Template& tmpl = content->AddTemplate("Badge");
    tmpl.file = "templates/Badge.json";
    tmpl.nodes = {node("Badge", -1), node("Icon", 0)};
    // Badge has no rectangle, so Icon is measured from the canvas: its centre is at y = 360 + 400
    // = 760, above the top at 720.
    tmpl.nodes[1].components.push_back(rectOf({100, 100}, {0, 400}));

    std::vector<ContentError> errors;
    RectTransform::CheckContent(*content, errors);
    // Templates are reported before scenes, although the scene was added first here.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(
        errors[0].ToString(),
        "templates/Badge.json: Icon: RectTransform: outside the 1280x720 canvas: [590, 710]-[690, 810]");
    EXPECT_EQ(errors[1].ToString(),
              "scenes/Menu.json: Canvas/Panel/Plain/Off: RectTransform: outside the 1280x720 canvas: [1230, "
              "310]-[1330, 410]");
}

}  // namespace
}  // namespace engine
