/*
 * Shows a black page titled "图片预览" with one centred white line of text. It has no state and loads
 * nothing.
 */
#include "modules/promoter/profile/ImagePreViewController.h"

#include "modules/promoter/profile/ProfileStyle.h"
#include "platform/uikit/UILabel.h"

std::shared_ptr<ImagePreViewController> ImagePreViewController::create()
{
    std::shared_ptr<ImagePreViewController> controller(new ImagePreViewController());
    controller->initWithNibName({}, nullptr);
    return controller;
}

void ImagePreViewController::viewDidLoad()
{
    setTitle("图片预览");
    view()->setBackgroundColor(platform::UIColor::blackColor());
    // The line spans the full screen width at y 180, and the centred alignment puts the text in
    // the middle.
    auto note = ProfileStyle::label(platform::CGRectMake(0, 180, ProfileStyle::screenWidth(), 20), "最多可添加4张图片",
        15, platform::UIColor::whiteColor());
    note->setTextAlignment(platform::NSTextAlignmentCenter);
    view()->addSubview(note);
}
