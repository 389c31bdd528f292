#pragma once

// PNG reading and writing through libpng. Any PNG the library reads (palette, grey, 16-bit,
// interlaced, with or without alpha) decodes to an RGBA bitmap; writing makes an 8-bit RGBA PNG.
// Damaged or truncated bytes give an ImageCodecErrorDomain error, never a crash; images of more
// than 64 Mi pixels are refused before any pixel memory is taken.

#include <string>

#include "platform/device/Bitmap.h"
#include "platform/foundation/Result.h"

namespace platform {

class PNGImageCodec {
public:
    static bool hasPNGSignature(const std::string& data);
    static Result<Bitmap> decode(const std::string& data);
    static Result<std::string> encode(const Bitmap& bitmap);

    PNGImageCodec() = delete;
};

} // namespace platform
