#include "platform/device/AVCaptureDevice.h"

#include "platform/device/Device.h"

namespace platform {

AVAuthorizationStatus AVCaptureDevice::authorizationStatusForMediaType(const std::string& mediaType)
{
    if (mediaType != AVMediaTypeVideo)
        return AVAuthorizationStatusNotDetermined;
    return Device::current()->photoPicker().cameraAuthorizationStatus();
}

} // namespace platform
