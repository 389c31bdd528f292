#pragma once

// Remote pictures on buttons (a category of UIButton), as image views have them
// (UIImageViewWebCache): the placeholder is set for the state at once, the picture replaces it
// for that state when it has come, one load per state and kind, the button held weakly.
// Main thread only.
//
//   UIButtonWebCache::sd_setImageWithURL(tile, NSURL::URLWithString(model.imageUrl), UIControlStateNormal,
//       UIImage::imageNamed("default_act_item_img"));

#include "platform/libs/UIImageViewWebCache.h"
#include "platform/uikit/UIControl.h"

#include <memory>

namespace platform {

class NSURL;
class UIButton;
class UIImage;

namespace UIButtonWebCache {

// sd_setImageWithURL:forState:placeholderImage:options:completed: and its shorter forms.
void sd_setImageWithURL(const std::shared_ptr<UIButton>& button, const std::shared_ptr<NSURL>& url,
    UIControlState forState, std::shared_ptr<const UIImage> placeholder = nullptr, SDWebImageOptions options = 0,
    SDWebImageCompletionBlock completedBlock = nullptr);
// sd_setBackgroundImageWithURL:forState:placeholderImage:options:completed: and its shorter forms.
void sd_setBackgroundImageWithURL(const std::shared_ptr<UIButton>& button, const std::shared_ptr<NSURL>& url,
    UIControlState forState, std::shared_ptr<const UIImage> placeholder = nullptr, SDWebImageOptions options = 0,
    SDWebImageCompletionBlock completedBlock = nullptr);

} // namespace UIButtonWebCache

} // namespace platform
