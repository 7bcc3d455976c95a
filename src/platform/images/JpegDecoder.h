#pragma once

#include <string>
#include <string_view>

#include "platform/images/ImageCodec.h"

namespace engine {

// JPEG decoding on libjpeg-turbo, for ImageCodec: the declared size is checked against the limits
// before the pixel buffer is allocated; any corrupt or missing data refuses the image.
class JpegDecoder {
public:
    static bool Decode(std::string_view bytes, const ImageLimits& limits, RgbaImage& out, std::string& error);
};

}  // namespace engine
