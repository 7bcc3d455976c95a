#pragma once

// One fuzz input over the promotion package's untrusted input (the descriptor reader and the
// image decoders), shared by the libFuzzer target and the bounded run in the unit tests: the same
// bytes are read as a descriptor and decoded as an image.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/images/ImageCodec.h"
#include "platform/promo/PromoDescriptor.h"

namespace fuzz {

// What is wrong with the outcome, empty when nothing is. Crashes, hangs and sanitizer reports
// are the fuzzer's own findings.
inline std::string CheckPromoInput(std::string_view data, const engine::ImageLimits& caps) {
    engine::PromoDescriptor descriptor;
    std::string error;
    if (engine::PromoDescriptor::Read(data, descriptor, error)) {
        if (descriptor.imageUrls.empty()) return "a descriptor read without image addresses";
    } else if (error.empty()) {
        return "a descriptor refused without a reason";
    }
    engine::RgbaImage image;
    error.clear();
    if (engine::ImageCodec::Decode(data, caps, image, error)) {
        const auto pixels =
            static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
        if (image.width <= 0 || image.height <= 0 || image.width > caps.maxWidth ||
            image.height > caps.maxHeight || pixels > caps.maxPixels)
            return "an image of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                   " decoded past the caps";
        if (image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
            return "an image whose pixels do not fill its size";
    } else if (error.empty()) {
        return "an image refused without a reason";
    }
    return {};
}

}  // namespace fuzz
