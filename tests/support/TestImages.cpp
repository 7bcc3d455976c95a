/*
 * Makes image bytes in memory for tests, so no image files are needed on disk. The PNG writer is
 * borrowed from the sample promotions, while the JPEG is encoded row by row with libjpeg.
 * WithJpegSize then patches the bytes of such a JPEG without decoding it, which gives a header
 * that disagrees with the pixel data.
 */
#include "support/TestImages.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "SamplePromo.h"

namespace tests {

std::string MakePng(int width, int height) {
    return backend::SamplePromo::MakePng(width, height, 0x102030u, 0xA0B0C0u);
}

// libjpeg's default error handler ends the process, which is what a test helper wants.
std::string MakeJpeg(int width, int height) {
    // The error handler has to be in place before jpeg_create_compress, which can already report
    // errors through it.
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null buffer of size zero makes libjpeg allocate the memory itself with malloc and grow it,
    // so it is released with free once the bytes are copied out.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so the input format has to be set first. The TRUE in
    // the next call limits the quantisation tables to baseline values.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; ++x) {
            // Red grows from left to right: with width 4 the columns get 0, 63, 127 and 191.
            row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>(x * 255 / width);
            row[static_cast<size_t>(x) * 3 + 1] =
                static_cast<unsigned char>(info.next_scanline * 255 / info.image_height);
            row[static_cast<size_t>(x) * 3 + 2] = 128;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::string WithJpegSize(std::string jpeg, int width, int height) {
    // Marker segments from after SOI: FF xx, length (2 bytes), payload; SOF0 holds precision,
    // height, width.
    for (size_t i = 2; i + 9 < jpeg.size();) {
        if (static_cast<unsigned char>(jpeg[i]) != 0xFF) break;
        const unsigned char marker = static_cast<unsigned char>(jpeg[i + 1]);
        // The big-endian length counts its own two bytes but not the marker, so the next segment
        // is at i + 2 + length. A segment at 2 with length 16 leads to 20.
        const size_t length =
            (static_cast<unsigned char>(jpeg[i + 2]) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
        if (marker == 0xC0) {
            // Each dimension has 16 bits, high byte first: a height of 30000 (0x7530) is stored as
            // 0x75, 0x30. Higher bits are dropped.
            jpeg[i + 5] = static_cast<char>((height >> 8) & 0xFF);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>((width >> 8) & 0xFF);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
        i += 2 + length;
    }
    return jpeg;
}

}  // namespace tests
