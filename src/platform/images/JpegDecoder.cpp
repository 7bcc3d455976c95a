/*
 * Decodes a JPEG in two guarded steps, header then pixels, with the size check and the buffer
 * allocation between them. Both steps share one reader, which holds the libjpeg state, the jump
 * target and the first message. Each step sets the jump target anew, since a target is invalid
 * once the function that set it has returned. A warning counts as failure, and the decompressor is
 * destroyed on each way out once it has been created.
 */
#include "platform/images/JpegDecoder.h"

// libjpeg reports errors by a jump out of the library, so the two
// steps that may jump hold only trivially destructible state, and every C++ object (the pixel
// buffer among them) lives in the caller.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

// The manager must stay the first member: libjpeg hands back a pointer to it, and the callbacks
// cast that to the whole struct.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int warnings;
};

struct JpegReader {
    jpeg_decompress_struct info;
    JpegErrors errors;
    // Tells the caller whether there is a decompressor to destroy. It lives in the caller's frame,
    // so its value survives a jump.
    bool created;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    // libjpeg requires that error_exit does not return; this lands in the setjmp of the step that
    // is running.
    std::longjmp(errors->jump, 1);
}

// Warnings are corrupt or missing data: libjpeg would carry on with grey filler.
void OnJpegMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    // Negative levels are warnings; trace messages have levels from 0 up and are ignored. The
    // first warning's text is kept, while later ones are just counted.
    if (level < 0 && errors->warnings++ == 0) (*info->err->format_message)(info, errors->message);
}

// Keeps libjpeg's working memory bounded even for progressive images at the size caps.
constexpr long kMaxJpegWorkingMemory = 256L << 20;

bool ReadHeader(JpegReader& reader, const unsigned char* data, unsigned long size) {
    // The standard handlers are filled in first, then two are replaced; the other order would undo
    // the replacements. All this precedes jpeg_create_decompress, which can already report an
    // error.
    reader.info.err = jpeg_std_error(&reader.errors.manager);
    reader.errors.manager.error_exit = OnJpegError;
    reader.errors.manager.emit_message = OnJpegMessage;
    reader.errors.warnings = 0;
    reader.errors.message[0] = '\0';
    if (setjmp(reader.errors.jump)) return false;
    jpeg_create_decompress(&reader.info);
    reader.created = true;
    reader.info.mem->max_memory_to_use = kMaxJpegWorkingMemory;
    jpeg_mem_src(&reader.info, data, size);
    if (jpeg_read_header(&reader.info, TRUE) != JPEG_HEADER_OK) return false;
    return reader.errors.warnings == 0;
}

bool ReadPixels(JpegReader& reader, unsigned char* pixels, JDIMENSION width, JDIMENSION height) {
    if (setjmp(reader.errors.jump)) return false;
    // Output settings belong between the header, which resets them to defaults, and the start of
    // decompression, which uses them.
    reader.info.out_color_space = JCS_EXT_RGBA;
    reader.info.scale_num = 1;
    reader.info.scale_denom = 1;
    jpeg_start_decompress(&reader.info);
    // The buffer was sized from the header as width * height * 4, so any other output shape would
    // make the row writes below miss its bounds.
    if (reader.info.output_width != width || reader.info.output_height != height ||
        reader.info.output_components != 4)
        return false;
    while (reader.info.output_scanline < height) {
        JSAMPROW row = pixels + static_cast<std::size_t>(reader.info.output_scanline) * width * 4;
        if (jpeg_read_scanlines(&reader.info, &row, 1) != 1) return false;
        if (reader.errors.warnings != 0) return false;
    }
    // Finishing can read on to the end of the data and warn again, hence one more check of the
    // count.
    jpeg_finish_decompress(&reader.info);
    return reader.errors.warnings == 0;
}

}  // namespace

bool JpegDecoder::Decode(std::string_view bytes, const ImageLimits& limits, RgbaImage& out,
                         std::string& error) {
    JpegReader reader;
    // Zeroing makes created false and the message empty, so the cleanup and the error text below
    // are valid however early the header step stops.
    std::memset(&reader, 0, sizeof reader);
    std::vector<std::uint8_t> pixels;
    bool ok = ReadHeader(reader, reinterpret_cast<const unsigned char*>(bytes.data()),
                         static_cast<unsigned long>(bytes.size()));
    JDIMENSION width = 0, height = 0;
    if (ok) {
        width = reader.info.image_width;
        height = reader.info.image_height;
        if (!ImageCodec::WithinLimits(width, height, limits, error)) {
            if (reader.created) jpeg_destroy_decompress(&reader.info);
            return false;
        }
        pixels.resize(static_cast<std::size_t>(width) * height * 4);
        ok = ReadPixels(reader, pixels.data(), width, height);
    }
    if (!ok)
        error = std::string("JPEG: ") + (reader.errors.message[0] ? reader.errors.message : "unreadable");
    if (reader.created) jpeg_destroy_decompress(&reader.info);
    if (!ok) return false;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels = std::move(pixels);
    return true;
}

}  // namespace engine
