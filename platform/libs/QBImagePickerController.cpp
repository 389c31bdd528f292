#include "platform/libs/QBImagePickerController.h"

#include <algorithm>

#include "platform/device/Device.h"
#include "platform/device/PhotoAlbum.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"

namespace platform {

std::shared_ptr<QBImagePickerController> QBImagePickerController::create()
{
    std::shared_ptr<QBImagePickerController> controller(new QBImagePickerController());
    controller->initWithNibName({}, nullptr);
    return controller;
}

QBImagePickerController::~QBImagePickerController()
{
    // A request of this picker still pending ends as cancelled, with nobody left to tell.
    const auto device = Device::current();
    if (device && requestIdentifier_)
        device->photoPicker().cancelRequest(*requestIdentifier_);
}

void QBImagePickerController::viewDidLoad()
{
    setTitle("照片");
    view()->setBackgroundColor(UIColor::whiteColor());
    std::weak_ptr<QBImagePickerController> weak = sharedAs<QBImagePickerController>();
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithTitle("取消", UIBarButtonItemStylePlain,
        UIBarButtonItem::targetAction(sharedAs<QBImagePickerController>(), &QBImagePickerController::cancel)));
    if (allowsMultipleSelection_) {
        navigationItem()->setRightBarButtonItem(UIBarButtonItem::createWithTitle("完成", UIBarButtonItemStyleDone,
            UIBarButtonItem::targetAction(sharedAs<QBImagePickerController>(), &QBImagePickerController::done)));
    }

    const auto device = Device::current();
    std::vector<PhotoAlbumEntry> photos;
    if (device) {
        // The album holds pictures only, so every filter but videos shows all of it.
        if (filterType_ != QBImagePickerControllerFilterTypeVideos)
            photos = device->photoAlbum().photos();
        PhotoPickRequest request;
        request.sourceType = UIImagePickerControllerSourceTypePhotoLibrary;
        request.allowsMultipleSelection = allowsMultipleSelection_;
        request.maximumNumberOfSelection
            = limitsMaximumNumberOfSelection_ ? static_cast<long>(maximumNumberOfSelection_) : 0;
        requestIdentifier_ = device->photoPicker().presentPicker(request, [weak](PhotoPickResult result) {
            // A picker that has gone has nobody to tell.
            if (auto self = weak.lock())
                self->pickingEnded(std::move(result));
        });
    }
    buildGrid(photos);
    updateDoneButton();
}

void QBImagePickerController::buildGrid(const std::vector<PhotoAlbumEntry>& photos)
{
    const auto bounds = UIScreen::mainScreen().bounds();
    // The view is laid out under the navigation bar by its navigation controller, which insets
    // the grid (the view's first subview) by the bar.
    grid_ = UIScrollView::create(view()->bounds());
    grid_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    grid_->setBackgroundColor(UIColor::whiteColor());
    grid_->setAlwaysBounceVertical(true);
    view()->addSubview(grid_);

    const auto device = Device::current();
    const double step = thumbnailSide + thumbnailSpacing;
    photoButtons_.clear();
    for (std::size_t index = 0; index < photos.size(); ++index) {
        const double x = thumbnailSpacing + static_cast<double>(index % 4) * step;
        const double y = thumbnailSpacing + static_cast<double>(index / 4) * step;
        auto button = UIButton::create(CGRectMake(x, y, thumbnailSide, thumbnailSide));
        button->setBackgroundColor(UIColor::rgb255(230, 230, 230));
        button->setTag(static_cast<long>(index));
        if (device) {
            auto image = device->photoAlbum().imageForPhoto(photos[index]);
            if (image.hasValue()) {
                const long side = static_cast<long>(thumbnailSide * 2);
                button->setImage(UIImage::imageWithBitmap(image.value().aspectFitTo(side, side, { 230, 230, 230, 255 },
                                                              ScalingFilter::Bilinear),
                                     2),
                    UIControlStateNormal);
            }
        }
        button->addTarget(
            [weak = std::weak_ptr<QBImagePickerController>(sharedAs<QBImagePickerController>()), index](
                const std::shared_ptr<UIControl>&) {
                if (auto self = weak.lock())
                    self->tapPhotoAtIndex(index);
            },
            UIControlEventTouchUpInside);
        grid_->addSubview(button);
        photoButtons_.push_back(button);
    }
    const double rows = static_cast<double>((photos.size() + 3) / 4);
    countLabel_ = UILabel::create(CGRectMake(0, thumbnailSpacing + rows * step + 10, bounds.size.width, 30));
    countLabel_->setTextAlignment(NSTextAlignmentCenter);
    countLabel_->setFont(UIFont::systemFontOfSize(15));
    countLabel_->setTextColor(UIColor::darkGrayColor());
    countLabel_->setBackgroundColor(UIColor::clearColor());
    std::optional<std::string> description;
    if (auto listener = delegate())
        description = listener->qbImagePickerControllerDescriptionForNumberOfPhotos(sharedAs<QBImagePickerController>(),
            photos.size());
    countLabel_->setText(description.value_or(std::to_string(photos.size()) + " Photos"));
    grid_->addSubview(countLabel_);
    grid_->setContentSize({ bounds.size.width, CGRectGetMaxY(countLabel_->frame()) + 10 });
}

void QBImagePickerController::tapPhotoAtIndex(std::size_t index)
{
    if (index >= photoButtons_.size())
        return;
    const auto device = Device::current();
    if (!device)
        return;
    if (!allowsMultipleSelection_) {
        static_cast<void>(device->photoPicker().chooseAlbumPhotos({ index }));
        return;
    }
    const auto& button = photoButtons_[index];
    if (selected_.erase(index)) {
        button->layer().setBorderWidth(0);
    } else {
        if (limitsMaximumNumberOfSelection_ && maximumNumberOfSelection_ > 0
            && selected_.size() >= maximumNumberOfSelection_)
            return;
        selected_.insert(index);
        button->layer().setBorderWidth(3);
        button->layer().setBorderColor(UIColor::rgb255(0, 122, 255));
    }
    updateDoneButton();
}

void QBImagePickerController::updateDoneButton()
{
    const auto item = navigationItem()->rightBarButtonItem();
    if (!item)
        return;
    const unsigned long minimum = limitsMinimumNumberOfSelection_ ? std::max(1ul, minimumNumberOfSelection_) : 1ul;
    item->setEnabled(selected_.size() >= minimum);
}

void QBImagePickerController::done()
{
    if (selected_.empty())
        return;
    if (const auto device = Device::current())
        static_cast<void>(
            device->photoPicker().chooseAlbumPhotos(std::vector<std::size_t>(selected_.begin(), selected_.end())));
}

void QBImagePickerController::cancel()
{
    if (const auto device = Device::current())
        device->photoPicker().cancel();
}

void QBImagePickerController::pickingEnded(PhotoPickResult result)
{
    requestIdentifier_.reset();
    const auto self = sharedAs<QBImagePickerController>();
    const auto listener = delegate();
    if (!listener)
        return;
    if (result.cancelled) {
        listener->qbImagePickerControllerDidCancel(self);
        return;
    }
    std::vector<QBImagePickerMediaInfo> info;
    for (auto& photo : result.photos)
        info.push_back({ ALAssetTypePhoto, UIImage::imageWithBitmap(std::move(photo.image)), photo.albumEntry });
    listener->qbImagePickerControllerDidFinishPickingMediaWithInfo(self, info);
}

} // namespace platform
