#include "platform/device/PhotoPicker.h"

#include <set>

#include "platform/dispatch/DispatchQueue.h"

namespace platform {

namespace {

NSError pickerError(PhotoPickerErrorCode code, const std::string& reason)
{
    return NSError::errorWithDomain(PhotoPickerErrorDomain, code, { { NSLocalizedDescriptionKey, reason } });
}

bool isCameraRequest(const PhotoPickRequest& request)
{
    return request.sourceType == UIImagePickerControllerSourceTypeCamera;
}

} // namespace

std::shared_ptr<PhotoPicker> PhotoPicker::create(std::shared_ptr<PhotoAlbum> album)
{
    return std::shared_ptr<PhotoPicker>(new PhotoPicker(std::move(album)));
}

PhotoPicker::~PhotoPicker()
{
    // A request still pending is answered as cancelled rather than lost.
    if (completion_)
        deliver(std::move(completion_), PhotoPickResult {});
}

bool PhotoPicker::isSourceTypeAvailable(UIImagePickerControllerSourceType sourceType) const
{
    std::lock_guard lock(mutex_);
    if (sourceType < UIImagePickerControllerSourceTypePhotoLibrary
        || sourceType > UIImagePickerControllerSourceTypeSavedPhotosAlbum)
        return false;
    auto found = available_.find(sourceType);
    return found == available_.end() || found->second;
}

void PhotoPicker::setSourceTypeAvailable(UIImagePickerControllerSourceType sourceType, bool available)
{
    std::lock_guard lock(mutex_);
    available_[sourceType] = available;
}

AVAuthorizationStatus PhotoPicker::cameraAuthorizationStatus() const
{
    std::lock_guard lock(mutex_);
    return cameraAuthorization_;
}

void PhotoPicker::setCameraAuthorizationStatus(AVAuthorizationStatus status)
{
    std::lock_guard lock(mutex_);
    cameraAuthorization_ = status;
}

std::optional<std::uint64_t> PhotoPicker::presentPicker(PhotoPickRequest request, Completion completion)
{
    if (!isSourceTypeAvailable(request.sourceType))
        return std::nullopt;
    Completion previous;
    std::shared_ptr<Driver> driver;
    {
        std::lock_guard lock(mutex_);
        request.identifier = nextIdentifier_++;
        previous = std::move(completion_);
        pending_ = request;
        completion_ = std::move(completion);
        driver = driver_;
    }
    if (previous)
        deliver(std::move(previous), PhotoPickResult {});
    if (driver && *driver)
        dispatch_async(dispatch_get_main_queue(), [driver, request] { (*driver)(request); });
    return request.identifier;
}

std::optional<PhotoPickRequest> PhotoPicker::pendingRequest() const
{
    std::lock_guard lock(mutex_);
    return pending_;
}

void PhotoPicker::setDriver(Driver driver)
{
    std::lock_guard lock(mutex_);
    driver_ = driver ? std::make_shared<Driver>(std::move(driver)) : nullptr;
}

Result<void> PhotoPicker::chooseAlbumPhotos(const std::vector<std::size_t>& albumIndexes)
{
    std::optional<PhotoPickRequest> request = pendingRequest();
    if (!request)
        return pickerError(PhotoPickerErrorNoRequest, "no picker is showing");
    if (isCameraRequest(*request))
        return pickerError(PhotoPickerErrorWrongSource, "the camera is showing, not the album");
    if (albumIndexes.empty())
        return pickerError(PhotoPickerErrorBadSelection, "nothing chosen");
    if (!request->allowsMultipleSelection && albumIndexes.size() != 1)
        return pickerError(PhotoPickerErrorBadSelection, "only one photo may be chosen");
    if (request->maximumNumberOfSelection > 0
        && albumIndexes.size() > static_cast<std::size_t>(request->maximumNumberOfSelection))
        return pickerError(PhotoPickerErrorBadSelection, "more photos than allowed");
    if (std::set<std::size_t>(albumIndexes.begin(), albumIndexes.end()).size() != albumIndexes.size())
        return pickerError(PhotoPickerErrorBadSelection, "a photo chosen twice");

    std::vector<PhotoAlbumEntry> photos = album_->photos();
    PhotoPickResult result;
    result.cancelled = false;
    for (std::size_t index : albumIndexes) {
        if (index >= photos.size())
            return pickerError(PhotoPickerErrorBadSelection, "no photo at index " + std::to_string(index));
        Result<Bitmap> image = album_->imageForPhoto(photos[index]);
        if (image.hasError())
            return image.error();
        result.photos.push_back({ std::move(image).value(), photos[index], "public.image" });
    }
    finish(std::move(result));
    return Result<void>::success();
}

Result<void> PhotoPicker::takePhoto(const Bitmap& picture)
{
    std::optional<PhotoPickRequest> request = pendingRequest();
    if (!request)
        return pickerError(PhotoPickerErrorNoRequest, "no picker is showing");
    if (!isCameraRequest(*request))
        return pickerError(PhotoPickerErrorWrongSource, "the album is showing, not the camera");
    if (picture.isEmpty())
        return pickerError(PhotoPickerErrorBadSelection, "an empty picture");
    PhotoPickResult result;
    result.cancelled = false;
    result.photos.push_back({ picture, std::nullopt, "public.image" });
    finish(std::move(result));
    return Result<void>::success();
}

void PhotoPicker::cancel() { finish(PhotoPickResult {}); }

void PhotoPicker::cancelRequest(std::uint64_t identifier) { finish(PhotoPickResult {}, identifier); }

void PhotoPicker::finish(PhotoPickResult result, std::optional<std::uint64_t> onlyIdentifier)
{
    Completion completion;
    {
        std::lock_guard lock(mutex_);
        if (onlyIdentifier && (!pending_ || pending_->identifier != *onlyIdentifier))
            return;
        pending_.reset();
        completion = std::move(completion_);
        completion_ = nullptr;
    }
    if (completion)
        deliver(std::move(completion), std::move(result));
}

void PhotoPicker::deliver(Completion completion, PhotoPickResult result)
{
    dispatch_async(dispatch_get_main_queue(),
        [completion = std::move(completion), result = std::move(result)]() mutable { completion(std::move(result)); });
}

} // namespace platform
