/*
 * Checks the image codec and the promo descriptor reader against good, broken and mutated input.
 * Small generated images are decoded, encoded and decoded again, then cut short or given false
 * sizes to see which refusal they meet. The descriptor cases show which fields may be missing or
 * wrongly typed. The last test mutates valid inputs of both kinds and hands them to the check
 * shared with the fuzz target, where an empty string means that nothing was wrong.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fuzz/PromoFuzzInput.h"
#include "platform/base/Random.h"
#include "platform/images/ImageCodec.h"
#include "platform/promo/PromoDescriptor.h"
#include "support/TestImages.h"

namespace engine {
namespace {

// Writes v big-endian, as PNG stores its integers: 100 becomes the bytes 00 00 00 64. The four
// bytes from at on must already exist, since the string is not grown.
void PutU32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// A PNG whose header declares another size (with a matching header checksum, so that only the
// caps can refuse it).
std::string PngDeclaring(std::uint32_t width, std::uint32_t height) {
    // The offsets follow from the fixed start of a PNG: 8 signature bytes, a 4-byte chunk length,
    // the type IHDR at 12, width at 16, height at 20 and the checksum at 29. The pixel data still
    // belongs to the 4 by 4 image.
    std::string png = tests::MakePng(4, 4);
    PutU32(png, 16, width);
    PutU32(png, 20, height);
    std::uint32_t crc = 0xFFFFFFFFu;
    // The checksum covers the chunk type and its 13 data bytes, 12 to 28, but not the length in
    // front of them. It must run after both sizes are written.
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= static_cast<unsigned char>(png[i]);
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    PutU32(png, 29, ~crc);
    return png;
}

TEST(ImageCodecTest, PngAndJpegDecodeToRgbaAndPngRoundTrips) {
    RgbaImage png, jpeg, again;
    std::string error, encoded;
    ASSERT_TRUE(ImageCodec::Decode(tests::MakePng(12, 7), {}, png, error)) << error;
    EXPECT_EQ(png.width, 12);
    EXPECT_EQ(png.height, 7);
    ASSERT_EQ(png.pixels.size(), 12u * 7u * 4u);
    EXPECT_EQ(png.pixels[0], 0x10);
    EXPECT_EQ(png.pixels[3], 0xFF);
    ASSERT_TRUE(ImageCodec::EncodePng(png, encoded, error)) << error;
    EXPECT_EQ(ImageCodec::Sniff(encoded), ImageCodec::Format::Png);
    ASSERT_TRUE(ImageCodec::Decode(encoded, {}, again, error)) << error;
    // PNG is lossless, so the pixels must match byte for byte. JPEG is not, so below only its size
    // and opaque alpha are compared.
    EXPECT_EQ(again.pixels, png.pixels);

    ASSERT_TRUE(ImageCodec::Decode(tests::MakeJpeg(20, 10), {}, jpeg, error)) << error;
    EXPECT_EQ(jpeg.width, 20);
    EXPECT_EQ(jpeg.height, 10);
    EXPECT_EQ(jpeg.pixels.size(), 20u * 10u * 4u);
    EXPECT_EQ(jpeg.pixels[3], 0xFF);
}

TEST(ImageCodecTest, RefusesWhatIsNotAWholeImageWithinTheCaps) {
    ImageLimits small;
    small.maxBytes = 1 << 16;
    small.maxWidth = 100;
    small.maxHeight = 50;
    // Lower than 100 * 50, so the pixel cap can be hit with both sides in range: 100 by 40 is 4000
    // pixels. The intact 40 by 40 images have 1600, so their cut copies fail for being cut and not
    // for their size.
    small.maxPixels = 3000;
    const std::string png = tests::MakePng(40, 40);
    const std::string jpeg = tests::MakeJpeg(40, 40);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a PNG or JPEG"},
        {"text", "GIF89a or just text", "not a PNG or JPEG"},
        {"truncated PNG", png.substr(0, png.size() / 2), "PNG:"},
        {"PNG signature only", png.substr(0, 8), "PNG:"},
        {"truncated JPEG", jpeg.substr(0, jpeg.size() / 2), "JPEG:"},
        {"JPEG markers only", jpeg.substr(0, 40), "JPEG:"},
        {"too many bytes", std::string(small.maxBytes + 1, '\x89'), "larger than"},
        {"PNG too wide", PngDeclaring(101, 4), "too large"},
        {"PNG too tall", PngDeclaring(4, 51), "too large"},
        {"PNG too many pixels", PngDeclaring(100, 40), "too large"},
        {"PNG of 4 G pixels", PngDeclaring(65536, 65536), "too large"},
        {"JPEG too large", tests::WithJpegSize(jpeg, 60000, 60000), "too large"},
        {"JPEG too many pixels", tests::WithJpegSize(jpeg, 100, 50), "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgbaImage out;
        std::string error;
        EXPECT_FALSE(ImageCodec::Decode(c.bytes, small, out, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(out.pixels.empty());
    }
}

TEST(PromoDescriptorTest, ReadsLeniently) {
    // Names that are missing or not strings read as empty, and unusable list entries are dropped:
    // [3,"",null,url] leaves one image. Without a usable image URL the whole descriptor is
    // refused.
    struct Case {
        const char* text;
        bool ok;
        const char* gameName;
        const char* storeLink;
        std::size_t images;
    } cases[] = {
        {R"({"gameName":"G","storeLink":"https://s","imageUrls":["https://i/a.png","https://i/b.png"]})",
         true, "G", "https://s", 2},
        {R"({"imageUrls":["https://i/a.png"],"other":{"x":[1,2]}})", true, "", "", 1},
        {R"({"gameName":7,"storeLink":null,"imageUrls":[3,"",null,"https://i/a.png"]})", true, "", "", 1},
        {R"({"gameName":"G","imageUrls":[]})", false, "", "", 0},
        {R"({"gameName":"G","imageUrls":"https://i/a.png"})", false, "", "", 0},
        {R"(["https://i/a.png"])", false, "", "", 0},
        {"not json", false, "", "", 0},
        {"", false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PromoDescriptor d;
        std::string error;
        EXPECT_EQ(PromoDescriptor::Read(c.text, d, error), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(d.gameName, c.gameName);
        EXPECT_EQ(d.storeLink, c.storeLink);
        EXPECT_EQ(d.imageUrls.size(), c.images);
    }
}

// A bounded mutation fuzz of the descriptor reader and the image decoders: byte flips, inserted
// and removed runs and cut-offs of valid inputs, a fixed number of them from a fixed seed so a
// failure replays. Under the asan preset it catches memory faults; anywhere it makes the checks
// of the libFuzzer target (tools/fuzz/PromoFuzzInput.h).
TEST(PromoFuzzTest, MutatedDescriptorsAndImagesAreReadOrRefusedCleanly) {
    const std::vector<std::string> seeds = {
        R"({"gameName":"G","storeLink":"https://s","imageUrls":["https://i/a.png"]})",
        tests::MakePng(9, 5),
        tests::MakeJpeg(17, 9),
    };
    Random random(20261223);
    ImageLimits caps;
    caps.maxWidth = caps.maxHeight = 512;
    caps.maxPixels = 512 * 512;
    for (int run = 0; run < 80000; ++run) {
        // Using the result as an index relies on Range leaving out its upper bound.
        std::string input = seeds[static_cast<std::size_t>(random.Range(0, static_cast<int>(seeds.size())))];
        const int edits = random.Range(1, 8);
        // An earlier edit can empty the input, and then there is no position left to pick.
        for (int e = 0; e < edits && !input.empty(); ++e) {
            const std::size_t at = static_cast<std::size_t>(random.Range(0, static_cast<int>(input.size())));
            switch (random.Range(0, 5)) {
                case 0:
                    input[at] = static_cast<char>(input[at] ^ (1 << random.Range(0, 8)));
                    break;
                case 1:
                    input[at] = static_cast<char>(random.Range(0, 256));
                    break;
                case 2:
                    input.insert(at, static_cast<std::size_t>(random.Range(1, 16)),
                                 static_cast<char>(random.Range(0, 256)));
                    break;
                case 3:
                    // The run may reach past the end; erase then stops at the last byte.
                    input.erase(at, static_cast<std::size_t>(random.Range(1, 16)));
                    break;
                default:
                    // at is below the size, so this only shortens. At 0 it empties the input and
                    // ends the edits.
                    input.resize(at);
                    break;
            }
        }
        ASSERT_EQ(fuzz::CheckPromoInput(input, caps), "") << "run " << run;
    }
}

}  // namespace
}  // namespace engine
