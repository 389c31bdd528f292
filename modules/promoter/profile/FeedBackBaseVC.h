#pragma once

// What a screen needs to take photos: the choice between the camera and the album, the camera
// permission check, the two pickers, and saving each picked photo as a JPEG file of its own in a
// temporary folder (named by the MD5 digest of "qbpickerSaveImageDir"). A subclass hears each
// saved photo's path through qbPickerControllerDidFinishImagePath.
//
// The camera permission is read on every screen: denied points the person to 设置->隐私->相机,
// restricted or no camera to 设置->通用->访问限制. Each photo gets a fresh file name, so no photo
// ever replaces another. Main thread only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/promoter/profile/QBPickerConfig.h"
#include "platform/libs/QBImagePickerController.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIViewController.h"

namespace platform {
class UIImage;
}

class FeedBackBaseVC : public platform::UIViewController,
                       public platform::QBImagePickerControllerDelegate,
                       public platform::UIImagePickerControllerDelegate {
public:
    static constexpr char saveImageDirSeed[] = "qbpickerSaveImageDir";
    static constexpr char cameraDeniedMessage[] = "您的相机功能未打开，请在 设置->隐私->相机 中允许禾岭通访问您的相机";
    static constexpr char cameraRestrictedMessage[] = "您的相机功能未打开，请在 设置->通用->访问限制 中允许使用相机";

    void viewDidLoad() override;

    void initQBPickerConfig();
    const std::shared_ptr<QBPickerConfig>& pickerConfig() const { return pickerConfig_; }

    void toPickImage();
    bool checkCameraVisitPermission();
    void openCamera();
    void openPhotoAlbum();

    // The pickers' delegate calls.
    void imagePickerControllerDidFinishPickingMediaWithInfo(const std::shared_ptr<platform::UIImagePickerController>&
                                                                picker,
        const platform::UIImagePickerMediaInfo& info) override;
    void qbImagePickerControllerDidFinishPickingMediaWithInfo(const std::shared_ptr<platform::QBImagePickerController>&
                                                                  picker,
        const std::vector<platform::QBImagePickerMediaInfo>& info) override;
    void qbImagePickerControllerDidCancel(const std::shared_ptr<platform::QBImagePickerController>& picker) override;
    std::optional<std::string> qbImagePickerControllerDescriptionForNumberOfPhotos(
        const std::shared_ptr<platform::QBImagePickerController>& picker, unsigned long numberOfPhotos) override;
    std::optional<std::string> qbImagePickerControllerDescriptionForNumberOfVideos(
        const std::shared_ptr<platform::QBImagePickerController>& picker, unsigned long numberOfVideos) override;
    std::optional<std::string> qbImagePickerControllerDescriptionForNumberOfPhotosNumberOfVideos(
        const std::shared_ptr<platform::QBImagePickerController>& picker, unsigned long numberOfPhotos,
        unsigned long numberOfVideos) override;

    // Saves the photo, scaled by the configuration, as a new JPEG file; false when the folder or
    // the file cannot be made.
    bool saveImageToTempPath(const std::shared_ptr<const platform::UIImage>& image, float compressionQuality);
    // The folder, made when missing; nothing when it cannot be made.
    std::optional<std::filesystem::path> qbPickerControllerSaveImagePath();
    virtual void qbPickerControllerDidFinishImagePath(const std::string& path);

protected:
    FeedBackBaseVC() = default;

private:
    std::shared_ptr<QBPickerConfig> pickerConfig_;
};
