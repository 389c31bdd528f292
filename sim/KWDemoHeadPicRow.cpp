#include "sim/KWDemoHeadPicRow.h"

#include <memory>
#include <vector>

#include "platform/device/Device.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/libs/QBImagePickerController.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "platform/uikit/UINavigationController.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

namespace sim {

namespace {

// The demo photos: one wider than high, one higher than wide.
constexpr long kDemoPhotoSides[][2] = { { 640, 480 }, { 480, 640 } };

// Hears the album picker and opens the editor for the photo picked. A picker holds its delegate
// weakly, so the application's process keeps this one.
class KWDemoHeadPicPicker : public platform::QBImagePickerControllerDelegate,
                            public std::enable_shared_from_this<KWDemoHeadPicPicker> {
public:
    void qbImagePickerControllerDidFinishPickingMediaWithInfo(const std::shared_ptr<platform::QBImagePickerController>&
                                                                  picker,
        const std::vector<platform::QBImagePickerMediaInfo>& info) override
    {
        if (picker)
            picker->dismissViewControllerAnimated(false, nullptr);
        const auto oauth = calls.oauth;
        if (!oauth || info.empty() || !info.front().image)
            return;
        ZodoruzHeadpicInfo headpic { info.front().image, std::nullopt };
        if (info.front().albumEntry)
            headpic.filename = info.front().albumEntry->identifier;
        if (!oauth->setUserHeadpic(headpic) && calls.showResult)
            calls.showResult("设置头像", { "NO：先登录 KW" });
    }
    void qbImagePickerControllerDidCancel(const std::shared_ptr<platform::QBImagePickerController>& picker) override
    {
        if (picker)
            picker->dismissViewControllerAnimated(false, nullptr);
    }

    void present()
    {
        const auto presenter = calls.presenter;
        if (!presenter)
            return;
        auto picker = platform::QBImagePickerController::create();
        picker->setDelegate(weak_from_this());
        picker->setFilterType(platform::QBImagePickerControllerFilterTypePhotos);
        presenter->presentViewController(platform::UINavigationController::create(picker), false, nullptr);
    }

    KWDemoCalls calls;
};

} // namespace

std::string kwDemoHeadPicture(const KWDemoCalls& calls)
{
    const auto device = platform::Device::current();
    if (!calls.oauth || !calls.presenter || !device)
        return "NO";
    // The facade refuses a head picture without a session: say so before the album opens.
    if (!calls.oauth->isSessionValid() || !calls.oauth->isOpenIdValid())
        return "NO：先登录 KW";
    auto picker = platform::ApplicationContext::current()->shared<KWDemoHeadPicPicker>(
        [] { return std::make_shared<KWDemoHeadPicPicker>(); });
    picker->calls = calls;
    if (!device->photoAlbum().photos().empty()) {
        picker->present();
        return "选择照片";
    }
    // The picker opens once both demo photos are saved, whatever became of them.
    auto left = std::make_shared<int>(static_cast<int>(std::size(kDemoPhotoSides)));
    for (const auto& side : kDemoPhotoSides) {
        const auto photo
            = platform::UIImage::imageWithBitmap(platform::UIImagePickerController::generatedPicture(side[0], side[1]));
        platform::UIImageWriteToSavedPhotosAlbum(photo,
            platform::bindWeak(std::weak_ptr<KWDemoHeadPicPicker>(picker),
                [left](KWDemoHeadPicPicker& self, const std::optional<platform::NSError>&) {
                    if (--*left == 0)
                        self.present();
                }));
    }
    return "存入示例照片，选择照片";
}

} // namespace sim
