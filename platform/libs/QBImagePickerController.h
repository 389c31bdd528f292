#pragma once

// The album picker: the device album's photos in a grid, four to a row, newest last. With single
// selection a tap on a photo picks it; with multiple selection taps mark photos (up to the maximum
// when it is enforced) and "完成" picks them; "取消" gives up. Under the grid a line says how many
// photos there are, in the delegate's words. It answers through the device's PhotoPicker, so the
// simulator or a test may answer the same request instead of taps.
//
// The delegate hears the picked photos (media type "ALAssetTypePhoto", the photo and its album
// entry) or the cancel, and dismisses the picker itself. Main thread only.
//
//   auto picker = QBImagePickerController::create();
//   picker->setDelegate(weak_from_this());
//   picker->setFilterType(QBImagePickerControllerFilterTypePhotos);
//   presentViewController(UINavigationController::create(picker), true, nullptr);

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/device/PhotoPicker.h"
#include "platform/uikit/UIViewController.h"

namespace platform {

class UIButton;
class UIImage;
class UILabel;
class UIScrollView;
class QBImagePickerController;

inline constexpr char ALAssetTypePhoto[] = "ALAssetTypePhoto";
inline constexpr char ALAssetTypeVideo[] = "ALAssetTypeVideo";

enum QBImagePickerControllerFilterType : int {
    QBImagePickerControllerFilterTypeNone = 0,
    QBImagePickerControllerFilterTypePhotos = 1,
    QBImagePickerControllerFilterTypeVideos = 2,
};

// One picked item: ALAssetPropertyType, the full-resolution image and the album entry.
struct QBImagePickerMediaInfo {
    std::string mediaType;
    std::shared_ptr<const UIImage> image;
    std::optional<PhotoAlbumEntry> albumEntry;
};

class QBImagePickerControllerDelegate {
public:
    virtual ~QBImagePickerControllerDelegate() = default;
    // The picked items, in the order picked.
    virtual void qbImagePickerControllerDidFinishPickingMediaWithInfo(const std::shared_ptr<
                                                                          QBImagePickerController>& /*picker*/,
        const std::vector<QBImagePickerMediaInfo>& /*info*/)
    {
    }
    virtual void qbImagePickerControllerDidCancel(const std::shared_ptr<QBImagePickerController>& /*picker*/) { }
    virtual std::optional<std::string> qbImagePickerControllerDescriptionForNumberOfPhotos(
        const std::shared_ptr<QBImagePickerController>& /*picker*/, unsigned long /*numberOfPhotos*/)
    {
        return std::nullopt;
    }
    virtual std::optional<std::string> qbImagePickerControllerDescriptionForNumberOfVideos(
        const std::shared_ptr<QBImagePickerController>& /*picker*/, unsigned long /*numberOfVideos*/)
    {
        return std::nullopt;
    }
    virtual std::optional<std::string> qbImagePickerControllerDescriptionForNumberOfPhotosNumberOfVideos(
        const std::shared_ptr<QBImagePickerController>& /*picker*/, unsigned long /*numberOfPhotos*/,
        unsigned long /*numberOfVideos*/)
    {
        return std::nullopt;
    }
};

class QBImagePickerController : public UIViewController {
public:
    static constexpr double thumbnailSide = 77;
    static constexpr double thumbnailSpacing = 2;

    static std::shared_ptr<QBImagePickerController> create();
    ~QBImagePickerController() override;

    std::shared_ptr<QBImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QBImagePickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    int filterType() const { return filterType_; }
    void setFilterType(int filterType) { filterType_ = filterType; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    bool limitsMinimumNumberOfSelection() const { return limitsMinimumNumberOfSelection_; }
    void setLimitsMinimumNumberOfSelection(bool limits) { limitsMinimumNumberOfSelection_ = limits; }
    bool limitsMaximumNumberOfSelection() const { return limitsMaximumNumberOfSelection_; }
    void setLimitsMaximumNumberOfSelection(bool limits) { limitsMaximumNumberOfSelection_ = limits; }
    unsigned long minimumNumberOfSelection() const { return minimumNumberOfSelection_; }
    void setMinimumNumberOfSelection(unsigned long minimum) { minimumNumberOfSelection_ = minimum; }
    unsigned long maximumNumberOfSelection() const { return maximumNumberOfSelection_; }
    void setMaximumNumberOfSelection(unsigned long maximum) { maximumNumberOfSelection_ = maximum; }

    // The grid's photo buttons, in album order, and the count line (for drivers).
    const std::vector<std::shared_ptr<UIButton>>& photoButtons() const { return photoButtons_; }
    const std::shared_ptr<UILabel>& countLabel() const { return countLabel_; }
    const std::set<std::size_t>& selectedIndexes() const { return selected_; }

    // A person's taps.
    void tapPhotoAtIndex(std::size_t index);
    void done();
    void cancel();

    void viewDidLoad() override;

protected:
    QBImagePickerController() = default;

private:
    void buildGrid(const std::vector<PhotoAlbumEntry>& photos);
    void updateDoneButton();
    void pickingEnded(PhotoPickResult result);

    std::weak_ptr<QBImagePickerControllerDelegate> delegate_;
    int filterType_ = QBImagePickerControllerFilterTypeNone;
    bool allowsMultipleSelection_ = false;
    bool limitsMinimumNumberOfSelection_ = false;
    bool limitsMaximumNumberOfSelection_ = false;
    unsigned long minimumNumberOfSelection_ = 0;
    unsigned long maximumNumberOfSelection_ = 0;

    std::shared_ptr<UIScrollView> grid_;
    std::vector<std::shared_ptr<UIButton>> photoButtons_;
    std::shared_ptr<UILabel> countLabel_;
    std::set<std::size_t> selected_;
    std::optional<std::uint64_t> requestIdentifier_;
};

} // namespace platform
