// JPEG through libjpeg. libjpeg reports errors by a callback that must not return; it jumps back
// here and the error is thrown once no libjpeg frame is on the stack. Warnings (a truncated or
// damaged stream that libjpeg would patch up with grey) count as errors: a picture is read whole
// or not at all.

#include "ImageBytes.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void onError(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void onMessage(j_common_ptr info, int level)
{
    if (level < 0) // a warning: the data is damaged
        onError(info);
}

// A picture of several scans (progressive, or components in scans of their own) keeps every
// coefficient of every component until the last scan: 64 two-byte values per block. Zero for a
// single-scan picture, which libjpeg decodes a few rows at a time.
size_t wholeImageCoefficientBytes(const jpeg_decompress_struct& info)
{
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components)
        return 0;
    size_t bytes = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& component = info.comp_info[i];
        bytes += size_t{component.width_in_blocks} * component.height_in_blocks * DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes;
}

// Everything libjpeg touches lives here, so that nothing with a destructor sits between the
// setjmp and a longjmp. Returns false with the message in `manager` on failure.
bool decode(const uint8_t* data, size_t size, DecodedImage& out, ErrorManager& manager)
{
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = onError;
    manager.base.emit_message = onMessage;
    if (setjmp(manager.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Checked before decompression starts: a progressive picture's buffers grow with the declared
    // size. Not through allocateImage, which throws, as nothing may throw while libjpeg is live.
    if (info.image_width > G_Image::MAX_SIDE || info.image_height > G_Image::MAX_SIDE
        || size_t{info.image_width} * info.image_height > G_Image::MAX_PIXELS
        || wholeImageCoefficientBytes(info) > G_Image::MAX_PIXELS * sizeof(G_Color)) {
        std::snprintf(manager.message, sizeof manager.message, "the picture is too large");
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    out.width = info.output_width;
    out.height = info.output_height;
    out.pixels.resize(size_t{out.width} * out.height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out.pixels.data() + size_t{info.output_scanline} * out.width);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

void decodeJpeg(ImageBytes& in, DecodedImage& out)
{
    ErrorManager manager;
    manager.message[0] = '\0';
    if (!decode(in.take(in.remaining()), in.size(), out, manager))
        in.fail(manager.message);
}
