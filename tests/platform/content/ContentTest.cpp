/*
 * Writes small or deliberately huge JSON files into a temporary content folder, runs
 * engine::Content::Load on it and checks the errors that come back; the loaded content itself is
 * dropped. Table tests hand their rows to ExpectReported, which looks for one error matching file,
 * object path, field and message. The remaining tests use TempContent directly, because they count
 * errors or need several templates that include one another. Files must be written before Load is
 * called.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/Numbers.h"
#include "platform/core/Content.h"
#include "support/EngineRuntime.h"
#include "support/Recorder.h"

namespace fs = std::filesystem;

namespace {

// A content folder made for one case, removed afterwards.
class TempContent {
public:
    TempContent() {
        std::string tmpl = (fs::temp_directory_path() / "tollivar-content-XXXXXX").string();
        // mkdtemp writes the unique suffix over the X's in the buffer it gets, so the path is
        // first made a modifiable string.
        _dir = mkdtemp(tmpl.data());
        fs::create_directories(_dir / "templates");
        fs::create_directories(_dir / "scenes");
    }
    ~TempContent() { fs::remove_all(_dir); }
    // The stream is a temporary, closed at the end of the statement, so the text is written out
    // before Load runs. The folder part of rel must exist already, and the constructor makes only
    // templates and scenes. Writing the same rel again replaces the file.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(_dir / rel) << text; }
    std::vector<engine::ContentError> Load() {
        // A registry for this load, with Recorder added so that the JSON may name it like an
        // engine component.
        auto registry = testing_support::EngineTypes();
        registry->Register<testing_support::Recorder>();
        std::vector<engine::ContentError> errors;
        engine::Content::Load(_dir.string(), registry, errors);
        return errors;
    }

private:
    fs::path _dir;
};

struct BadCase {
    const char* name;
    const char* file;
    std::string text;
    std::string path;     // object path the error must name ("*": any, with any field)
    const char* field;    // field it must name ("" when none)
    const char* message;  // part of the message
};

// Gives each row a folder of its own, so errors of one row cannot satisfy another. T.json is
// written first as a valid template for rows that need one; a row whose own file is
// templates/T.json overwrites it with the bad text. The expectations do not stop the loop, so one
// run shows all failing rows.
void ExpectReported(const std::vector<BadCase>& cases) {
    for (const auto& c : cases) {
        TempContent content;
        content.Write("templates/T.json", R"({"children":[{"name":"Kid"}]})");
        content.Write(c.file, c.text);
        const auto errors = content.Load();
        EXPECT_FALSE(errors.empty()) << c.name << ": no error reported";
        bool found = false;
        // All parts must match in one and the same error; other errors beside it are accepted. A
        // path of "*" drops the check of path and field, but file and message still count.
        for (const auto& e : errors)
            found |= e.file == c.file && (c.path == "*" || (e.path == c.path && e.field == c.field)) &&
                     e.message.find(c.message) != std::string::npos;
        std::string all;
        for (const auto& e : errors) all += "\n  " + e.ToString();
        EXPECT_TRUE(found) << c.name << ": errors were" << engine::Excerpt(all, 4000);
    }
}

}  // namespace

TEST(ContentValidation, EveryBadFileIsReportedWithFilePathAndField) {
    // An object is given by the names from the root down, as A/B for B under A, and a component's
    // field as Type.field. A fault of the object itself has a bare key such as template or
    // override, or no field at all. Broken JSON yields no named objects, so that row expects an
    // empty path and the position in the text, objects[0].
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
         "A", "Button.onClick", "argument of Recorder.Add: expected an integer"},
        {"unknown template", "scenes/S.json", R"({"objects":[{"template":"Missing","name":"A"}]})", "A",
         "template", "unknown template \"Missing\""},
        {"text field given a number", "scenes/S.json",
         R"({"objects":[{"name":"A","components":[{"type":"Recorder"}]},{"name":"B","components":[{"type":"Text","text":5}]}]})",
         "B", "Text.text", "expected text"},
        {"unknown object key", "scenes/S.json", R"({"objects":[{"name":"A","colour":[1,0,0]}]})", "A", "",
         "unknown key \"colour\""},
        {"not JSON", "scenes/S.json", R"({"objects":[)", "", "objects[0]", "not valid JSON"},
        {"template including itself", "templates/Loop.json",
         R"({"children":[{"template":"Loop","name":"Again"}]})", "Again", "template", "includes itself"},
        {"override of a missing child", "scenes/S.json",
         R"({"objects":[{"template":"T","name":"A","override":{"Nope":{"active":false}}}]})", "A", "override",
         "no object \"Nope\""},
    };
    ExpectReported(cases);
}

// Inputs that once crashed the loader, ran it out of memory or loaded as wrong values. The large
// ones are made here, not stored.
TEST(ContentValidation, OutOfRangeNumbersAndOversizedInputAreErrors) {
    // Wraps a component list in one object A. The argument may hold several components separated
    // by commas, as the binding row below does.
    auto scene = [](const std::string& components) {
        return R"({"objects":[{"name":"A","components":[)" + components + "]}]}";
    };
    // Repeats open and close n times around inner: nested("[", "1", "]", 2) gives [[1]].
    auto nested = [](const std::string& open, const std::string& inner, const std::string& close, int n) {
        std::string s;
        for (int k = 0; k < n; ++k) s += open;
        s += inner;
        for (int k = 0; k < n; ++k) s += close;
        return s;
    };
    const std::string ten(10, 'x');
    // The integers are chosen to look harmless if cut to 32 bits: 4294967298 is 2^32 + 2 and would
    // load as 2. 1e300 fits a double but not a float, so the error can name object A; 1e400 fits
    // neither and is reported by its position in the JSON. The depth rows separate three limits:
    // 65 nested objects stay well below 320 JSON levels and so meet the limit of 64 objects, and a
    // value of 40 levels meets the limit of 32 for values. The 10 MB name meets the file size
    // limit, not the one for names.
    const std::vector<BadCase> cases = {
        {"int beyond 64 bits", "scenes/S.json", scene(R"({"type":"Recorder","count":18446744073709551615})"),
         "A", "Recorder.count",
         "expected an integer from -2147483648 to 2147483647, got 18446744073709551615"},
        {"int beyond 32 bits", "scenes/S.json", scene(R"({"type":"Recorder","count":4294967298})"), "A",
         "Recorder.count", "expected an integer from -2147483648 to 2147483647, got 4294967298"},
        {"float beyond float range", "scenes/S.json", scene(R"({"type":"Image","fillAmount":1e300})"), "A",
         "Image.fillAmount", "expected a number from -3.4e38 to 3.4e38, got 1e+300"},
        {"position beyond float range", "scenes/S.json", R"({"objects":[{"name":"A","position":[1e300,0]}]})",
         "A", "position", "expected 2 or 3 numbers from -3.4e38 to 3.4e38 (x, y[, z]), got [1e+300,0]"},
        {"binding argument beyond 32 bits", "scenes/S.json",
         scene(
             R"({"type":"Recorder"},{"type":"Button","onClick":[{"target":{"ref":"A"},"component":"Recorder","operation":"Add","arg":4294967298}]})"),
         "A", "Button.onClick",
         "argument of Recorder.Add: expected an integer from -2147483648 to 2147483647, got 4294967298"},
        {"number beyond a double", "scenes/S.json", scene(R"({"type":"Image","fillAmount":1e400})"),
         "objects[0].components[0]", "fillAmount", "number 1e400 does not fit a double"},
        {"400-digit integer", "scenes/S.json",
         scene(R"({"type":"Recorder","count":1)" + std::string(400, '0') + "}"), "objects[0].components[0]",
         "count", "does not fit a double"},
        {"number beyond a double in a template", "templates/T.json", R"({"position":[1e400,0]})", "",
         "position[0]", "does not fit a double"},
        {"10,000 levels of children", "scenes/S.json",
         R"({"objects":[)" + nested(R"({"name":"n","children":[)", "", "]}", 10'000) + "]}", "*", "",
         "nested deeper than 320 levels"},
        {"65 levels of children", "scenes/S.json",
         R"({"objects":[)" + nested(R"({"name":"n","children":[)", "", "]}", 65) + "]}",
         "n" +
             [] {
                 std::string p;
                 // Adds 63 names to the first, which gives the path of the 64th object. That is
                 // the deepest one allowed, and its children field is where the 65th is refused.
                 for (int k = 1; k < 64; ++k) p += "/n";
                 return p;
             }(),
         "children", "objects nested deeper than 64 levels"},
        {"value nested 100,000 levels", "scenes/S.json",
         scene(R"({"type":"Recorder","count":)" + nested("[", "1", "]", 100'000) + "}"), "*", "",
         "nested deeper than 320 levels"},
        {"value nested 40 levels", "scenes/S.json",
         scene(R"({"type":"Recorder","count":)" + nested("[", "1", "]", 40) + "}"), "A", "Recorder.count",
         "value nested deeper than 32 levels"},
        {"long object name", "scenes/S.json", R"({"objects":[{"name":")" + std::string(1000, 'n') + R"("}]})",
         "(object)", "name", "longer than 128 bytes"},
        {"10 MB object name", "scenes/S.json",
         R"({"objects":[{"name":")" + std::string(10 << 20, 'n') + R"("}]})", "", "",
         "larger than 4194304 bytes"},
        {"long text", "scenes/S.json",
         scene(R"({"type":"Text","text":")" + std::string(20'000, 't') + R"("})"), "A", "Text.text",
         "text longer than 16384 bytes"},
    };
    ExpectReported(cases);
}

// A template of ten instances of one of ten instances ... eight levels deep is 111 million
// objects: refused at the first template past the limit, naming the chain of templates.
TEST(ContentValidation, TemplatesThatExpandPastTheLimitAreRefusedWithTheirChain) {
    // T0 is one object and each later level is one more than ten times the level below: 11, 111,
    // 1111, then 11111 for T4. In T5 the root and the children c0 to c8 make 1 + 9 * 11111 =
    // 100000, which is still within the limit; c9 is the one that passes it, hence its name in the
    // expected error.
    TempContent content;
    content.Write("templates/T0.json", R"({"components":[{"type":"Text","text":"leaf"}]})");
    for (int level = 1; level <= 8; ++level) {
        std::string children;
        for (int k = 0; k < 10; ++k)
            children += std::string(k ? "," : "") + R"({"template":"T)" + std::to_string(level - 1) +
                        R"(","name":"c)" + std::to_string(k) + R"("})";
        content.Write("templates/T" + std::to_string(level) + ".json", R"({"children":[)" + children + "]}");
    }
    content.Write("scenes/S.json", R"({"objects":[{"template":"T8","name":"Big"}]})");
    const auto errors = content.Load();
    // T6, T7, T8 and the scene all contain T5, yet they must not repeat its error.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ToString(),
              "templates/T5.json: c9: template: expands to more than 100000 objects (T5 > T4)");
}

// Each template is built after the ones it includes, so a long chain of includes costs no stack
// however the files are named; only the expanded depth counts.
TEST(ContentValidation, ChainsOfTemplatesAreJudgedByTheirExpandedDepth) {
    // Pads the number to three digits, so name("C", 7) is C007 and file names sort in chain order.
    auto name = [](const char* prefix, int k) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s%03d", prefix, k);
        return std::string(buf);
    };
    TempContent content;
    // 20 templates, each the parent of the next: 21 levels, fine.
    for (int k = 0; k < 20; ++k)
        content.Write("templates/" + name("C", k) + ".json",
                      k == 19 ? "{}" : R"({"children":[{"template":")" + name("C", k + 1) + R"("}]})");
    // 300 templates of 60 levels each, each holding the next at its deepest: far too deep.
    for (int k = 0; k < 300; ++k) {
        std::string open, close;
        // One statement: the comma makes each pass add an opening and its matching close. A
        // template's root and these 59 objects are 60 levels, and the leaf is the next template's
        // root or a last plain object. D299 therefore ends at level 61, inside the limit of 64,
        // while D298 would reach 121.
        for (int d = 0; d < 59; ++d) open += R"({"name":"n","children":[)", close += "]}";
        const std::string leaf =
            k == 299 ? R"({"name":"n"})" : R"({"template":")" + name("D", k + 1) + R"("})";
        content.Write("templates/" + name("D", k) + ".json", R"({"children":[)" + open + leaf + close + "]}");
    }
    // Two templates that include each other. The cycle has two members but must be reported once,
    // as the count at the end checks.
    content.Write("templates/A.json", R"({"children":[{"template":"B"}]})");
    content.Write("templates/B.json", R"({"children":[{"template":"A"}]})");
    const auto errors = content.Load();
    std::size_t tooDeep = 0, cycles = 0;
    for (const auto& e : errors) {
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the file is one of the C chain, which must load without errors.
        EXPECT_NE(e.file.rfind("templates/C", 0), 0u) << e.ToString();
        tooDeep += e.message.find("objects nested deeper than 64 levels") != std::string::npos;
        cycles += e.message.find("includes itself") != std::string::npos;
    }
    // How many of the D templates report the depth is left open; one is enough.
    EXPECT_GE(tooDeep, 1u);
    EXPECT_EQ(cycles, 1u);
}

TEST(ContentValidation, AFileWithThousandsOfFaultsReportsTheFirstHundred) {
    std::string keys;
    // Each key starts with a comma because it follows the object's name. Every one is unknown to
    // the loader, so the object has 5000 faults.
    for (int k = 0; k < 5000; ++k) keys += R"(,"bad)" + std::to_string(k) + R"(":1)";
    TempContent content;
    content.Write("scenes/S.json", R"({"objects":[{"name":"A")" + keys + "}]}");
    const auto errors = content.Load();
    // One hundred errors and the closing note that says the rest were left out.
    ASSERT_EQ(errors.size(), 101u);
    EXPECT_EQ(errors.back().message, "more than 100 errors; the rest are not shown");
}
