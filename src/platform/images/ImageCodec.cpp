/*
 * Recognises an image by its leading bytes, hands it to the matching decoder and encodes RGBA
 * pixels to PNG. Decoding goes from cheap checks to costly ones: byte size, signature, declared
 * dimensions, and then the pixel buffer. The dimension check is shared with the JPEG decoder, so
 * both formats obey the same caps. The output image is filled only after a decoder has read
 * everything.
 */
#include "platform/images/ImageCodec.h"

#include <png.h>

#include <cstring>

#include "platform/images/JpegDecoder.h"

namespace engine {

ImageCodec::Format ImageCodec::Sniff(std::string_view bytes) {
    static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return Format::Png;
    // The casts matter where char is signed: there 0xFF would read as -1 and the comparison would
    // fail.
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF)
        return Format::Jpeg;
    return Format::Unknown;
}

bool ImageCodec::WithinLimits(std::uint64_t width, std::uint64_t height, const ImageLimits& limits,
                              std::string& error) {
    if (width == 0 || height == 0) {
        error = "image has no pixels";
        return false;
    }
    // The pixel cap is separate from the side caps: with the default limits 3000x3000 passes both
    // sides but has 9000000 pixels, more than the 4194304 allowed. The product is taken in 64
    // bits, so two 32-bit sides cannot overflow it.
    if (width > static_cast<std::uint64_t>(limits.maxWidth) ||
        height > static_cast<std::uint64_t>(limits.maxHeight) || width * height > limits.maxPixels) {
        error = "image too large: " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    return true;
}

bool ImageCodec::Decode(std::string_view bytes, const ImageLimits& limits, RgbaImage& out,
                        std::string& error) {
    // Cleared first, so a refused image leaves an empty result and not the previous picture.
    out = {};
    if (bytes.size() > limits.maxBytes) {
        error = "image larger than " + std::to_string(limits.maxBytes) + " bytes";
        return false;
    }
    switch (Sniff(bytes)) {
        case Format::Png:
            return DecodePng(bytes, limits, out, error);
        case Format::Jpeg:
            return JpegDecoder::Decode(bytes, limits, out, error);
        case Format::Unknown:
            break;
    }
    error = "not a PNG or JPEG image";
    return false;
}

// libpng's simplified API keeps its error jumps inside the library.
bool ImageCodec::DecodePng(std::string_view bytes, const ImageLimits& limits, RgbaImage& out,
                           std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // This reads the header alone, which gives the dimensions to check before the pixels are
    // allocated.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = std::string("PNG: ") + image.message;
        return false;
    }
    if (!WithinLimits(image.width, image.height, limits, error)) {
        // Stopping between begin and finish leaves libpng's state allocated, so it must be freed
        // here. The failing libpng calls release it themselves.
        png_image_free(&image);
        return false;
    }
    // Must be set after the begin call, which stores the file's own format here, and before
    // PNG_IMAGE_SIZE, which computes the buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = std::string("PNG: ") + image.message;
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels = std::move(pixels);
    return true;
}

bool ImageCodec::EncodePng(const RgbaImage& source, std::string& out, std::string& error) {
    out.clear();
    // The buffer must match the dimensions exactly, as libpng reads it by width and height: 2x3
    // needs 24 bytes. The sign tests come first because the casts would turn a negative side into
    // a huge one.
    if (source.width <= 0 || source.height <= 0 ||
        source.pixels.size() !=
            static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height) * 4) {
        error = "PNG: no image to encode";
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(source.width);
    image.height = static_cast<png_uint_32>(source.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng writes nothing and stores the needed size, so the encoding takes
    // two calls.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, source.pixels.data(), 0, nullptr)) {
        error = std::string("PNG: ") + image.message;
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, source.pixels.data(), 0, nullptr)) {
        error = std::string("PNG: ") + image.message;
        out.clear();
        return false;
    }
    // The second call sets size to the bytes it wrote.
    out.resize(size);
    return true;
}

}  // namespace engine
