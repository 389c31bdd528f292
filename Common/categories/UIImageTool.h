#pragma once

// Images made from a colour, scaled, fitted or stretched (the category UIImage(Tool)). Every image
// made here is a bitmap of scale 1 whose pixel size is the size asked for in points; an image's
// pixels are taken from its bitmap, or decoded from its bytes or its file.
//
//   auto thumbnail = UIImageTool::imageByScalingToSize(photo, { 100, 100 });

#include <memory>
#include <string>

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"

namespace platform {
class UIImage;
}

namespace UIImageTool {

// An image of the size filled with the colour; nothing for an empty size.
std::shared_ptr<const platform::UIImage> imageWithColor(const platform::UIColor& color, platform::CGSize size);
// The image redrawn at its size times the factor; nothing for a missing image.
std::shared_ptr<const platform::UIImage> scaleToScale(const std::shared_ptr<const platform::UIImage>& image,
    float scaleSize);
// The named image stretchable around its middle (caps of half its width and height).
std::shared_ptr<const platform::UIImage> resizedImageNamed(const std::string& name);
// The named image stretchable with a left cap of left × width and a top cap of top × height,
// each truncated to whole points; nothing when the catalogue has no such image.
std::shared_ptr<const platform::UIImage> resizedImageNamedLeftScaleTopScale(const std::string& name, float leftScale,
    float topScale);
// The image fitted into a transparent bitmap of the size, keeping its proportions, centred along
// the axis it does not fill. Logs "could not scale image" when no image results.
std::shared_ptr<const platform::UIImage> imageByScalingToSize(const std::shared_ptr<const platform::UIImage>& image,
    platform::CGSize targetSize);

} // namespace UIImageTool
