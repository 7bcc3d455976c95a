/*
 * Feeds faulty JSON files to engine::Content::Load and checks that each fault is reported with its
 * file, object path, field and a fitting message. Every case gets a temporary content folder of
 * its own, and loading collects errors in a list instead of stopping the test. The last test loads
 * the game's real content in the same way and expects an empty list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/GameTypes.h"
#include "platform/core/Content.h"
#include "support/Recorder.h"

namespace fs = std::filesystem;

namespace {

// A content folder made for one case, removed afterwards.
class TempContent {
public:
    TempContent() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string of its own
        // and not a literal.
        std::string tmpl = (fs::temp_directory_path() / "tollivar-content-XXXXXX").string();
        _dir = mkdtemp(tmpl.data());
        fs::create_directories(_dir / "templates");
        fs::create_directories(_dir / "scenes");
    }
    ~TempContent() { fs::remove_all(_dir); }
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before Load() reads it. It does not create folders: rel must lie in templates or scenes,
    // which the constructor has made.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(_dir / rel) << text; }
    std::vector<engine::ContentError> Load() {
        auto registry = game::MakeTypeRegistry();
        // Recorder is a test component and not one of the game's types; without this line the
        // cases that use it would report an unknown component type instead of their own fault.
        registry->Register<testing_support::Recorder>();
        std::vector<engine::ContentError> errors;
        engine::Content::Load(_dir.string(), registry, errors);
        return errors;
    }

private:
    fs::path _dir;
};

// One faulty file and the error it must cause. file, path and field have to match exactly, message
// only in part.
struct BadCase {
    const char* name;
    const char* file;
    const char* text;
    const char* path;     // object path the error must name
    const char* field;    // field it must name ("" when none)
    const char* message;  // part of the message
};

}  // namespace

// Each file is faulty in one respect. Paths join object names with a slash, so a fault in child B
// of A is reported at A/B, and a bad component field is named as in Recorder.count.
TEST(ContentValidation, EveryBadFileIsReportedWithFilePathAndField) {
    const std::vector<BadCase> cases = {
        {"unknown type", "scenes/S.json", R"({"objects":[{"name":"A","components":[{"type":"Nope"}]}]})", "A",
         "Nope", "unknown component type"},
        {"unknown field", "scenes/S.json",
         R"({"objects":[{"name":"A","components":[{"type":"Recorder","lable":"x"}]}]})", "A",
         "Recorder.lable", "unknown field"},
        {"wrong kind", "scenes/S.json",
         R"({"objects":[{"name":"A","children":[{"name":"B","components":[{"type":"Recorder","count":"three"}]}]}]})",
         "A/B", "Recorder.count", "expected an integer"},
        {"float for int", "scenes/S.json",
         R"({"objects":[{"name":"A","components":[{"type":"Recorder","count":1.5}]}]})", "A",
         "Recorder.count", "expected an integer"},
        {"dangling reference", "scenes/S.json",
         R"({"objects":[{"name":"A","components":[{"type":"Recorder","partner":{"ref":"Ghost"}}]}]})", "A",
         "Recorder.partner", "dangling reference \"Ghost\""},
        {"code-owned field", "scenes/S.json",
         R"({"objects":[{"name":"A","components":[{"type":"AudioSource","playCount":3}]}]})", "A",
         "AudioSource.playCount", "set by code"},
        {"component reference to an object without it", "scenes/S.json",
         R"({"objects":[{"name":"A","components":[{"type":"CharacterRig","animator":{"ref":"A"}}]}]})", "A",
         "CharacterRig.animator", "has no component Animator"},
        {"binding to unknown operation", "scenes/S.json",
         R"({"objects":[{"name":"A","components":[{"type":"Recorder"},{"type":"Button","onClick":[{"target":{"ref":"A"},"component":"Recorder","operation":"Jump"}]}]}]})",
         "A", "Button.onClick", "unknown operation Recorder.Jump"},
        {"binding argument of the wrong kind", "scenes/S.json",
         R"({"objects":[{"name":"A","components":[{"type":"Recorder"},{"type":"Button","onClick":[{"target":{"ref":"A"},"component":"Recorder","operation":"Add","arg":"x"}]}]}]})",
         "A", "Button.onClick", "integer argument"},
        {"unknown template", "scenes/S.json", R"({"objects":[{"template":"Missing","name":"A"}]})", "A",
         "template", "unknown template \"Missing\""},
        {"text field given a number", "scenes/S.json",
         R"({"objects":[{"name":"A","components":[{"type":"Recorder"}]},{"name":"B","components":[{"type":"Text","text":5}]}]})",
         "B", "Text.text", "expected text"},
        {"unknown object key", "scenes/S.json", R"({"objects":[{"name":"A","colour":[1,0,0]}]})", "A", "",
         "unknown key \"colour\""},
        {"not JSON", "scenes/S.json", R"({"objects":[)", "", "", "not valid JSON"},
        {"template including itself", "templates/Loop.json",
         R"({"children":[{"template":"Loop","name":"Again"}]})", "Again", "template", "includes itself"},
        {"override of a missing child", "scenes/S.json",
         R"({"objects":[{"template":"T","name":"A","override":{"Nope":{"active":false}}}]})", "A", "override",
         "no object \"Nope\""},
    };
    for (const auto& c : cases) {
        // Created inside the loop, so the folder of one case is gone before the next begins.
        TempContent content;
        // A sound template with one child, needed by the override case, which names a child that T
        // does not have.
        content.Write("templates/T.json", R"({"children":[{"name":"Kid"}]})");
        content.Write(c.file, c.text);
        const auto errors = content.Load();
        ASSERT_FALSE(errors.empty()) << c.name << ": no error reported";
        // One matching error is enough; further errors that follow from the same fault do not fail
        // the case.
        bool found = false;
        for (const auto& e : errors)
            found |= e.file == c.file &&
                     (e.path == c.path || (std::string(c.path).empty() && e.path.empty())) &&
                     e.field == c.field && e.message.find(c.message) != std::string::npos;
        // Lists all reported errors, so a failed case shows what came instead of the expected one.
        std::string all;
        for (const auto& e : errors) all += "\n  " + e.ToString();
        EXPECT_TRUE(found) << c.name << ": errors were" << all;
    }
}

// Uses the plain type registry without Recorder, as the game's content must load with the game's
// own types alone.
TEST(ContentValidation, TheGamesOwnContentHasNoErrors) {
    std::vector<engine::ContentError> errors;
    auto content = engine::Content::Load(TOLLIVAR_CONTENT_DIR, game::MakeTypeRegistry(), errors);
    // One failure per error, so a single run shows all the faults in the content.
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
}
