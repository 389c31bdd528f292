#include "platform/device/PNGImageCodec.h"

#include <cstring>
#include <png.h>

#include "platform/device/ImageCodecError.h"

namespace platform {

namespace {

constexpr unsigned long long maximumPNGPixels = 1ULL << 26;

struct ImageGuard {
    png_image* image;
    ~ImageGuard() { png_image_free(image); }
};

} // namespace

bool PNGImageCodec::hasPNGSignature(const std::string& data)
{
    return data.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(data.data()), 0, 8) == 0;
}

Result<Bitmap> PNGImageCodec::decode(const std::string& data)
{
    if (!hasPNGSignature(data))
        return imageCodecError(ImageCodecErrorInvalidData, "not PNG data");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ImageGuard guard { &image };
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return imageCodecError(ImageCodecErrorInvalidData, std::string("damaged PNG: ") + image.message);
    if (image.width == 0 || image.height == 0
        || static_cast<unsigned long long>(image.width) * image.height > maximumPNGPixels)
        return imageCodecError(ImageCodecErrorTooLarge, "PNG dimensions out of range");
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return imageCodecError(ImageCodecErrorInvalidData, std::string("damaged PNG: ") + image.message);
    Bitmap bitmap;
    if (!bitmap.setPixels(image.width, image.height, std::move(pixels)))
        return imageCodecError(ImageCodecErrorTooLarge, "PNG dimensions out of range");
    return bitmap;
}

Result<std::string> PNGImageCodec::encode(const Bitmap& bitmap)
{
    if (bitmap.isEmpty())
        return imageCodecError(ImageCodecErrorEmptyImage, "empty image");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bitmap.width());
    image.height = static_cast<png_uint_32>(bitmap.height());
    image.format = PNG_FORMAT_RGBA;
    ImageGuard guard { &image };
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bitmap.pixels().data(), 0, nullptr))
        return imageCodecError(ImageCodecErrorEncodeFailed, std::string("PNG encoder: ") + image.message);
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, reinterpret_cast<std::uint8_t*>(out.data()), &size, 0,
            bitmap.pixels().data(), 0, nullptr))
        return imageCodecError(ImageCodecErrorEncodeFailed, std::string("PNG encoder: ") + image.message);
    out.resize(size);
    return out;
}

} // namespace platform
