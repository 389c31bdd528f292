#pragma once

// JPEG reading and writing through libjpeg(-turbo). Baseline and progressive JPEGs in colour or
// grey decode to an opaque RGBA bitmap; CMYK JPEGs are refused as unsupported. Damaged data, and
// data cut short, give an ImageCodecErrorDomain error instead of the grey fill libjpeg would
// invent. Writing drops the alpha channel and takes the platform's compression quality from 0.0
// (smallest) to 1.0 (best), mapped onto libjpeg's 1 to 100.

#include <string>

#include "platform/device/Bitmap.h"
#include "platform/foundation/Result.h"

namespace platform {

class JPEGImageCodec {
public:
    static bool hasJPEGSignature(const std::string& data);
    static Result<Bitmap> decode(const std::string& data);
    static Result<std::string> encode(const Bitmap& bitmap, double compressionQuality);

    JPEGImageCodec() = delete;
};

} // namespace platform
