#pragma once

// The picture sources of the device and the requests to pick from them, without any view: an
// application asks for photos (from the album or the camera), and whoever drives the device —
// the view-based picker, the simulator, a test — answers the pending request with the album
// photos the user chose, a picture the camera took, or a cancel. The facts the applications test
// first, whether a source is available and whether the camera may be used, are set here too.
//
// One request is pending at a time: a new one answers the previous one as cancelled. Every
// request is answered exactly once, on the main queue — also when the picker goes away with a
// request pending, which then counts as cancelled.
//
//   picker.presentPicker({ .sourceType = UIImagePickerControllerSourceTypePhotoLibrary,
//                          .maximumNumberOfSelection = 4, .allowsMultipleSelection = true },
//       [](PhotoPickResult result) { ... });
//   picker.chooseAlbumPhotos({ 0, 2 });   // the driver's side

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/Bitmap.h"
#include "platform/device/PhotoAlbum.h"
#include "platform/foundation/Result.h"

namespace platform {

enum UIImagePickerControllerSourceType : long {
    UIImagePickerControllerSourceTypePhotoLibrary = 0,
    UIImagePickerControllerSourceTypeCamera = 1,
    UIImagePickerControllerSourceTypeSavedPhotosAlbum = 2,
};

enum AVAuthorizationStatus : long {
    AVAuthorizationStatusNotDetermined = 0,
    AVAuthorizationStatusRestricted = 1,
    AVAuthorizationStatusDenied = 2,
    AVAuthorizationStatusAuthorized = 3,
};

inline constexpr char PhotoPickerErrorDomain[] = "PhotoPickerErrorDomain";
enum PhotoPickerErrorCode : long {
    PhotoPickerErrorNoRequest = 1, // nothing is pending
    PhotoPickerErrorWrongSource = 2, // album photos for a camera request, or the reverse
    PhotoPickerErrorBadSelection = 3, // an index outside the album, twice, none, or too many
};

struct PhotoPickRequest {
    std::uint64_t identifier = 0; // given by the picker
    UIImagePickerControllerSourceType sourceType = UIImagePickerControllerSourceTypePhotoLibrary;
    // Without multiple selection exactly one photo is chosen; with it, 1 to the maximum (0: no
    // maximum).
    bool allowsMultipleSelection = false;
    long maximumNumberOfSelection = 0;
};

struct PickedPhoto {
    Bitmap image;
    std::optional<PhotoAlbumEntry> albumEntry; // none for a camera picture
    std::string mediaType = "public.image";
};

struct PhotoPickResult {
    bool cancelled = true;
    std::vector<PickedPhoto> photos;
};

class PhotoPicker : public std::enable_shared_from_this<PhotoPicker> {
public:
    using Completion = std::function<void(PhotoPickResult)>;
    using Driver = std::function<void(const PhotoPickRequest&)>;

    static std::shared_ptr<PhotoPicker> create(std::shared_ptr<PhotoAlbum> album);
    ~PhotoPicker();
    PhotoPicker(const PhotoPicker&) = delete;
    PhotoPicker& operator=(const PhotoPicker&) = delete;

    // All three sources are available until set otherwise.
    bool isSourceTypeAvailable(UIImagePickerControllerSourceType sourceType) const;
    void setSourceTypeAvailable(UIImagePickerControllerSourceType sourceType, bool available);
    AVAuthorizationStatus cameraAuthorizationStatus() const;
    void setCameraAuthorizationStatus(AVAuthorizationStatus status);

    // Makes the request pending and tells the driver (on the main queue). Answers the request's
    // identifier, or nothing — and never calls `completion` — when the source is not available.
    std::optional<std::uint64_t> presentPicker(PhotoPickRequest request, Completion completion);
    std::optional<PhotoPickRequest> pendingRequest() const;
    // Told of every request made from now on.
    void setDriver(Driver driver);

    // The driver's answers to the pending request.
    Result<void> chooseAlbumPhotos(const std::vector<std::size_t>& albumIndexes);
    Result<void> takePhoto(const Bitmap& picture);
    void cancel();
    // Cancels the pending request only when it is the one with that identifier: a picker that
    // goes away ends its own request, never a later one.
    void cancelRequest(std::uint64_t identifier);

private:
    explicit PhotoPicker(std::shared_ptr<PhotoAlbum> album)
        : album_(std::move(album))
    {
    }
    // Takes the pending completion and posts `result` to it; with `onlyIdentifier`, only when the
    // pending request is that one.
    void finish(PhotoPickResult result, std::optional<std::uint64_t> onlyIdentifier = std::nullopt);
    static void deliver(Completion completion, PhotoPickResult result);

    std::shared_ptr<PhotoAlbum> album_;
    mutable std::mutex mutex_;
    std::map<UIImagePickerControllerSourceType, bool> available_;
    AVAuthorizationStatus cameraAuthorization_ = AVAuthorizationStatusAuthorized;
    std::optional<PhotoPickRequest> pending_;
    Completion completion_;
    std::shared_ptr<Driver> driver_;
    std::uint64_t nextIdentifier_ = 1;
};

} // namespace platform
