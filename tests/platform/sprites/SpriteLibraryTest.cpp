/*
 * Loads small JSON content folders through the content loader, checks the sprites, atlases and
 * errors that come out, and then builds meshes from sprites made by hand. The loading cases write
 * their files into a temporary folder first and call Load afterwards, which returns the content
 * and fills the caller's error list. The good case reads the sprite library from that content; the
 * faulty ones judge the errors. Single-fault sprite files go through one helper that demands
 * exactly one error, so a fault that is missed and a fault that is reported twice both fail. The
 * mesh cases touch no files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Content.h"
#include "platform/sprites/SpriteLibrary.h"
#include "platform/sprites/SpriteMesh.h"
#include "support/EngineRuntime.h"
#include "support/MeshArea.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Names sprite atlases, as the game's shop does.
class Wardrobe : public engine::Component {
public:
    static constexpr const char* TypeName = "Wardrobe";
    static void Reflect(engine::TypeBuilder<Wardrobe>& b) {
        // The Atlas kind marks these strings as atlas names, so a scene that lists "Gold" is
        // reported as naming an unknown sprite atlas instead of passing as plain text.
        b.Field("atlases", &Wardrobe::atlases, engine::FieldKind::Atlas);
    }
    std::vector<std::string> atlases;
};

// A content folder written by one case.
class SpriteContent {
public:
    // The subfolders are made up front because an ofstream does not create missing folders: Write
    // would then produce no file and report nothing.
    SpriteContent() {
        for (const char* sub : {"sprites", "templates", "scenes"}) fs::create_directories(_dir.File(sub));
    }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before Load reads it.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(_dir.File(rel)) << text; }
    // Wardrobe is registered on top of the engine's own types before loading, since the Shop scene
    // below names it as a component type.
    std::shared_ptr<engine::Content> Load(std::vector<engine::ContentError>& errors) {
        auto types = testing_support::EngineTypes();
        types->Register<Wardrobe>();
        return engine::Content::Load(_dir.path(), types, errors);
    }

private:
    tests::TempDir _dir;
};

// Between them the two sprites cover a named colour, a colour given as four numbers, a stated
// pivot and a missing one.
constexpr const char* kItems = R"({
  "palette": {"steel": "#c4ccd4"},
  "sprites": [
    {"name": "Iron/Torso", "size": [0.5, 0.7], "pivot": [0.5, 0], "shapes": [
      {"rect": [0, 0, 0.5, 0.7], "radius": 0.1, "fill": "steel"},
      {"circle": [0.25, 0.35], "radius": 0.1, "fill": "trim"}]},
    {"name": "Iron/ArmL", "size": [0.2, 0.5], "shapes": [
      {"polygon": [[0, 0], [0.2, 0], [0.2, 0.5], [0, 0.5]], "fill": [1, 0, 0, 0.5]}]}
  ]
})";
// Another file: its palette serves the first, its atlas lists the first file's sprites.
constexpr const char* kAtlases = R"({
  "palette": {"trim": "#ff000080"},
  "atlases": [{"name": "Iron", "sprites": ["Iron/Torso", "Iron/ArmL"]}]
})";

TEST(SpriteLibrary, LoadsShapesPalettesAndAtlasesAcrossFiles) {
    SpriteContent dir;
    dir.Write("sprites/items.json", kItems);
    dir.Write("sprites/sets.json", kAtlases);
    std::vector<engine::ContentError> errors;
    auto content = dir.Load(errors);
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    const engine::SpriteLibrary& lib = content->sprites();

    const engine::Sprite* torso = lib.Find("Iron/Torso");
    // Stops the test here, because the lines below read through the pointer.
    ASSERT_NE(torso, nullptr);
    EXPECT_EQ(torso->width, 0.5f);
    // The pivot is a fraction of the size, not a length: 0.5 on a width of 0.5 lies 0.25 from the
    // left edge.
    EXPECT_EQ(torso->pivot, (engine::SpritePoint{0.5f, 0.f}));
    ASSERT_EQ(torso->shapes.size(), 2u);
    EXPECT_EQ(torso->shapes[0].kind, engine::SpriteShape::Kind::Rect);
    // The red byte of #c4ccd4 is c4, which is 196, so the channel loads as 196 / 255, about 0.769.
    EXPECT_NEAR(torso->shapes[0].fill.r, 196.f / 255.f, 1e-6);
    EXPECT_EQ(torso->shapes[0].radius, 0.1f);
    EXPECT_EQ(torso->shapes[1].kind, engine::SpriteShape::Kind::Circle);
    // The fourth pair of digits is the alpha: #ff000080 ends in 80, which is 128, giving about
    // 0.502.
    EXPECT_NEAR(torso->shapes[1].fill.a, 128.f / 255.f, 1e-6);
    // Without a pivot a sprite turns about its centre.
    EXPECT_EQ(lib.Find("Iron/ArmL")->pivot, (engine::SpritePoint{0.5f, 0.5f}));
    EXPECT_EQ(lib.Find("Iron/ArmL")->shapes[0].points.size(), 4u);

    // Fetching hands out renamed copies; the atlas itself is unchanged.
    const engine::SpriteAtlas* iron = lib.FindAtlas("Iron");
    ASSERT_NE(iron, nullptr);
    EXPECT_EQ(iron->spriteCount(), 2);
    const std::vector<std::string> copies = {"Iron/Torso(Clone)", "Iron/ArmL(Clone)"};
    EXPECT_EQ(iron->GetSprites(), copies);
    // The second call must give the same names, so fetching neither uses the sprites up nor adds a
    // second "(Clone)".
    EXPECT_EQ(iron->GetSprites(), copies);
    EXPECT_EQ(iron->sprites, (std::vector<std::string>{"Iron/Torso", "Iron/ArmL"}));
}

// A sprite file of one fault gives exactly one error, naming the file, the entry and the key (its
// start: a deep value's key runs on with its indices), in a line of readable length.
void ExpectTheOneError(const std::string& text, const std::string& path, const std::string& field,
                       const std::string& message) {
    SpriteContent dir;
    dir.Write("sprites/bad.json", text);
    std::vector<engine::ContentError> errors;
    dir.Load(errors);
    // An assert, because errors[0] is read below. It leaves this helper alone; the caller's loop
    // goes on with its next case.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "sprites/bad.json");
    EXPECT_EQ(errors[0].path, path);
    // An empty expected field is compared in full, since a prefix of length zero would match
    // whatever field was reported. Otherwise the start is enough: "polygon" also accepts
    // "polygon[2]".
    EXPECT_EQ(field.empty() ? errors[0].field : errors[0].field.substr(0, field.size()), field);
    EXPECT_NE(errors[0].message.find(message), std::string::npos) << errors[0].message;
    EXPECT_LT(errors[0].ToString().size(), 600u);
}

// One faulty sprite file and the error it must give. The path has to match in full, the field as a
// prefix and the message as a part of the text.
struct BadSprites {
    const char* name;
    const char* text;
    const char* path;
    const char* field;
    const char* message;
};

TEST(SpriteLibrary, EveryBadEntryIsReportedWithFileEntryAndKey) {
    // The values break one rule apiece. A circle of radius 0.6 around 0.5 reaches from -0.1 to 1.1
    // in a box of 1; a corner radius of 0.2 exceeds half the rect's height of 0.2, which is 0.1;
    // the polygon's third corner, (0.5, 0.2), dents inwards. The "(Clone)" text needs the raw
    // string delimiter j, because its )" would end a plain raw string early.
    const std::vector<BadSprites> cases = {
        {"concave polygon",
         R"({"sprites": [{"name": "A", "size": [1, 1], "shapes": [{"polygon": [[0, 0], [1, 0], [0.5, 0.2], [0.5, 1]], "fill": "#000000"}]}]})",
         "sprites[0].shapes[0]", "polygon", "convex"},
        {"outside the box",
         R"({"sprites": [{"name": "A", "size": [1, 1], "shapes": [{"circle": [0.5, 0.5], "radius": 0.6, "fill": "#000000"}]}]})",
         "sprites[0].shapes[0]", "circle", "outside"},
        {"unknown colour",
         R"({"sprites": [{"name": "A", "size": [1, 1], "shapes": [{"rect": [0, 0, 1, 1], "fill": "teal"}]}]})",
         "sprites[0].shapes[0]", "fill", "colour"},
        {"two kinds in one shape",
         R"({"sprites": [{"name": "A", "size": [1, 1], "shapes": [{"rect": [0, 0, 1, 1], "circle": [0.5, 0.5], "radius": 0.1, "fill": "#000000"}]}]})",
         "sprites[0].shapes[0]", "", "exactly one"},
        {"no size", R"({"sprites": [{"name": "A", "shapes": [{"rect": [0, 0, 1, 1], "fill": "#000000"}]}]})",
         "sprites[0]", "size", "width, height"},
        {"pivot outside",
         R"({"sprites": [{"name": "A", "size": [1, 1], "pivot": [2, 0], "shapes": [{"rect": [0, 0, 1, 1], "fill": "#000000"}]}]})",
         "sprites[0]", "pivot", "0..1"},
        {"corner radius too big",
         R"({"sprites": [{"name": "A", "size": [1, 1], "shapes": [{"rect": [0, 0, 1, 0.2], "radius": 0.2, "fill": "#000000"}]}]})",
         "sprites[0].shapes[0]", "radius", "half"},
        {"clone in a name",
         R"j({"sprites": [{"name": "A(Clone)", "size": [1, 1], "shapes": [{"rect": [0, 0, 1, 1], "fill": "#000000"}]}]})j",
         "sprites[0]", "name", "(Clone)"},
        {"defined twice",
         R"({"sprites": [{"name": "A", "size": [1, 1], "shapes": [{"rect": [0, 0, 1, 1], "fill": "#000000"}]},
                         {"name": "A", "size": [1, 1], "shapes": [{"rect": [0, 0, 1, 1], "fill": "#000000"}]}]})",
         "sprites[1]", "name", "defined twice"},
        {"atlas of an unknown sprite", R"({"atlases": [{"name": "Set", "sprites": ["Nope"]}]})", "atlases[0]",
         "sprites", "unknown sprite \"Nope\""},
        {"unknown key", R"({"sprits": []})", "", "", "unknown key"},
    };
    for (const BadSprites& c : cases) {
        // Failures are raised on the helper's lines, the same for all cases; the trace adds which
        // case it was.
        SCOPED_TRACE(c.name);
        ExpectTheOneError(c.text, c.path, c.field, c.message);
    }
}

// The rules of every content file: numbers beyond a double or a float, nesting deeper than a
// sprite file can mean and oversized files are errors with their place, never a crash, and a file
// of thousands of faults shows its first hundred.
TEST(SpriteLibrary, NumbersNestingAndSizeFollowTheContentRules) {
    // Holds std::string, not pointers, because these texts are put together at run time and must
    // outlive the expressions that build them.
    struct Case {
        std::string name, text, path, field, message;
    };
    // Takes the size and the shape as JSON text, so a bad value can go into either one while the
    // rest of the entry stays valid.
    auto entry = [](const std::string& size, const std::string& shape) {
        return R"({"name": "A", "size": )" + size + R"(, "shapes": [)" + shape + "]}";
    };
    auto sprite = [&](const std::string& size, const std::string& shape) {
        return R"({"sprites": [)" + entry(size, shape) + "]}";
    };
    const std::string square = R"({"rect": [0, 0, 1, 1], "fill": "#000000"})";
    // The brackets balance, so depth is the one thing wrong here. A reader that recursed without a
    // limit could run out of stack on them.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // 1e400 is above the largest double, about 1.8e308, so the number itself is refused. 1e39 fits
    // a double but not a float, which ends near 3.4e38, so the message expected is the one for a
    // bad size. The last text holds 5 << 20 = 5242880 characters, more than the 4194304 bytes
    // allowed.
    const std::vector<Case> cases = {
        {"beyond a double", sprite("[1e400, 1]", square), "sprites[0]", "size[0]", "does not fit a double"},
        {"beyond a float", sprite("[1e39, 1]", square), "sprites[0]", "size", "width, height"},
        {"a colour beyond a float", sprite("[1, 1]", R"({"rect": [0, 0, 1, 1], "fill": [1e39, 0, 0]})"),
         "sprites[0].shapes[0]", "fill", "colour"},
        {"a deep value in a shape",
         sprite("[1, 1]", R"({"polygon": [[0, 0], [1, 0], )" + deep + R"(], "fill": "#000000"})"),
         "sprites[0].shapes[0]", "polygon[2]", "nested deeper than 16 levels"},
        {"a huge unknown key", R"({")" + std::string(100'000, 'k') + R"(": 1})", "", "", "unknown key"},
        {"a file over 4 MiB", R"({"sprites": [], "palette": {"a": ")" + std::string(5 << 20, 'x') + R"("}})",
         "", "", "larger than 4194304 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectTheOneError(c.text, c.path, c.field, c.message);
    }
    std::string many = R"({"sprites": [)";
    // The width of 0 makes each entry faulty. The comma goes in front of all entries but the
    // first, which keeps the list valid JSON.
    for (int i = 0; i < 1000; ++i) many += (i ? "," : "") + entry("[0, 1]", square);
    SpriteContent dir;
    dir.Write("sprites/many.json", many + "]}");
    std::vector<engine::ContentError> errors;
    dir.Load(errors);
    // A hundred errors and one closing line: 1000 faulty entries must not give 1000 lines.
    ASSERT_EQ(errors.size(), 101u);
    EXPECT_EQ(errors.back().message, "more than 100 errors; the rest are not shown");
}

TEST(SpriteLibrary, ContentNamingAMissingSpriteOrAtlasIsAnError) {
    SpriteContent dir;
    dir.Write("sprites/items.json", kItems);
    dir.Write("sprites/sets.json", kAtlases);
    // "Iron/Torso(Clone)" is a name handed out by an atlas, not a sprite in the library, so
    // content may not refer to it.
    dir.Write("templates/Figure.json", R"j({"components": [
        {"type": "CharacterRig", "bodySprites": ["Iron/Torso", "Iron/Leg"], "helmet": "", "shield": "Iron/ArmL"}],
      "children": [{"name": "Icon", "components": [{"type": "Image", "sprite": "Iron/Torso(Clone)"}]}]})j");
    dir.Write("scenes/Shop.json", R"({"objects": [{"name": "Shop", "components": [
        {"type": "Wardrobe", "atlases": ["Iron", "Gold"]}]}]})");
    std::vector<engine::ContentError> errors;
    dir.Load(errors);
    std::vector<std::string> lines;
    for (const auto& e : errors) lines.push_back(e.ToString());
    // Whole lines in a fixed order: the template before the scene, and the root object before its
    // child. Good names beside a bad one, as Iron/Torso is beside Iron/Leg, are not reported.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "templates/Figure.json: (root): CharacterRig.bodySprites: unknown sprite \"Iron/Leg\"",
                  "templates/Figure.json: Icon: Image.sprite: unknown sprite \"Iron/Torso(Clone)\"",
                  "scenes/Shop.json: Shop: Wardrobe.atlases: unknown sprite atlas \"Gold\"",
              }));
}

}  // namespace

namespace {

// Compares areas rather than vertices, so the check does not depend on how a shape is cut into
// triangles.
TEST(SpriteMesh, EveryShapeBecomesTrianglesAroundThePivot) {
    using engine::SpriteShape;
    constexpr float pi = 3.14159265f;
    struct Case {
        const char* name;
        SpriteShape shape;
        float area;
        float tolerance;
    };
    SpriteShape rect{SpriteShape::Kind::Rect, {}, {}, {}, 0.f, {0.f, 0.f}, {2.f, 1.f}};
    SpriteShape rounded = rect;
    rounded.radius = 0.25f;
    SpriteShape circle{SpriteShape::Kind::Circle, {}, {}, {1.f, 0.5f}, 0.5f, {}, {}};
    SpriteShape triangle{
        SpriteShape::Kind::Polygon, {}, {{0.f, 0.f}, {2.f, 0.f}, {0.f, 1.f}}, {}, 0.f, {}, {}};
    // Rounding a corner of radius 0.25 removes a square less a quarter circle. Four corners lose
    // (4 - pi) * 0.0625, about 0.054, which leaves 1.946 of 2. Curved outlines get a wider
    // tolerance because straight edges follow them only approximately.
    const std::vector<Case> cases = {
        {"rect", rect, 2.f, 1e-5f},
        {"rounded rect", rounded, 2.f - (4.f - pi) * 0.0625f, 2e-3f},
        {"circle", circle, pi * 0.25f, 5e-3f},
        {"triangle", triangle, 1.f, 1e-5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Sprite sprite;
        sprite.width = 2.f;
        sprite.height = 1.f;
        sprite.pivot = {0.5f, 0.f};
        sprite.shapes = {c.shape};
        sprite.shapes[0].fill = {1.f, 0.f, 0.f, 0.5f};
        const engine::SpriteMesh mesh = engine::BuildSpriteMesh(sprite, 64);
        EXPECT_NEAR(testing_support::MeshArea(mesh), c.area, c.tolerance);
        // With no vertices the bounds would keep their starting values, 1e9 and -1e9, and both
        // range checks below would pass.
        ASSERT_FALSE(mesh.vertices.empty());
        float minX = 1e9f, maxX = -1e9f;
        for (const auto& v : mesh.vertices) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            EXPECT_EQ(v.color, sprite.shapes[0].fill);
        }
        // The pivot sits in the middle of the box's bottom edge.
        EXPECT_GE(minX, -1.f - 1e-5f);
        // The box is 2 wide and the pivot is at half of it, so x runs from 0 - 1 to 2 - 1; the
        // small slack allows for rounding.
        EXPECT_LE(maxX, 1.f + 1e-5f);
    }
}

}  // namespace
