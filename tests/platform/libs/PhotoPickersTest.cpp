// The two photo pickers, driven by taps and answered through the device's PhotoPicker, and the
// JPEG encoding of images.

#include "LibsTestSupport.h"

#include "platform/device/Device.h"
#include "platform/device/JPEGImageCodec.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/device/PhotoAlbum.h"
#include "platform/libs/QBImagePickerController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewController.h"
#include "tests/support/TemporaryDirectory.h"

using namespace platform;

namespace {

// Records what the pickers tell their delegate.
class PickersRecorder : public QBImagePickerControllerDelegate, public UIImagePickerControllerDelegate {
public:
    void qbImagePickerControllerDidFinishPickingMediaWithInfo(const std::shared_ptr<QBImagePickerController>&,
        const std::vector<QBImagePickerMediaInfo>& info) override
    {
        albumPicks.push_back(info);
    }
    void qbImagePickerControllerDidCancel(const std::shared_ptr<QBImagePickerController>&) override { ++albumCancels; }
    std::optional<std::string> qbImagePickerControllerDescriptionForNumberOfPhotos(const std::shared_ptr<
                                                                                       QBImagePickerController>&,
        unsigned long numberOfPhotos) override
    {
        return std::to_string(numberOfPhotos) + " pictures";
    }
    void imagePickerControllerDidFinishPickingMediaWithInfo(const std::shared_ptr<UIImagePickerController>&,
        const UIImagePickerMediaInfo& info) override
    {
        cameraPicks.push_back(info);
    }

    std::vector<std::vector<QBImagePickerMediaInfo>> albumPicks;
    int albumCancels = 0;
    std::vector<UIImagePickerMediaInfo> cameraPicks;
};

class PhotoPickersTest : public fieldlark::test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        device = Device::create(folder.path() / "device").value();
        Device::setCurrent(device);
        // The screens here are controllers: the fixture's plain root view would lie over them.
        root->removeFromSuperview();
        presenter = UIViewController::create();
        window->setRootViewController(presenter);
        for (int i = 0; i < 3; ++i) {
            const auto png
                = PNGImageCodec::encode(Bitmap(30 + i, 20, { 200, static_cast<std::uint8_t>(50 * i), 0, 255 }));
            ASSERT_TRUE(device->photoAlbum().addPhotoData(png.value()).hasValue());
        }
    }
    void TearDown() override
    {
        window->setRootViewController(nullptr);
        presenter.reset();
        Device::setCurrent(nullptr);
        ScreenFixture::TearDown();
    }

    std::shared_ptr<QBImagePickerController> presentAlbum(bool multiple, unsigned long maximum)
    {
        auto picker = QBImagePickerController::create();
        picker->setDelegate(recorder);
        picker->setFilterType(QBImagePickerControllerFilterTypePhotos);
        picker->setAllowsMultipleSelection(multiple);
        picker->setLimitsMaximumNumberOfSelection(maximum > 0);
        picker->setMaximumNumberOfSelection(maximum);
        presenter->presentViewController(UINavigationController::create(picker), true, nullptr);
        EXPECT_TRUE(driver->settle());
        return picker;
    }

    std::shared_ptr<UIImagePickerController> presentCamera()
    {
        auto camera = UIImagePickerController::create();
        camera->setSourceType(UIImagePickerControllerSourceTypeCamera);
        camera->setDelegate(recorder);
        presenter->presentViewController(camera, false, nullptr);
        EXPECT_TRUE(driver->settle());
        return camera;
    }

    TemporaryDirectory folder;
    std::shared_ptr<Device> device;
    std::shared_ptr<UIViewController> presenter;
    std::shared_ptr<PickersRecorder> recorder = std::make_shared<PickersRecorder>();
};

} // namespace

TEST_F(PhotoPickersTest, TheAlbumGridPicksOneOnATapOrSeveralUpToTheMaximum)
{
    auto single = presentAlbum(false, 0);
    ASSERT_EQ(single->photoButtons().size(), 3u);
    EXPECT_EQ(single->countLabel()->text(), "3 pictures");
    ASSERT_TRUE(driver->tap(single->photoButtons()[1])) << driver->lastError();
    ASSERT_TRUE(driver->settle());
    ASSERT_EQ(recorder->albumPicks.size(), 1u);
    ASSERT_EQ(recorder->albumPicks[0].size(), 1u);
    EXPECT_EQ(recorder->albumPicks[0][0].mediaType, ALAssetTypePhoto);
    EXPECT_EQ(recorder->albumPicks[0][0].image->pixelWidth(), 31);
    presenter->dismissViewControllerAnimated(false, nullptr);
    ASSERT_TRUE(driver->settle());

    // With several allowed, a third mark over a maximum of two is refused; "完成" picks the marked.
    auto multiple = presentAlbum(true, 2);
    for (std::size_t index : { 2u, 0u, 1u })
        ASSERT_TRUE(driver->tap(multiple->photoButtons()[index]));
    EXPECT_EQ(multiple->selectedIndexes(), (std::set<std::size_t> { 0, 2 }));
    ASSERT_TRUE(driver->tapText("完成"));
    ASSERT_TRUE(driver->settle());
    ASSERT_EQ(recorder->albumPicks.size(), 2u);
    ASSERT_EQ(recorder->albumPicks[1].size(), 2u);
    EXPECT_EQ(recorder->albumPicks[1][0].image->pixelWidth(), 30);
    EXPECT_EQ(recorder->albumPicks[1][1].image->pixelWidth(), 32);
}

TEST_F(PhotoPickersTest, TheAlbumAnswersADriverOrACancelAndAGonePickerLeavesNothingPending)
{
    auto picker = presentAlbum(false, 0);
    // The simulator answers the same request the grid shows.
    ASSERT_TRUE(device->photoPicker().chooseAlbumPhotos({ 2 }).hasValue());
    ASSERT_TRUE(driver->settle());
    ASSERT_EQ(recorder->albumPicks.size(), 1u);
    EXPECT_EQ(recorder->albumPicks[0][0].albumEntry->identifier, device->photoAlbum().photos()[2].identifier);
    presenter->dismissViewControllerAnimated(false, nullptr);
    ASSERT_TRUE(driver->settle());

    picker = presentAlbum(false, 0);
    ASSERT_TRUE(driver->tapText("取消"));
    ASSERT_TRUE(driver->settle());
    EXPECT_EQ(recorder->albumCancels, 1);
    presenter->dismissViewControllerAnimated(false, nullptr);
    ASSERT_TRUE(driver->settle());

    picker = presentAlbum(false, 0);
    ASSERT_TRUE(device->photoPicker().pendingRequest());
    presenter->dismissViewControllerAnimated(false, nullptr);
    ASSERT_TRUE(driver->settle());
    picker.reset();
    EXPECT_FALSE(device->photoPicker().pendingRequest());
    ASSERT_TRUE(driver->settle());
    EXPECT_EQ(recorder->albumCancels, 1) << "a picker that has gone tells nobody";

    // A picker that goes after a newer request was made leaves that request alone.
    picker = presentAlbum(false, 0);
    presenter->dismissViewControllerAnimated(false, nullptr);
    ASSERT_TRUE(driver->settle());
    std::optional<PhotoPickResult> newer;
    ASSERT_TRUE(device->photoPicker().presentPicker({}, [&](PhotoPickResult result) { newer = std::move(result); }));
    picker.reset();
    ASSERT_TRUE(driver->settle());
    EXPECT_TRUE(device->photoPicker().pendingRequest());
    EXPECT_FALSE(newer);
}

TEST_F(PhotoPickersTest, TheCameraShutterTakesAPictureAndCancelDismisses)
{
    auto camera = presentCamera();
    ASSERT_TRUE(driver->tap(camera->shutterButton()));
    ASSERT_TRUE(driver->settle());
    ASSERT_EQ(recorder->cameraPicks.size(), 1u);
    EXPECT_EQ(recorder->cameraPicks[0].mediaType, kUTTypeImage);
    ASSERT_TRUE(recorder->cameraPicks[0].originalImage);
    EXPECT_GT(recorder->cameraPicks[0].originalImage->pixelWidth(), 0);
    // The presenter dismisses after a picture; the picker stays until then.
    EXPECT_EQ(presenter->presentedViewController(), camera);
    presenter->dismissViewControllerAnimated(false, nullptr);
    ASSERT_TRUE(driver->settle());

    // "取消" ends in the delegate's default: the picker dismisses itself.
    camera = presentCamera();
    ASSERT_TRUE(driver->tap(camera->cancelButton()));
    ASSERT_TRUE(driver->settle());
    EXPECT_FALSE(presenter->presentedViewController());
    EXPECT_EQ(recorder->cameraPicks.size(), 1u);
}

TEST_F(PhotoPickersTest, JPEGRepresentationReadsEveryKindOfImage)
{
    const Bitmap pixels(12, 8, { 10, 200, 30, 255 });
    const struct {
        const char* name;
        std::shared_ptr<const UIImage> image;
    } cases[] = {
        { "pixels", UIImage::imageWithBitmap(pixels) },
        { "png bytes", UIImage::imageWithData(PNGImageCodec::encode(pixels).value()) },
        { "jpeg bytes", UIImage::imageWithData(JPEGImageCodec::encode(pixels, 0.9).value()) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.image);
        for (const double quality : { -1.0, 0.01, 0.7, 2.0 }) {
            const auto jpeg = UIImageJPEGRepresentation(c.image, quality);
            ASSERT_TRUE(jpeg);
            ASSERT_TRUE(JPEGImageCodec::hasJPEGSignature(*jpeg));
            const auto decoded = JPEGImageCodec::decode(*jpeg);
            ASSERT_TRUE(decoded.hasValue());
            EXPECT_EQ(decoded.value().width(), 12);
            EXPECT_EQ(decoded.value().height(), 8);
        }
    }
    EXPECT_FALSE(UIImageJPEGRepresentation(nullptr, 0.5));
}
