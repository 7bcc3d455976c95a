/*
 * Feeds the promotion broken descriptors and images and checks that it stops without a popup, a
 * paused game or saved data beyond what is expected. The table in Cases pairs each misbehaviour
 * with the log text it must cause and with whether the descriptor was good enough for its name and
 * link to be saved. One test runs the whole table, with a new backend and store for each entry;
 * the other first stores a good image, then lets a second one fail over it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ads/PromoRun.h"
#include "platform/store/SaveStore.h"
#include "support/PromoBackend.h"
#include "support/TestImages.h"

namespace game {
namespace {

using tests::PromoBackend;

struct BadInput {
    const char* name;
    // Sets up what the misbehaving backend serves for descriptor 1.
    std::function<void(PromoBackend&)> serve;
    bool descriptorReadable;  // the game name and link may then be saved
    const char* logLine;      // part of a line the run must have logged
};

std::string Descriptor(const std::string& imageUrl) {
    // The address goes into the JSON unescaped, so it must hold no quote or backslash, and it must
    // be complete, not a bare path.
    return "{\"gameName\":\"Bad Game\",\"storeLink\":\"https://store.example/bad\",\"imageUrls\":[\"" +
           imageUrl + "\"]}";
}

void ServeDescriptorFor(PromoBackend& b, const std::string& imageUrl) {
    b.Serve(PromoBackend::DescriptorPath(1), PromoBackend::Content(Descriptor(imageUrl), "text/plain"));
}

const std::vector<BadInput>& Cases() {
    static const std::vector<BadInput> cases = {
        {"descriptor not JSON",
         [](PromoBackend& b) {
             b.Serve(PromoBackend::DescriptorPath(1),
                     PromoBackend::Content("<html>sorry</html>", "text/html"));
         },
         false, "Promotion stopped: descriptor is not a JSON object"},
        {"empty imageUrls",
         [](PromoBackend& b) {
             // Name and link are well formed here, yet a descriptor without an image counts as
             // unreadable and neither may be saved.
             b.Serve(PromoBackend::DescriptorPath(1),
                     PromoBackend::Content(
                         R"({"gameName":"G","storeLink":"https://s.example","imageUrls":[]})", "text/plain"));
         },
         false, "Promotion stopped: descriptor names no image"},
        {"descriptor of 100 MiB",
         [](PromoBackend& b) {
             PromoBackend::Reply r;
             // 100u << 20 is 104,857,600 bytes.
             r.streamedBytes = 100u << 20;
             b.Serve(PromoBackend::DescriptorPath(1), r);
         },
         false, "promotion descriptor not loaded: reply larger than"},
        {"image that 404s", [](PromoBackend& b) { ServeDescriptorFor(b, b.Url("/img/missing.png")); }, true,
         "promotion image not loaded: HTTP status 404"},
        {"truncated PNG",
         [](PromoBackend& b) {
             // Half a file still begins as a PNG, so the failure comes from decoding it and the
             // log names the format.
             std::string png = tests::MakePng(64, 64);
             b.Serve("/img/cut.png", PromoBackend::Content(png.substr(0, png.size() / 2), "image/png"));
             ServeDescriptorFor(b, b.Url("/img/cut.png"));
         },
         true, "promotion image unusable: PNG"},
        {"JPEG declaring huge dimensions",
         [](PromoBackend& b) {
             // Only the declared size is changed: a 16 by 16 picture claims 3.6 billion pixels,
             // about 14.4 GB at four bytes each.
             b.Serve("/img/huge.jpg",
                     PromoBackend::Content(tests::WithJpegSize(tests::MakeJpeg(16, 16), 60000, 60000),
                                           "image/jpeg"));
             ServeDescriptorFor(b, b.Url("/img/huge.jpg"));
         },
         true, "promotion image unusable: image too large: 60000x60000"},
        {"image of 100 MiB",
         [](PromoBackend& b) {
             PromoBackend::Reply r;
             r.type = "image/png";
             r.streamedBytes = 100u << 20;
             b.Serve("/img/big.png", r);
             ServeDescriptorFor(b, b.Url("/img/big.png"));
         },
         true, "promotion image not loaded: reply larger than"},
        {"text served as an image",
         [](PromoBackend& b) {
             // The reply's type claims a PNG, so only a look at the bytes themselves can expose
             // the text.
             b.Serve("/img/text.png", PromoBackend::Content("just some words, not pixels", "image/png"));
             ServeDescriptorFor(b, b.Url("/img/text.png"));
         },
         true, "promotion image unusable: not a PNG or JPEG image"},
        {"redirect to a file: URL",
         [](PromoBackend& b) {
             PromoBackend::Reply r;
             // The descriptor's own address is acceptable here; the refusal must come from
             // checking where the redirect leads.
             r.status = 302;
             r.location = "file:///etc/passwd";
             b.Serve("/img/moved.png", r);
             ServeDescriptorFor(b, b.Url("/img/moved.png"));
         },
         true, "promotion image not loaded: redirect refused: file:///etc/passwd"},
        {"image URL with a file: scheme",
         [](PromoBackend& b) { ServeDescriptorFor(b, "file:///etc/passwd"); }, true,
         "promotion image not loaded: URL refused"},
    };
    return cases;
}

bool LogHas(engine::Runtime& rt, const std::string& part) {
    for (const auto& line : rt.log().Lines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

std::set<std::string> Keys(engine::Runtime& rt) {
    std::set<std::string> keys;
    for (const auto& e : rt.prefs().All()) keys.insert(e.key);
    return keys;
}

// The folder scan matches names that begin with PromoImage, so a leftover such as
// PromoImage.jpg.part fails too.
TEST(PromoBadInputTest, EachEndsWithNoPopupNoCrashAndNothingButTheAllowedWritten) {
    for (const BadInput& c : Cases()) {
        SCOPED_TRACE(c.name);
        PromoBackend backend;
        backend.SetCount("\"1\"");
        c.serve(backend);
        PromoRun run(backend.base());
        engine::Runtime& rt = run.Start();
        EXPECT_FALSE(run.PopupOpen());
        EXPECT_FLOAT_EQ(rt.time().timeScale, 1.f);
        EXPECT_TRUE(LogHas(rt, c.logLine));
        EXPECT_FALSE(rt.log().Contains("Load Success"));
        // ActAd is saved even when the promotion fails. The comparison is exact: a missing key
        // fails as well as an extra one such as PictureID or GameExtries.
        std::set<std::string> allowed = {"ShowFirstPolicy", "UsernameIsSet", "ActAd"};
        if (c.descriptorReadable) allowed.insert({"GameName", "GameUrl"});
        EXPECT_EQ(Keys(rt), allowed);
        // No image file, and no half-written one beside it.
        for (const auto& entry : std::filesystem::directory_iterator(run.dir().path()))
            EXPECT_EQ(entry.path().filename().string().rfind("PromoImage", 0), std::string::npos)
                << entry.path();
        // The game runs on.
        for (int i = 0; i < 60; ++i) rt.Step(1.f / 60.f);
        EXPECT_EQ(rt.downloads().inFlight(), 0u);
    }
}

// A file that cannot be opened gives an empty string, so a caller must rule that out before
// comparing contents.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(PromoBadInputTest, AFailedImageLeavesTheStoredOneAsItWas) {
    PromoBackend backend;
    backend.SetCount("\"1\"");
    backend.Serve("/img/good.png", PromoBackend::Content(tests::MakePng(8, 8), "image/png"));
    backend.SetDescriptor(1, "Good Game", "https://store.example/good", {"/img/good.png"});
    PromoRun run(backend.base());
    run.Start();
    ASSERT_TRUE(run.PopupOpen());
    const std::string stored = ReadFile(run.dir().File("PromoImage.jpg"));
    ASSERT_FALSE(stored.empty());

    std::string png = tests::MakePng(32, 32);
    // A PNG ends with a 12-byte IEND chunk, so losing 20 bytes also cuts into the chunk before it.
    backend.Serve("/img/cut.png", PromoBackend::Content(png.substr(0, png.size() - 20), "image/png"));
    // The name stays the same and only one display is used, so neither limit explains the missing
    // popup; the cut image does.
    backend.SetDescriptor(1, "Good Game", "https://store.example/good", {"/img/cut.png"});
    engine::Runtime& rt = run.Start();
    EXPECT_FALSE(run.PopupOpen());
    EXPECT_EQ(ReadFile(run.dir().File("PromoImage.jpg")), stored);
    // The saved picture name must keep matching the file that was left in place.
    EXPECT_EQ(rt.prefs().GetString("PictureID"), "good.png");
}

}  // namespace
}  // namespace game
