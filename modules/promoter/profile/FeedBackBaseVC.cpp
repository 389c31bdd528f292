/*
 * Base controller for taking photos. viewDidLoad builds the picker configuration, and toPickImage
 * offers the camera or the album. The picker delegate calls land here, and each chosen photo goes
 * through saveImageToTempPath, which scales, encodes and writes it, then passes the path to the
 * overridable qbPickerControllerDidFinishImagePath. pickerConfig_ is dereferenced by the album
 * picker, the multi-pick callback and saving, so a subclass must let this viewDidLoad run.
 */
#include "modules/promoter/profile/FeedBackBaseVC.h"

#include <cmath>
#include <system_error>

#include "Common/CFunction.h"
#include "Common/categories/UIAlertViewBlock.h"
#include "Common/widgets/QHActionSheet.h"
#include "platform/device/AVCaptureDevice.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSUUID.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"

void FeedBackBaseVC::viewDidLoad()
{
    UIViewController::viewDidLoad();
    initQBPickerConfig();
}

void FeedBackBaseVC::initQBPickerConfig()
{
    // Single selection, photos only, no count limits, and a save scale of 0.5, which halves each
    // side of a saved photo.
    pickerConfig_ = QBPickerConfig::create();
    pickerConfig_->setAllowsMultipleSelection(false);
    pickerConfig_->setFilterType(platform::QBImagePickerControllerFilterTypePhotos);
    pickerConfig_->setLimitsMinimumNumberOfSelection(false);
    pickerConfig_->setLimitsMaximumNumberOfSelection(false);
    pickerConfig_->setMinimumNumberOfSelection(0);
    pickerConfig_->setMaximumNumberOfSelection(0);
    pickerConfig_->setSaveImageScale(0.5f);
}

void FeedBackBaseVC::toPickImage()
{
    const auto self = sharedAs<FeedBackBaseVC>();
    auto sheet = QHActionSheet::actionSheetWithTitle(std::nullopt);
    // The sheet's actions are bound through bindWeak to this controller rather than capturing a
    // shared pointer.
    sheet->addButtonWithTitle("拍照", platform::bindWeak(self, &FeedBackBaseVC::openCamera));
    sheet->addButtonWithTitle("选取现有的", platform::bindWeak(self, &FeedBackBaseVC::openPhotoAlbum));
    sheet->showInView(platform::UIWindow::keyWindow());
}

bool FeedBackBaseVC::checkCameraVisitPermission()
{
    // Read on every call, so a permission change in the settings is seen the next time.
    const auto status = platform::AVCaptureDevice::authorizationStatusForMediaType(platform::AVMediaTypeVideo);
    if (status == platform::AVAuthorizationStatusDenied) {
        UIAlertViewBlock::showWithTitle("提示", std::string(cameraDeniedMessage), "知道了");
        return false;
    }
    // A restricted status and a device without a camera get the same message.
    if (status == platform::AVAuthorizationStatusRestricted
        || !platform::UIImagePickerController::isSourceTypeAvailable(
            platform::UIImagePickerControllerSourceTypeCamera)) {
        UIAlertViewBlock::showWithTitle("提示", std::string(cameraRestrictedMessage), "知道了");
        return false;
    }
    return true;
}

void FeedBackBaseVC::openCamera()
{
    if (!checkCameraVisitPermission())
        return;
    auto picker = platform::UIImagePickerController::create();
    picker->setSourceType(platform::UIImagePickerControllerSourceTypeCamera);
    picker->setDelegate(
        std::static_pointer_cast<platform::UIImagePickerControllerDelegate>(sharedAs<FeedBackBaseVC>()));
    presentViewController(picker, true, nullptr);
}

void FeedBackBaseVC::openPhotoAlbum()
{
    auto picker = platform::QBImagePickerController::create();
    picker->setDelegate(
        std::static_pointer_cast<platform::QBImagePickerControllerDelegate>(sharedAs<FeedBackBaseVC>()));
    picker->setAllowsMultipleSelection(pickerConfig_->allowsMultipleSelection());
    picker->setFilterType(pickerConfig_->filterType());
    picker->setLimitsMinimumNumberOfSelection(pickerConfig_->limitsMinimumNumberOfSelection());
    picker->setLimitsMaximumNumberOfSelection(pickerConfig_->limitsMaximumNumberOfSelection());
    // Negative counts in the configuration are clamped to 0 before the cast to unsigned.
    picker->setMinimumNumberOfSelection(
        static_cast<unsigned long>(std::max(0, pickerConfig_->minimumNumberOfSelection())));
    picker->setMaximumNumberOfSelection(
        static_cast<unsigned long>(std::max(0, pickerConfig_->maximumNumberOfSelection())));
    // The album picker is wrapped in its own navigation controller before it is presented.
    presentViewController(platform::UINavigationController::create(picker), true, nullptr);
}

void FeedBackBaseVC::imagePickerControllerDidFinishPickingMediaWithInfo(const std::shared_ptr<
                                                                            platform::UIImagePickerController>& picker,
    const platform::UIImagePickerMediaInfo& info)
{
    // Non-image media returns before the dismissal, so the camera picker stays up.
    if (info.mediaType != platform::kUTTypeImage)
        return;
    // Camera shots are encoded at quality 0.01, album photos at 0.7.
    saveImageToTempPath(info.originalImage, 0.01f);
    if (picker)
        picker->dismissViewControllerAnimated(true, nullptr);
}

void FeedBackBaseVC::qbImagePickerControllerDidFinishPickingMediaWithInfo(const std::shared_ptr<
                                                                              platform::QBImagePickerController>&
                                                                              picker,
    const std::vector<platform::QBImagePickerMediaInfo>& info)
{
    // Single selection keeps at most the first item; for example, 3 picked items give a count of
    // 1.
    const std::size_t count
        = pickerConfig_->allowsMultipleSelection() ? info.size() : std::min<std::size_t>(info.size(), 1);
    for (std::size_t i = 0; i < count; ++i) {
        // Non-photo assets are skipped without any notice.
        if (info[i].mediaType == platform::ALAssetTypePhoto)
            saveImageToTempPath(info[i].image, 0.7f);
    }
    if (picker)
        picker->dismissViewControllerAnimated(true, nullptr);
}

void FeedBackBaseVC::qbImagePickerControllerDidCancel(const std::shared_ptr<platform::QBImagePickerController>& picker)
{
    if (picker)
        picker->dismissViewControllerAnimated(true, nullptr);
}

std::optional<std::string> FeedBackBaseVC::
    qbImagePickerControllerDescriptionForNumberOfPhotos(const std::shared_ptr<platform::QBImagePickerController>&,
        unsigned long numberOfPhotos)
{
    // For example, 3 gives "照片3张".
    return "照片" + std::to_string(numberOfPhotos) + "张";
}

std::optional<std::string> FeedBackBaseVC::
    qbImagePickerControllerDescriptionForNumberOfVideos(const std::shared_ptr<platform::QBImagePickerController>&,
        unsigned long numberOfVideos)
{
    return "视频" + std::to_string(numberOfVideos) + "个";
}

std::optional<std::string> FeedBackBaseVC::
    qbImagePickerControllerDescriptionForNumberOfPhotosNumberOfVideos(const std::shared_ptr<
                                                                          platform::QBImagePickerController>&,
        unsigned long numberOfPhotos, unsigned long numberOfVideos)
{
    return "照片" + std::to_string(numberOfPhotos) + "张、视频" + std::to_string(numberOfVideos) + "个";
}

std::optional<std::filesystem::path> FeedBackBaseVC::qbPickerControllerSaveImagePath()
{
    // The folder name is the MD5 digest of a fixed seed, so every call resolves to the same folder
    // under the temporary directory.
    const std::filesystem::path folder
        = std::filesystem::path(platform::NSTemporaryDirectory()) / CFunction::md5Hash(saveImageDirSeed);
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return folder;
    // The error_code overload reports failure without throwing; the directory check afterwards
    // confirms the folder exists.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
        return std::nullopt;
    return folder;
}

bool FeedBackBaseVC::saveImageToTempPath(const std::shared_ptr<const platform::UIImage>& image,
    float compressionQuality)
{
    const auto folder = qbPickerControllerSaveImagePath();
    if (!folder)
        return false;
    const auto bitmap = platform::UIImageBitmap(image);
    // A null or empty bitmap saves nothing and returns false, so no callback is made.
    if (!bitmap || bitmap->isEmpty())
        return false;
    const double scale = pickerConfig_->saveImageScale();
    // Each side is scaled and rounded, then clamped to at least 1 pixel; for example, 1000×750 at
    // 0.5 becomes 500×375.
    const long width = std::max(1L, std::lround(static_cast<double>(bitmap->width()) * scale));
    const long height = std::max(1L, std::lround(static_cast<double>(bitmap->height()) * scale));
    const auto scaled
        = platform::UIImage::imageWithBitmap(bitmap->scaledTo(width, height, platform::ScalingFilter::Bilinear));
    const auto jpeg = platform::UIImageJPEGRepresentation(scaled, compressionQuality);
    if (!jpeg)
        return false;
    // A fresh name for every photo, and a write that never replaces a file already there.
    const auto path = *folder / ("feedback-" + platform::NSUUID::UUID().UUIDString() + ".jpg");
    const auto written = platform::NSData::writeToFileOptions(*jpeg, path,
        platform::NSDataWritingAtomic | platform::NSDataWritingWithoutOverwriting);
    if (!written.hasValue())
        return false;
    // The subclass hears the path only after a successful write.
    qbPickerControllerDidFinishImagePath(path.string());
    return true;
}

void FeedBackBaseVC::qbPickerControllerDidFinishImagePath(const std::string& path)
{
    // The default only logs; subclasses override this to use the saved path.
    platform::NSLog("保存图片路径：%@", path);
}
