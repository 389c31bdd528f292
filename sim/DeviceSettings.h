#pragma once

// What the control API changes on the phone's device itself, apart from the screen: photos added
// to the album (for the photo pickers to offer) and the camera's facts (its permission and whether
// there is one). Each request is the JSON body the control API received; a malformed one is
// answered with status 400 and a reason, and changes nothing.
//
// Main thread only.

#include <nlohmann/json.hpp>

namespace platform {
class Device;
} // namespace platform

namespace sim {

struct DeviceAnswer {
    int status = 200;
    nlohmann::json body;
};

// {"image": base64 PNG or JPEG} | {"generate": {"width": w, "height": h}}: adds a photo;
// answers {"ok", "photo" (its identifier), "count" (photos in the album)}.
DeviceAnswer addAlbumPhoto(platform::Device& device, const nlohmann::json& request);
// {"cameraAuthorization"?: "notDetermined" | "restricted" | "denied" | "authorized",
//  "cameraAvailable"?: bool, "systemVersion"?: "7.1.2"}: answers the facts as they now stand. The
// applications read a changed system version from their next launch.
DeviceAnswer setDeviceFacts(platform::Device& device, const nlohmann::json& request);
// The device's facts: {"cameraAuthorization", "cameraAvailable", "photos", "systemVersion"}.
nlohmann::json deviceFacts(platform::Device& device);

} // namespace sim
