#pragma once

// The platform's device object: read-only answers from the current `DeviceFacts`, so a change the
// device layer makes shows at the next call. A change of the device's orientation is posted as
// UIDeviceOrientationDidChangeNotification on the current
// application's notification centre.

#include <string>

namespace platform {

enum UIDeviceOrientation {
    UIDeviceOrientationUnknown,
    UIDeviceOrientationPortrait,
    UIDeviceOrientationPortraitUpsideDown,
    UIDeviceOrientationLandscapeLeft,
    UIDeviceOrientationLandscapeRight,
    UIDeviceOrientationFaceUp,
    UIDeviceOrientationFaceDown,
};

class UIDevice {
public:
    static UIDevice& currentDevice();

    UIDevice(const UIDevice&) = delete;
    UIDevice& operator=(const UIDevice&) = delete;

    std::string name() const;
    std::string model() const;
    std::string localizedModel() const;
    std::string systemName() const;
    std::string systemVersion() const;
    // The version read as a number the way the platform's floatValue reads a text: the leading
    // number, so "7.1.2" is 7.1, and a version that does not start with one ("", "abc") is 0.
    float systemVersionNumber() const;
    // Whether the system is `version` or later ("8.1.2" is at least 8, "7.1" is not).
    bool systemVersionIsAtLeast(float version) const { return systemVersionNumber() >= version; }
    // The vendor identifier in the platform's upper-case 8-4-4-4-12 text form.
    std::string identifierForVendor() const;
    // The hardware model identifier ("iPhone6,2"), as the system's "hw.machine" value reads.
    std::string machine() const;
    UIDeviceOrientation orientation() const;
    // Every phone this system runs on can run applications in the background.
    bool isMultitaskingSupported() const { return true; }
    // A person turning the phone: records the orientation and, when it differs from the one
    // before, posts the orientation-changed notification.
    void setOrientationForTesting(UIDeviceOrientation orientation);

private:
    UIDevice() = default;
};

} // namespace platform
