#pragma once

// What the head-image editor tells the one who opened it (the facade): the picture it cut, which
// the delegate uploads, and the end of the screen. Both optional; the editor holds its delegate
// weakly.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class UIImage;
} // namespace platform

class SetHeadImageViewController;

class setHeadImageDelegate {
public:
    virtual ~setHeadImageDelegate() = default;
    // The picture cut from the frame, under `fileName`. The answer is the request number of the
    // upload, or -1 when the delegate does not take the picture.
    virtual std::int32_t didFinishedSetUserLocalPic(const std::shared_ptr<SetHeadImageViewController>& /*controller*/,
        const std::shared_ptr<const platform::UIImage>& /*image*/, const std::string& /*fileName*/)
    {
        return -1;
    }
    // The screen is finished (cancelled, or done after a success); `seq` is the running request's
    // number or -1.
    virtual void didCancelled(std::int32_t /*seq*/) { }
};
