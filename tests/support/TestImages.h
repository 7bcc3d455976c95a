#pragma once

#include <string>

namespace tests {

// Small valid images for decoder tests: a PNG of two colours, a baseline JPEG of a gradient.
std::string MakePng(int width, int height);
std::string MakeJpeg(int width, int height);
// The same JPEG with the frame header's declared size replaced (the pixels stay small).
std::string WithJpegSize(std::string jpeg, int width, int height);

}  // namespace tests
