#pragma once

// The capture permission of the current device's camera (see PhotoPicker): the answer for
// video; any other media type reads as not determined.

#include <string>

#include "platform/device/PhotoPicker.h"

namespace platform {

inline constexpr char AVMediaTypeVideo[] = "vide";
inline constexpr char AVMediaTypeAudio[] = "soun";

class AVCaptureDevice {
public:
    static AVAuthorizationStatus authorizationStatusForMediaType(const std::string& mediaType);

    AVCaptureDevice() = delete;
};

} // namespace platform
