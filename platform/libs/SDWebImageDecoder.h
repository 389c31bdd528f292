#pragma once

// Turns the bytes of a downloaded or cached picture into an image whose pixels are decoded at
// once (PNG or JPEG through the device's codecs), so nothing is decoded later on the main thread
// and a damaged file is caught here. Any thread.

#include <memory>
#include <string>

namespace platform {

class UIImage;

class SDWebImageDecoder {
public:
    // Null for bytes that are not a whole PNG or JPEG picture.
    static std::shared_ptr<const UIImage> decodedImageWithData(const std::string& data);

    SDWebImageDecoder() = delete;
};

} // namespace platform
