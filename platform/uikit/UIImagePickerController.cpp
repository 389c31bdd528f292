#include "platform/uikit/UIImagePickerController.h"

#include <algorithm>

#include "platform/device/Device.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

namespace platform {

void UIImagePickerControllerDelegate::imagePickerControllerDidCancel(
    const std::shared_ptr<UIImagePickerController>& picker)
{
    if (picker)
        picker->dismissViewControllerAnimated(true, nullptr);
}

std::shared_ptr<UIImagePickerController> UIImagePickerController::create()
{
    std::shared_ptr<UIImagePickerController> controller(new UIImagePickerController());
    controller->initWithNibName({}, nullptr);
    return controller;
}

UIImagePickerController::~UIImagePickerController()
{
    // A request of this picker still pending ends as cancelled, with nobody left to tell.
    const auto device = Device::current();
    if (device && requestIdentifier_)
        device->photoPicker().cancelRequest(*requestIdentifier_);
}

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType sourceType)
{
    const auto device = Device::current();
    return device && device->photoPicker().isSourceTypeAvailable(sourceType);
}

Bitmap UIImagePickerController::generatedPicture(long width, long height)
{
    // A sky over a field with a sun: enough shape for a person to tell pictures apart.
    Bitmap picture(width, height, { 135, 190, 235, 255 });
    const long horizon = height * 3 / 5;
    picture.fillRect({ 0, horizon, width, height - horizon }, { 96, 160, 72, 255 });
    const long radius = std::max<long>(4, std::min(width, height) / 8);
    const long cx = width * 3 / 4;
    const long cy = height / 4;
    for (long y = cy - radius; y <= cy + radius; ++y)
        for (long x = cx - radius; x <= cx + radius; ++x)
            if (x >= 0 && y >= 0 && x < width && y < height
                && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                picture.setPixel(x, y, { 250, 210, 60, 255 });
    return picture;
}

void UIImagePickerController::viewDidLoad()
{
    const auto bounds = UIScreen::mainScreen().bounds();
    view()->setBackgroundColor(UIColor::blackColor());

    auto preview = UIView::create(CGRectMake(0, 44, bounds.size.width, bounds.size.height - 44 - 96));
    preview->setBackgroundColor(UIColor::rgb255(40, 40, 40));
    auto hint = UILabel::create(CGRectMake(0, preview->frame().size.height / 2 - 10, bounds.size.width, 20));
    hint->setText("相机");
    hint->setTextColor(UIColor::rgb255(160, 160, 160));
    hint->setTextAlignment(NSTextAlignmentCenter);
    hint->setBackgroundColor(UIColor::clearColor());
    preview->addSubview(hint);
    view()->addSubview(preview);

    std::weak_ptr<UIImagePickerController> weak = sharedAs<UIImagePickerController>();
    shutterButton_ = UIButton::create(CGRectMake((bounds.size.width - 66) / 2, bounds.size.height - 81, 66, 66));
    shutterButton_->setBackgroundColor(UIColor::whiteColor());
    shutterButton_->layer().setCornerRadius(33);
    shutterButton_->setTitle("拍摄", UIControlStateNormal);
    shutterButton_->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    shutterButton_->addTarget(sharedAs<UIImagePickerController>(), &UIImagePickerController::takePicture,
        UIControlEventTouchUpInside);
    view()->addSubview(shutterButton_);

    cancelButton_ = UIButton::create(CGRectMake(10, bounds.size.height - 70, 60, 44));
    cancelButton_->setTitle("取消", UIControlStateNormal);
    cancelButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    cancelButton_->addTarget(sharedAs<UIImagePickerController>(), &UIImagePickerController::cancelPicking,
        UIControlEventTouchUpInside);
    view()->addSubview(cancelButton_);

    const auto device = Device::current();
    if (!device)
        return;
    PhotoPickRequest request;
    request.sourceType = sourceType_;
    requestIdentifier_ = device->photoPicker().presentPicker(request, [weak](PhotoPickResult result) {
        // A picker that has gone has nobody to tell.
        if (auto self = weak.lock())
            self->pickingEnded(std::move(result));
    });
}

void UIImagePickerController::takePicture()
{
    const auto device = Device::current();
    if (!device)
        return;
    // Each picture differs a little in size, as pictures taken one after the other do.
    ++picturesTaken_;
    static_cast<void>(device->photoPicker().takePhoto(generatedPicture(640 + picturesTaken_ % 8, 480)));
}

void UIImagePickerController::cancelPicking()
{
    if (const auto device = Device::current())
        device->photoPicker().cancel();
}

void UIImagePickerController::pickingEnded(PhotoPickResult result)
{
    requestIdentifier_.reset();
    const auto self = sharedAs<UIImagePickerController>();
    const auto listener = delegate();
    if (result.cancelled || result.photos.empty()) {
        if (listener)
            listener->imagePickerControllerDidCancel(self);
        else
            dismissViewControllerAnimated(true, nullptr);
        return;
    }
    if (!listener)
        return;
    const auto& photo = result.photos.front();
    listener->imagePickerControllerDidFinishPickingMediaWithInfo(self,
        { photo.mediaType, UIImage::imageWithBitmap(photo.image) });
}

} // namespace platform
