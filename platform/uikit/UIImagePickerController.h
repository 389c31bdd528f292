#pragma once

// The system picker for the camera: a full-screen camera view whose shutter takes a picture and
// whose "取消" gives up. It answers through the device's PhotoPicker, so the simulator or a test
// may answer the same request instead of a tap (a taken picture, or a cancel). When the request
// ends the delegate hears the picture (media type "public.image") or the cancel; without a
// delegate answer to a cancel the picker dismisses itself. The presenter dismisses it after a
// picture, as on the phone.
//
//   auto picker = UIImagePickerController::create();
//   picker->setSourceType(UIImagePickerControllerSourceTypeCamera);
//   picker->setDelegate(weak_from_this());
//   presentViewController(picker, true, nullptr);
//
// Only the camera source shows a view of its own; the album sources belong to the album picker
// (QBImagePickerController). Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/device/PhotoPicker.h"
#include "platform/device/UTCoreTypes.h"
#include "platform/uikit/UIViewController.h"

namespace platform {

class UIButton;
class UIImage;
class UIImagePickerController;

// The info dictionary of a finished pick: UIImagePickerControllerMediaType and
// UIImagePickerControllerOriginalImage.
struct UIImagePickerMediaInfo {
    std::string mediaType;
    std::shared_ptr<const UIImage> originalImage;
};

class UIImagePickerControllerDelegate {
public:
    virtual ~UIImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(const std::shared_ptr<
                                                                        UIImagePickerController>& /*picker*/,
        const UIImagePickerMediaInfo& /*info*/)
    {
    }
    // The default dismisses the picker.
    virtual void imagePickerControllerDidCancel(const std::shared_ptr<UIImagePickerController>& picker);
};

class UIImagePickerController : public UIViewController {
public:
    static std::shared_ptr<UIImagePickerController> create();
    ~UIImagePickerController() override;

    static bool isSourceTypeAvailable(UIImagePickerControllerSourceType sourceType);

    UIImagePickerControllerSourceType sourceType() const { return sourceType_; }
    void setSourceType(UIImagePickerControllerSourceType sourceType) { sourceType_ = sourceType; }
    std::shared_ptr<UIImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIImagePickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The shutter and the cancel button (for drivers).
    const std::shared_ptr<UIButton>& shutterButton() const { return shutterButton_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
    void takePicture();
    void cancelPicking();
    // The picture the shutter takes: a generated scene of the given pixel size.
    static Bitmap generatedPicture(long width, long height);

    void viewDidLoad() override;

protected:
    UIImagePickerController() = default;

private:
    void pickingEnded(PhotoPickResult result);

    UIImagePickerControllerSourceType sourceType_ = UIImagePickerControllerSourceTypePhotoLibrary;
    std::weak_ptr<UIImagePickerControllerDelegate> delegate_;
    std::shared_ptr<UIButton> shutterButton_;
    std::shared_ptr<UIButton> cancelButton_;
    std::optional<std::uint64_t> requestIdentifier_;
    long picturesTaken_ = 0;
};

} // namespace platform
