// libFuzzer target over the promotion package's untrusted input; see the README for how to run it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/PromoFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = fuzz::CheckPromoInput({reinterpret_cast<const char*>(data), size}, {});
    if (!problem.empty()) {
        std::fprintf(stderr, "promo fuzz: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
