#include "platform/device/JPEGImageCodec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/device/ImageCodecError.h"

namespace platform {

namespace {

constexpr unsigned long long maximumDecodedPixels = 1ULL << 26;
constexpr int maximumScans = 1000;

// libjpeg reports failures by calling error_exit, which must not return; it jumps back to the
// codec function. Everything the jump skips over is plain C data, and every C++ object of the
// codec lives in the heap state below, created before the jump target is set, so no destructor
// is bypassed.
struct ErrorManager {
    jpeg_error_mgr base {};
    std::jmp_buf jump {};
    char message[JMSG_LENGTH_MAX] {};
};

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

bool isCorruptionWarning(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

// Warnings that mean the data is damaged or cut short end the decode as errors; the rest (an
// unknown JFIF revision, stray bytes between markers) are let through silently.
void emitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && isCorruptionWarning(cinfo->err->msg_code))
        errorExit(cinfo);
}

void progressMonitor(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > maximumScans) {
        auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(manager->message, sizeof manager->message, "too many scans");
        std::longjmp(manager->jump, 1);
    }
}

void installErrorManager(ErrorManager& manager)
{
    jpeg_std_error(&manager.base);
    manager.base.error_exit = errorExit;
    manager.base.emit_message = emitMessage;
}

struct DecodeState {
    jpeg_decompress_struct cinfo {};
    ErrorManager error;
    jpeg_progress_mgr progress {};
    std::vector<std::uint8_t> pixels;
    bool tooLarge = false;
};

struct EncodeState {
    jpeg_compress_struct cinfo {};
    ErrorManager error;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ~EncodeState() { std::free(buffer); }
};

} // namespace

bool JPEGImageCodec::hasJPEGSignature(const std::string& data)
{
    return data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xFF
        && static_cast<unsigned char>(data[1]) == 0xD8 && static_cast<unsigned char>(data[2]) == 0xFF;
}

Result<Bitmap> JPEGImageCodec::decode(const std::string& data)
{
    if (!hasJPEGSignature(data))
        return imageCodecError(ImageCodecErrorInvalidData, "not JPEG data");
    auto state = std::make_unique<DecodeState>();
    DecodeState* s = state.get();
    s->cinfo.err = &s->error.base;
    installErrorManager(s->error);
    s->progress.progress_monitor = progressMonitor;

    if (setjmp(s->error.jump)) {
        jpeg_destroy_decompress(&s->cinfo);
        if (s->tooLarge)
            return imageCodecError(ImageCodecErrorTooLarge, "JPEG dimensions out of range");
        if (s->error.base.msg_code == JERR_CONVERSION_NOTIMPL)
            return imageCodecError(ImageCodecErrorUnsupported, "unsupported JPEG colour space");
        return imageCodecError(ImageCodecErrorInvalidData, std::string("damaged JPEG: ") + s->error.message);
    }
    jpeg_create_decompress(&s->cinfo);
    s->cinfo.progress = &s->progress;
    s->cinfo.mem->max_memory_to_use = 512L * 1024 * 1024;
    jpeg_mem_src(&s->cinfo, reinterpret_cast<const unsigned char*>(data.data()),
        static_cast<unsigned long>(data.size()));
    jpeg_read_header(&s->cinfo, TRUE);
    if (s->cinfo.image_width == 0 || s->cinfo.image_height == 0
        || static_cast<unsigned long long>(s->cinfo.image_width) * s->cinfo.image_height > maximumDecodedPixels) {
        s->tooLarge = true;
        std::longjmp(s->error.jump, 1);
    }
    s->cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&s->cinfo);
    if (s->cinfo.output_components != 4) {
        s->error.base.msg_code = JERR_CONVERSION_NOTIMPL;
        std::longjmp(s->error.jump, 1);
    }
    std::size_t rowBytes = static_cast<std::size_t>(s->cinfo.output_width) * 4;
    s->pixels.resize(rowBytes * s->cinfo.output_height);
    while (s->cinfo.output_scanline < s->cinfo.output_height) {
        JSAMPROW row = &s->pixels[rowBytes * s->cinfo.output_scanline];
        jpeg_read_scanlines(&s->cinfo, &row, 1);
    }
    jpeg_finish_decompress(&s->cinfo);
    long width = s->cinfo.output_width;
    long height = s->cinfo.output_height;
    jpeg_destroy_decompress(&s->cinfo);

    Bitmap bitmap;
    if (!bitmap.setPixels(width, height, std::move(s->pixels)))
        return imageCodecError(ImageCodecErrorTooLarge, "JPEG dimensions out of range");
    return bitmap;
}

Result<std::string> JPEGImageCodec::encode(const Bitmap& bitmap, double compressionQuality)
{
    if (bitmap.isEmpty())
        return imageCodecError(ImageCodecErrorEmptyImage, "empty image");
    double clamped = std::isnan(compressionQuality) ? 0.0 : std::clamp(compressionQuality, 0.0, 1.0);
    int quality = std::clamp(static_cast<int>(std::lround(clamped * 100.0)), 1, 100);

    auto state = std::make_unique<EncodeState>();
    EncodeState* s = state.get();
    s->cinfo.err = &s->error.base;
    installErrorManager(s->error);
    if (setjmp(s->error.jump)) {
        jpeg_destroy_compress(&s->cinfo);
        return imageCodecError(ImageCodecErrorEncodeFailed, std::string("JPEG encoder: ") + s->error.message);
    }
    jpeg_create_compress(&s->cinfo);
    jpeg_mem_dest(&s->cinfo, &s->buffer, &s->size);
    s->cinfo.image_width = static_cast<JDIMENSION>(bitmap.width());
    s->cinfo.image_height = static_cast<JDIMENSION>(bitmap.height());
    s->cinfo.input_components = 4;
    s->cinfo.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&s->cinfo);
    jpeg_set_quality(&s->cinfo, quality, TRUE);
    jpeg_start_compress(&s->cinfo, TRUE);
    std::size_t rowBytes = static_cast<std::size_t>(bitmap.width()) * 4;
    const std::uint8_t* pixels = bitmap.pixels().data();
    while (s->cinfo.next_scanline < s->cinfo.image_height) {
        // libjpeg's row type is not const, but compression only reads the rows.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + rowBytes * s->cinfo.next_scanline);
        jpeg_write_scanlines(&s->cinfo, &row, 1);
    }
    jpeg_finish_compress(&s->cinfo);
    jpeg_destroy_compress(&s->cinfo);
    return std::string(reinterpret_cast<const char*>(s->buffer), s->size);
}

} // namespace platform
