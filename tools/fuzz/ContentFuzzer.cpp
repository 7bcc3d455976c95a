// libFuzzer target over the content loader; see the README for how to run it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/ContentFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = fuzz::CheckInput({reinterpret_cast<const char*>(data), size});
    if (!problem.empty()) {
        std::fprintf(stderr, "content fuzz: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
