#pragma once

// The device's photo album: the photos the user has, as image files in <deviceDir>/photos/ with
// an index, album.json:
//   { "nextNumber": <n>, "photos": [ { "file": "IMG_0001.png", "source": "saved" | "added",
//                                      "creationDate": <seconds since 1970> }, ... ] }
// oldest first. Applications save images into it (the platform's save-to-album call, which needs
// the photo permission); the simulator and tests add photos for the pickers to offer. Changes
// hold the album's lock file and replace the index atomically; an index that does not read is
// left alone and the album answers as empty, refusing changes.
//
// Thread-safe; completions run on the main queue.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/Bitmap.h"
#include "platform/foundation/Result.h"

namespace platform {

enum ALAuthorizationStatus : long {
    ALAuthorizationStatusNotDetermined = 0,
    ALAuthorizationStatusRestricted = 1,
    ALAuthorizationStatusDenied = 2,
    ALAuthorizationStatusAuthorized = 3,
};

inline constexpr char PhotoAlbumErrorDomain[] = "PhotoAlbumErrorDomain";
enum PhotoAlbumErrorCode : long {
    PhotoAlbumErrorAccessDenied = 1,
    PhotoAlbumErrorWriteFailed = 2,
    PhotoAlbumErrorInvalidImage = 3,
    PhotoAlbumErrorNoSuchPhoto = 4,
};

struct PhotoAlbumEntry {
    std::string identifier; // the file name, unique in the album
    std::filesystem::path path;
    std::string source; // "saved" by an application, "added" by the simulator or a test
    double creationDate = 0;

    bool operator==(const PhotoAlbumEntry&) const = default;
};

class PhotoAlbum {
public:
    using SaveCompletion = std::function<void(std::optional<NSError>)>;

    static std::shared_ptr<PhotoAlbum> create(std::filesystem::path directory);

    PhotoAlbum(const PhotoAlbum&) = delete;
    PhotoAlbum& operator=(const PhotoAlbum&) = delete;

    const std::filesystem::path& directory() const { return directory_; }

    std::vector<PhotoAlbumEntry> photos() const;
    // Adds PNG or JPEG bytes as they stand (a photo taken elsewhere); other bytes are refused.
    Result<PhotoAlbumEntry> addPhotoData(const std::string& encodedImage);
    Result<Bitmap> imageForPhoto(const PhotoAlbumEntry& entry) const;

    // Writes the image, composed on white, as a PNG photo and then calls `completion` on the main queue with nothing,
    // or with the error: PhotoAlbumErrorAccessDenied while the photo permission is denied or
    // restricted (nothing is written), the failure set by `setWriteFailureForTesting`, or a write
    // failure. An undetermined permission is granted on the spot, as the user's answer to the
    // system's question.
    void writeImageToSavedPhotosAlbum(const Bitmap& image, SaveCompletion completion);

    ALAuthorizationStatus authorizationStatus() const;
    void setAuthorizationStatus(ALAuthorizationStatus status);
    // Every later save fails with `error` (nothing puts it back but another call with nothing).
    void setWriteFailureForTesting(std::optional<NSError> error);

private:
    explicit PhotoAlbum(std::filesystem::path directory)
        : directory_(std::move(directory))
    {
    }
    Result<PhotoAlbumEntry> store(const std::string& encodedImage, const std::string& extension,
        const std::string& source);

    std::filesystem::path directory_;
    mutable std::mutex mutex_;
    ALAuthorizationStatus authorization_ = ALAuthorizationStatusAuthorized;
    std::optional<NSError> writeFailure_;
};

} // namespace platform
