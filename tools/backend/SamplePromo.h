#pragma once

#include <string>

namespace backend {

// Built-in promotion content for local play: two descriptors per store and their images, written
// by code so that a fresh machine needs no files. Descriptors name their images below
// "${BACKEND}", which the server replaces with its own base URL when it serves them.
class SamplePromo {
public:
    static constexpr const char* kBasePlaceholder = "${BACKEND}";

    // Writes the files into dir (created if needed); false when a file cannot be written.
    static bool Write(const std::string& dir);
    // A valid, uncompressed RGB PNG: a diagonal stripe pattern of two colours.
    static std::string MakePng(int width, int height, unsigned rgbA, unsigned rgbB);
};

}  // namespace backend
