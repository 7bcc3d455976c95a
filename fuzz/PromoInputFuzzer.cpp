// libFuzzer target over the promotion package's untrusted input: the descriptor reader and the
// image decoders. Build and run (clang only):
//   cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ && cmake --build build/fuzz
//   build/fuzz/promo_input_fuzzer -max_total_time=60 -rss_limit_mb=1024
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/images/ImageCodec.h"
#include "platform/promo/PromoDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    engine::PromoDescriptor descriptor;
    std::string error;
    if (engine::PromoDescriptor::Read(input, descriptor, error) && descriptor.imageUrls.empty())
        __builtin_trap();
    engine::RgbaImage image;
    if (engine::ImageCodec::Decode(input, engine::ImageLimits{}, image, error) &&
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        __builtin_trap();
    return 0;
}
