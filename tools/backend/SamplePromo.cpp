/*
 * Writes sample promotions to a directory: for each entry of kSamples a JSON descriptor, saved
 * under two names, and the PNG it refers to. MakePng builds the image without an image or
 * compression library: ZlibStored wraps the pixel rows in uncompressed blocks, and PutChunk frames
 * each part with its length and checksum. Write stops at the first failure and leaves the files
 * already written.
 */
#include "SamplePromo.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "BackendServer.h"

namespace backend {

namespace {

struct Sample {
    const char* gameName;
    const char* storeLink;
    const char* image;
    unsigned colourA;
    unsigned colourB;
};

constexpr std::array<Sample, 2> kSamples{{
    {"Lantern Keep", "https://example.com/lantern-keep", "promo1.png", 0x2E4A7Au, 0xF2C14Eu},
    {"Marsh Runner", "https://example.com/marsh-runner", "promo2.png", 0x3B7A2Eu, 0xE8E2D0u},
}};

// The CRC-32 that PNG uses, bit by bit. 0u - (crc & 1u) is all ones when the low bit is set and 0
// otherwise, so the polynomial is applied without a branch.
uint32_t Crc32(const std::string& bytes, size_t from) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Most significant byte first, as PNG needs: 96 becomes 00 00 00 60 in hex.
void PutU32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& png, const char* type, const std::string& data) {
    PutU32(png, static_cast<uint32_t>(data.size()));
    // Taken after the length is written, since the checksum covers the type and the data but not
    // the length.
    size_t start = png.size();
    png += type;
    png += data;
    PutU32(png, Crc32(png, start));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string ZlibStored(const std::string& raw) {
    // The most a block's 16-bit length can say. A 96 x 64 image has 64 * (1 + 96 * 3) = 18496
    // bytes and fits in one block.
    constexpr size_t kBlock = 65535;
    std::string out("\x78\x01", 2);
    size_t pos = 0;
    // The test comes last so that empty input still gets its one final block.
    do {
        size_t length = std::min(kBlock, raw.size() - pos);
        bool last = pos + length == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(length & 0xFF);
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(~length & 0xFF);
        out += static_cast<char>((~length >> 8) & 0xFF);
        out.append(raw, pos, length);
        pos += length;
    } while (pos < raw.size());
    // Adler-32: a sums the bytes starting from 1 and b sums the values of a. Both stay below 65521
    // and so fit in 16 bits each.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521u;
        b = (b + a) % 65521u;
    }
    PutU32(out, (b << 16) | a);
    return out;
}

}  // namespace

std::string SamplePromo::MakePng(int width, int height, unsigned rgbA, unsigned rgbB) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        for (int x = 0; x < width; ++x) {
            // Diagonal stripes: x + y from 0 to 7 gives rgbA, from 8 to 15 rgbB, and so on.
            unsigned rgb = ((x + y) / 8) % 2 ? rgbB : rgbA;
            raw += static_cast<char>((rgb >> 16) & 0xFF);
            raw += static_cast<char>((rgb >> 8) & 0xFF);
            raw += static_cast<char>(rgb & 0xFF);
        }
    }
    std::string header;
    PutU32(header, static_cast<uint32_t>(width));
    PutU32(header, static_cast<uint32_t>(height));
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter set, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", ZlibStored(raw));
    PutChunk(png, "IEND", "");
    return png;
}

bool SamplePromo::Write(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(fs::path(dir) / "images", error);
    if (error) return false;
    auto save = [](const fs::path& path, const std::string& bytes) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(file);
    };
    for (size_t i = 0; i < kSamples.size(); ++i) {
        const Sample& sample = kSamples[i];
        nlohmann::ordered_json descriptor;
        descriptor["gameName"] = sample.gameName;
        descriptor["storeLink"] = sample.storeLink;
        descriptor["imageUrls"] = {std::string(kBasePlaceholder) + BackendServer::kAppRoot + "/Ad/Images/" +
                                   sample.image};
        std::string number = std::to_string(i + 1);
        std::string text = descriptor.dump(2) + "\n";
        if (!save(fs::path(dir) / ("CrossPromoGoogle" + number + ".txt"), text) ||
            !save(fs::path(dir) / ("CrossPromoApple" + number + ".txt"), text) ||
            !save(fs::path(dir) / "images" / sample.image, MakePng(96, 64, sample.colourA, sample.colourB))) {
            return false;
        }
    }
    return true;
}

}  // namespace backend
