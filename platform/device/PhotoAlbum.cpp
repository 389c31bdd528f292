#include "platform/device/PhotoAlbum.h"

#include <algorithm>
#include <cstdio>

#include "platform/device/JPEGImageCodec.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/device/detail/DeviceFiles.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"

namespace platform {

namespace {

constexpr char indexFileName[] = "album.json";

NSError albumError(PhotoAlbumErrorCode code, const std::string& reason)
{
    return NSError::errorWithDomain(PhotoAlbumErrorDomain, code, { { NSLocalizedDescriptionKey, reason } });
}

bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

// The index as stored; nothing when it exists but does not read.
std::optional<nlohmann::json> readIndex(const std::filesystem::path& directory)
{
    Result<std::optional<std::string>> bytes = detail::readFileIfPresent(directory / indexFileName);
    if (bytes.hasError())
        return std::nullopt;
    if (!bytes.value())
        return nlohmann::json { { "nextNumber", 1 }, { "photos", nlohmann::json::array() } };
    nlohmann::json index = nlohmann::json::parse(*bytes.value(), nullptr, false);
    if (index.is_discarded() || !index.is_object() || !index.contains("photos") || !index["photos"].is_array())
        return std::nullopt;
    return index;
}

std::optional<PhotoAlbumEntry> entryFromJson(const std::filesystem::path& directory, const nlohmann::json& item)
{
    if (!item.is_object() || !item.contains("file") || !item["file"].is_string())
        return std::nullopt;
    std::string file = item["file"].get<std::string>();
    if (!isPlainFileName(file))
        return std::nullopt;
    PhotoAlbumEntry entry;
    entry.identifier = file;
    entry.path = directory / file;
    if (item.contains("source") && item["source"].is_string())
        entry.source = item["source"].get<std::string>();
    if (item.contains("creationDate") && item["creationDate"].is_number())
        entry.creationDate = item["creationDate"].get<double>();
    return entry;
}

} // namespace

std::shared_ptr<PhotoAlbum> PhotoAlbum::create(std::filesystem::path directory)
{
    return std::shared_ptr<PhotoAlbum>(new PhotoAlbum(std::move(directory)));
}

std::vector<PhotoAlbumEntry> PhotoAlbum::photos() const
{
    std::vector<PhotoAlbumEntry> list;
    std::optional<nlohmann::json> index = readIndex(directory_);
    if (!index)
        return list;
    for (const auto& item : (*index)["photos"])
        if (std::optional<PhotoAlbumEntry> entry = entryFromJson(directory_, item))
            list.push_back(std::move(*entry));
    return list;
}

Result<PhotoAlbumEntry> PhotoAlbum::addPhotoData(const std::string& encodedImage)
{
    if (PNGImageCodec::hasPNGSignature(encodedImage) && PNGImageCodec::decode(encodedImage).hasValue())
        return store(encodedImage, ".png", "added");
    if (JPEGImageCodec::hasJPEGSignature(encodedImage) && JPEGImageCodec::decode(encodedImage).hasValue())
        return store(encodedImage, ".jpg", "added");
    return albumError(PhotoAlbumErrorInvalidImage, "not a PNG or JPEG image");
}

Result<Bitmap> PhotoAlbum::imageForPhoto(const PhotoAlbumEntry& entry) const
{
    if (!isPlainFileName(entry.identifier))
        return albumError(PhotoAlbumErrorNoSuchPhoto, "no such photo");
    Result<std::optional<std::string>> bytes = detail::readFileIfPresent(directory_ / entry.identifier);
    if (bytes.hasError())
        return bytes.error();
    if (!bytes.value())
        return albumError(PhotoAlbumErrorNoSuchPhoto, "no such photo: " + entry.identifier);
    const std::string& data = *bytes.value();
    if (JPEGImageCodec::hasJPEGSignature(data))
        return JPEGImageCodec::decode(data);
    return PNGImageCodec::decode(data);
}

Result<PhotoAlbumEntry> PhotoAlbum::store(const std::string& encodedImage, const std::string& extension,
    const std::string& source)
{
    if (Result<void> made = detail::createDirectories(directory_); made.hasError())
        return made.error();
    Result<detail::FileLock> lock = detail::FileLock::acquire(directory_ / ".lock");
    if (lock.hasError())
        return lock.error();
    std::optional<nlohmann::json> index = readIndex(directory_);
    if (!index)
        return albumError(PhotoAlbumErrorWriteFailed, "the album index does not read");
    long number = 1;
    if (index->contains("nextNumber") && (*index)["nextNumber"].is_number_integer())
        number = std::max((*index)["nextNumber"].get<long>(), 1L);
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04ld", number);
    std::string file = name + extension;
    if (Result<void> written = detail::writeFileAtomically(directory_ / file, encodedImage); written.hasError())
        return written.error();
    PhotoAlbumEntry entry { file, directory_ / file, source, RunLoop::main().now() };
    (*index)["nextNumber"] = number + 1;
    (*index)["photos"].push_back({ { "file", file }, { "source", source }, { "creationDate", entry.creationDate } });
    if (Result<void> written = detail::writeFileAtomically(directory_ / indexFileName, index->dump(2));
        written.hasError()) {
        std::error_code ignored;
        std::filesystem::remove(directory_ / file, ignored);
        return written.error();
    }
    return entry;
}

void PhotoAlbum::writeImageToSavedPhotosAlbum(const Bitmap& image, SaveCompletion completion)
{
    std::optional<NSError> failure;
    {
        std::lock_guard lock(mutex_);
        if (authorization_ == ALAuthorizationStatusNotDetermined)
            authorization_ = ALAuthorizationStatusAuthorized;
        if (authorization_ != ALAuthorizationStatusAuthorized)
            failure = albumError(PhotoAlbumErrorAccessDenied, "User denied access to the photo album");
        else if (writeFailure_)
            failure = writeFailure_;
    }
    if (!failure) {
        // The album keeps photos without transparency, as the phone's does: what was transparent
        // shows white, and stays white when an application turns the photo into a JPEG.
        Bitmap onWhite(image.width(), image.height(), { 255, 255, 255, 255 });
        onWhite.drawImageInRect(image, { 0, 0, image.width(), image.height() }, ScalingFilter::Nearest);
        Result<std::string> png = PNGImageCodec::encode(image.isEmpty() ? image : onWhite);
        if (png.hasError()) {
            failure = albumError(PhotoAlbumErrorInvalidImage, png.error().localizedDescription());
        } else if (Result<PhotoAlbumEntry> saved = store(png.value(), ".png", "saved"); saved.hasError()) {
            failure = albumError(PhotoAlbumErrorWriteFailed, saved.error().localizedDescription());
        }
    }
    if (!completion)
        return;
    dispatch_async(dispatch_get_main_queue(),
        [completion = std::move(completion), failure = std::move(failure)] { completion(failure); });
}

ALAuthorizationStatus PhotoAlbum::authorizationStatus() const
{
    std::lock_guard lock(mutex_);
    return authorization_;
}

void PhotoAlbum::setAuthorizationStatus(ALAuthorizationStatus status)
{
    std::lock_guard lock(mutex_);
    authorization_ = status;
}

void PhotoAlbum::setWriteFailureForTesting(std::optional<NSError> error)
{
    std::lock_guard lock(mutex_);
    writeFailure_ = std::move(error);
}

} // namespace platform
