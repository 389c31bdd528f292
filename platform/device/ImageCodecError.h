#pragma once

// Error values of the image codecs (PNGImageCodec, JPEGImageCodec): one domain, a few codes, the
// codec's own reason in the description.

#include <string>

#include "platform/foundation/NSError.h"

namespace platform {

inline constexpr char ImageCodecErrorDomain[] = "ImageCodecErrorDomain";

enum ImageCodecErrorCode : long {
    ImageCodecErrorInvalidData = 1, // not an image of the format, damaged or cut short
    ImageCodecErrorTooLarge = 2, // dimensions past what the device decodes
    ImageCodecErrorEmptyImage = 3, // nothing to encode
    ImageCodecErrorEncodeFailed = 4, // the encoder gave up
    ImageCodecErrorUnsupported = 5, // a valid image of a kind the device does not read
};

inline NSError imageCodecError(ImageCodecErrorCode code, const std::string& reason)
{
    return NSError::errorWithDomain(ImageCodecErrorDomain, code, { { NSLocalizedDescriptionKey, reason } });
}

} // namespace platform
