/*
 * Reads and changes the simulated device's camera and photo-album state for the control API,
 * answering with an HTTP status and a JSON body. Refusals are 400 with "ok" false and an "error"
 * text; successes are 200 with "ok" true. `setDeviceFacts` checks every given field before
 * applying any, then answers with the same facts `deviceFacts` reports. `addAlbumPhoto` takes
 * either base64 bytes or a picture generated to a requested size.
 */
#include "sim/DeviceSettings.h"

#include "platform/device/Device.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/device/PhotoAlbum.h"
#include "platform/device/PhotoPicker.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSData.h"
#include "platform/uikit/UIImagePickerController.h"

#include <array>
#include <cctype>
#include <utility>

namespace sim {

namespace {

// Used in both directions: `deviceFacts` maps a status to its name, and `setDeviceFacts` maps a
// name to its status.
constexpr std::array<std::pair<const char*, platform::AVAuthorizationStatus>, 4> deviceAuthorizationNames { {
    { "notDetermined", platform::AVAuthorizationStatusNotDetermined },
    { "restricted", platform::AVAuthorizationStatusRestricted },
    { "denied", platform::AVAuthorizationStatusDenied },
    { "authorized", platform::AVAuthorizationStatusAuthorized },
} };

// The largest picture a request may have generated, per side.
constexpr long deviceMaxGeneratedSide = 4096;

DeviceAnswer deviceRefusal(std::string reason) { return { 400, { { "ok", false }, { "error", std::move(reason) } } }; }

} // namespace

nlohmann::json deviceFacts(platform::Device& device)
{
    const auto status = device.photoPicker().cameraAuthorizationStatus();
    // A status missing from the table is reported as "notDetermined".
    std::string name = "notDetermined";
    for (const auto& [text, value] : deviceAuthorizationNames)
        if (value == status)
            name = text;
    return { { "ok", true }, { "cameraAuthorization", name },
        { "cameraAvailable",
            device.photoPicker().isSourceTypeAvailable(platform::UIImagePickerControllerSourceTypeCamera) },
        { "photos", device.photoAlbum().photos().size() },
        { "systemVersion", platform::DeviceFacts::current().systemVersion } };
}

DeviceAnswer addAlbumPhoto(platform::Device& device, const nlohmann::json& request)
{
    std::string encoded;
    // When both "image" and "generate" are given, "image" wins and "generate" is ignored.
    if (request.contains("image")) {
        if (!request["image"].is_string())
            return deviceRefusal("\"image\" must be a base64 text");
        const auto bytes = platform::NSData::dataWithBase64EncodedString(request["image"].get<std::string>());
        // Only a failed or empty decode is refused here; whether the bytes are a picture is left
        // to `addPhotoData`, whose error becomes the refusal.
        if (!bytes || bytes->empty())
            return deviceRefusal("\"image\" is not base64");
        encoded = *bytes;
    } else if (request.contains("generate")) {
        const auto& size = request["generate"];
        // A missing, non-object or non-integer size yields 0, which the range check then refuses;
        // for example, a width of 2.5 is refused.
        const auto side = [&](const char* key) -> long {
            if (!size.is_object() || !size.contains(key) || !size[key].is_number_integer())
                return 0;
            return size[key].get<long>();
        };
        const long width = side("width");
        const long height = side("height");
        // Each side runs from 1 to 4096 inclusive: 4096 by 4096 is accepted, 4097 by 1 is refused.
        if (width < 1 || height < 1 || width > deviceMaxGeneratedSide || height > deviceMaxGeneratedSide)
            return deviceRefusal("\"generate\" needs a whole \"width\" and \"height\" from 1 to 4096");
        const auto png
            = platform::PNGImageCodec::encode(platform::UIImagePickerController::generatedPicture(width, height));
        if (!png.hasValue())
            return deviceRefusal(png.error().localizedDescription());
        encoded = png.value();
    } else {
        return deviceRefusal("give \"image\" (base64 PNG or JPEG) or \"generate\" ({\"width\", \"height\"})");
    }
    const auto added = device.photoAlbum().addPhotoData(encoded);
    if (!added.hasValue())
        return deviceRefusal(added.error().localizedDescription());
    return { 200,
        { { "ok", true }, { "photo", added.value().identifier }, { "count", device.photoAlbum().photos().size() } } };
}

DeviceAnswer setDeviceFacts(platform::Device& device, const nlohmann::json& request)
{
    // Everything is checked before anything changes.
    std::optional<platform::AVAuthorizationStatus> status;
    if (request.contains("cameraAuthorization")) {
        const auto& value = request["cameraAuthorization"];
        // A non-string or unrecognized name leaves `status` empty, which is refused just below.
        for (const auto& [text, named] : deviceAuthorizationNames)
            if (value.is_string() && value.get<std::string>() == text)
                status = named;
        if (!status)
            return deviceRefusal("\"cameraAuthorization\" is one of notDetermined, restricted, denied, authorized");
    }
    std::optional<bool> available;
    if (request.contains("cameraAvailable")) {
        if (!request["cameraAvailable"].is_boolean())
            return deviceRefusal("\"cameraAvailable\" is true or false");
        available = request["cameraAvailable"].get<bool>();
    }
    std::optional<std::string> systemVersion;
    if (request.contains("systemVersion")) {
        const auto& value = request["systemVersion"];
        // Only the length (1 to 32) and the leading digit are checked, so "7.1.2" passes and "v7"
        // is refused.
        if (!value.is_string() || value.get<std::string>().empty() || value.get<std::string>().size() > 32
            || !std::isdigit(static_cast<unsigned char>(value.get<std::string>()[0])))
            return deviceRefusal("\"systemVersion\" is a version text such as \"7.1.2\"");
        systemVersion = value.get<std::string>();
    }
    // An object with none of the three keys, such as one holding only unknown keys, changes
    // nothing and is refused.
    if (!status && !available && !systemVersion)
        return deviceRefusal("give \"cameraAuthorization\", \"cameraAvailable\" or \"systemVersion\"");
    // Applications read the version from their next launch, as they cache what they read.
    if (systemVersion) {
        // Copies the current facts and changes only the version, so the other facts stay as they
        // were.
        auto facts = platform::DeviceFacts::current();
        facts.systemVersion = *systemVersion;
        platform::DeviceFacts::setCurrent(facts);
    }
    if (status)
        device.photoPicker().setCameraAuthorizationStatus(*status);
    if (available)
        device.photoPicker().setSourceTypeAvailable(platform::UIImagePickerControllerSourceTypeCamera, *available);
    // The answer reads the facts back after the changes, so it shows the state as it now stands.
    return { 200, deviceFacts(device) };
}

} // namespace sim
