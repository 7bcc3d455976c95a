#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Eight-bit RGBA pixels, rows top to bottom.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Caps for untrusted images, checked before anything large is allocated: the byte size first,
// then the dimensions the header declares.
struct ImageLimits {
    std::size_t maxBytes = 4u << 20;
    int maxWidth = 4096;
    int maxHeight = 4096;
    std::uint64_t maxPixels = 4u << 20;
};

// Decoding of downloaded images (PNG with libpng, JPEG with libjpeg-turbo) and PNG encoding.
class ImageCodec {
public:
    enum class Format { Unknown, Png, Jpeg };
    // By the leading bytes, whatever a file name or a server says.
    static Format Sniff(std::string_view bytes);

    // False with a reason for anything but a whole, valid image within the limits; a truncated or
    // corrupt image is refused, never half decoded.
    static bool Decode(std::string_view bytes, const ImageLimits& limits, RgbaImage& out, std::string& error);
    static bool EncodePng(const RgbaImage& image, std::string& out, std::string& error);

    // The dimension caps alone (the header's declared size).
    static bool WithinLimits(std::uint64_t width, std::uint64_t height, const ImageLimits& limits,
                             std::string& error);

private:
    static bool DecodePng(std::string_view bytes, const ImageLimits& limits, RgbaImage& out,
                          std::string& error);
};

}  // namespace engine
