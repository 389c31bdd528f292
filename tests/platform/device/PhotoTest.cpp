/*
 * Tests the test device's simulated photo album and photo picker. The album keeps images on disk
 * with a JSON index, checks an authorization status before saving, and can be made to fail its
 * writes. The picker holds one pending request from presentPicker. A driver or the test answers it
 * by choosing album photos, taking a photo or cancelling, and the result arrives from the main run
 * loop. The fixture helpers fill the album and run a pick request to its end.
 */
#include "DeviceTestSupport.h"

#include "harness/HangGuard.h"
#include "platform/device/AVCaptureDevice.h"
#include "platform/device/JPEGImageCodec.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/device/PhotoAlbum.h"
#include "platform/device/PhotoPicker.h"
#include "platform/foundation/NSData.h"

using namespace platform;

namespace {

class PhotoTest : public DeviceTest {
protected:
    // Adds count PNGs, the i-th one 8+i pixels wide with red 40*i, so each is recognisable by
    // width; for example index 4 is 12 wide.
    void addPhotos(int count)
    {
        for (int i = 0; i < count; ++i) {
            Bitmap picture(8 + i, 6, { static_cast<std::uint8_t>(40 * i), 0, 0, 255 });
            ASSERT_TRUE(device->photoAlbum().addPhotoData(PNGImageCodec::encode(picture).value()).hasValue());
        }
    }
    // Presents request, lets answer act on the picker as a driver would, then runs the main loop
    // until the result arrives; if none arrives, a default result is returned.
    PhotoPickResult pickAndWait(const std::function<void(PhotoPicker&)>& answer, PhotoPickRequest request)
    {
        std::optional<PhotoPickResult> result;
        EXPECT_TRUE(device->photoPicker().presentPicker(request, [&](PhotoPickResult r) { result = std::move(r); }));
        answer(device->photoPicker());
        EXPECT_FALSE(result) << "answers arrive on the main queue, not on the driver's stack";
        EXPECT_TRUE(fieldlark::test::runUntil([&] { return result.has_value(); }));
        return result.value_or(PhotoPickResult {});
    }
};

TEST_F(PhotoTest, SavingToTheAlbumSucceedsOrReportsWhy)
{
    PhotoAlbum& album = device->photoAlbum();
    Bitmap qr(129, 129, { 0, 0, 0, 255 });
    // Each case sets the permission and an optional injected write error. Denied and restricted
    // fail with the album's access-denied code, and an injected error comes back with its own
    // code. Not-determined is expected to end as authorized, as if the user allowed it.
    const struct {
        const char* name;
        ALAuthorizationStatus permission;
        std::optional<NSError> injected;
        std::optional<long> errorCode;
    } cases[] = {
        { "allowed", ALAuthorizationStatusAuthorized, std::nullopt, std::nullopt },
        { "not asked yet: the user allows", ALAuthorizationStatusNotDetermined, std::nullopt, std::nullopt },
        { "denied", ALAuthorizationStatusDenied, std::nullopt, PhotoAlbumErrorAccessDenied },
        { "restricted", ALAuthorizationStatusRestricted, std::nullopt, PhotoAlbumErrorAccessDenied },
        { "disk trouble", ALAuthorizationStatusAuthorized, NSError(NSCocoaErrorDomain, 640), 640 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        album.setAuthorizationStatus(c.permission);
        // nullopt clears any failure left by the previous case.
        album.setWriteFailureForTesting(c.injected);
        // Counted before each save, so a failed save can be shown to add nothing.
        std::size_t before = album.photos().size();
        // The outer optional records that the callback ran, and the inner one is the error it
        // reported.
        std::optional<std::optional<NSError>> reported;
        album.writeImageToSavedPhotosAlbum(qr, [&](std::optional<NSError> error) { reported = std::move(error); });
        ASSERT_TRUE(fieldlark::test::runUntil([&] { return reported.has_value(); }));
        if (c.errorCode) {
            ASSERT_TRUE(reported->has_value());
            EXPECT_EQ((*reported)->code(), *c.errorCode);
            EXPECT_EQ(album.photos().size(), before) << "nothing written";
        } else {
            EXPECT_FALSE(reported->has_value());
            ASSERT_EQ(album.photos().size(), before + 1);
            // A saved photo is marked with source "saved" and reads back equal to the bitmap
            // written.
            EXPECT_EQ(album.photos().back().source, "saved");
            EXPECT_EQ(album.imageForPhoto(album.photos().back()).value(), qr);
            EXPECT_EQ(album.authorizationStatus(), ALAuthorizationStatusAuthorized);
        }
    }
}

TEST_F(PhotoTest, ASavedImageIsComposedOnWhiteAndStaysWhiteAsAJPEG)
{
    // A QR image as the links screen saves it: black modules on a transparent ground, and a
    // half-transparent red edge.
    Bitmap qr(20, 20, { 0, 0, 0, 0 });
    // A 10 by 10 opaque black square at 5,5.
    qr.fillRect({ 5, 5, 10, 10 }, { 0, 0, 0, 255 });
    // The bottom row, y 19, is red at alpha 128.
    qr.fillRect({ 0, 19, 20, 1 }, { 255, 0, 0, 128 });
    PhotoAlbum& album = device->photoAlbum();
    album.setAuthorizationStatus(ALAuthorizationStatusAuthorized);
    std::optional<std::optional<NSError>> reported;
    album.writeImageToSavedPhotosAlbum(qr, [&](std::optional<NSError> error) { reported = std::move(error); });
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return reported.has_value(); }));
    ASSERT_FALSE(reported->has_value());
    ASSERT_FALSE(album.photos().empty());
    const auto saved = album.imageForPhoto(album.photos().back());
    ASSERT_TRUE(saved.hasValue());
    // Quality 0.9; JPEG carries no alpha channel, so only an already opaque saved image keeps its
    // white ground.
    const auto jpeg = JPEGImageCodec::encode(saved.value(), 0.9);
    ASSERT_TRUE(jpeg.hasValue());
    const auto readBack = JPEGImageCodec::decode(jpeg.value());
    ASSERT_TRUE(readBack.hasValue());

    // Transparent pixels must become white and opaque black must stay black; after the lossy round
    // trip, the mean of the three channels may be off by up to 24.
    const struct {
        const char* name;
        long x, y;
        Rgba saved;
        int jpegBrightness; // about, after the JPEG's loss
    } pixels[] = {
        { "transparent ground", 1, 1, { 255, 255, 255, 255 }, 255 },
        { "opaque module", 10, 10, { 0, 0, 0, 255 }, 0 },
    };
    for (const auto& p : pixels) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(saved.value().pixelAt(p.x, p.y), p.saved);
        const Rgba j = readBack.value().pixelAt(p.x, p.y);
        EXPECT_NEAR((j.r + j.g + j.b) / 3, p.jpegBrightness, 24);
    }
    // Red at alpha 128 over white keeps red at 255 and makes green and blue about 255*(1-128/255)
    // = 127, with the result opaque.
    const Rgba edge = saved.value().pixelAt(10, 19);
    EXPECT_EQ(edge.a, 255);
    EXPECT_EQ(edge.r, 255);
    EXPECT_NEAR(edge.g, 127, 2) << "half red over white";
}

TEST_F(PhotoTest, TheAlbumIsOnDiskForEveryProcess)
{
    // Two PNGs and then a JPEG, numbered in order with the extension of the stored format, from
    // IMG_0001.png to IMG_0003.jpg.
    addPhotos(2);
    std::string jpeg = JPEGImageCodec::encode(Bitmap(4, 4, { 9, 9, 9, 255 }), 0.9).value();
    ASSERT_TRUE(device->photoAlbum().addPhotoData(jpeg).hasValue());
    // Data that is not an image is refused and takes no number, so the JPEG is still the third
    // photo.
    EXPECT_EQ(device->photoAlbum().addPhotoData("not an image").error().code(), PhotoAlbumErrorInvalidImage);

    // A device for another process reads the same album from disk.
    auto photos = secondProcessDevice()->photoAlbum().photos();
    ASSERT_EQ(photos.size(), 3u);
    EXPECT_EQ(photos[0].identifier, "IMG_0001.png");
    EXPECT_EQ(photos[2].identifier, "IMG_0003.jpg");
    EXPECT_EQ(device->photoAlbum().imageForPhoto(photos[2]).value().width(), 4);

    // A damaged index is left alone: the album answers empty and refuses changes.
    const auto index = device->photoAlbum().directory() / "album.json";
    ASSERT_TRUE(NSData::writeToFile("{ not json", index, true));
    EXPECT_TRUE(device->photoAlbum().photos().empty());
    EXPECT_TRUE(device->photoAlbum().addPhotoData(jpeg).hasError());
    EXPECT_EQ(NSData::dataWithContentsOfFile(index), "{ not json");
}

TEST_F(PhotoTest, ADriverAnswersAlbumRequestsWithChosenPhotos)
{
    addPhotos(5);
    std::vector<PhotoPickRequest> told;
    // The driver is told of each request as it is presented.
    device->photoPicker().setDriver([&](const PhotoPickRequest& request) { told.push_back(request); });

    // In field order: a leading 0, the photo library as source, multiple selection allowed and at
    // most three photos.
    PhotoPickRequest request { 0, UIImagePickerControllerSourceTypePhotoLibrary, true, 3 };
    PhotoPickResult result = pickAndWait(
        [](PhotoPicker& picker) {
            // Album indexes: 4 is the 12-pixel-wide IMG_0005 and 1 is IMG_0002.
            ASSERT_TRUE(picker.chooseAlbumPhotos({ 4, 1 }).hasValue());
        },
        request);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].maximumNumberOfSelection, 3);
    EXPECT_FALSE(result.cancelled);
    ASSERT_EQ(result.photos.size(), 2u);
    EXPECT_EQ(result.photos[0].image.width(), 12) << "in the order chosen";
    EXPECT_EQ(result.photos[1].albumEntry->identifier, "IMG_0002.png");
    EXPECT_EQ(result.photos[0].mediaType, "public.image");
    // Once answered, no request is left pending.
    EXPECT_FALSE(device->photoPicker().pendingRequest());

    // Cancelling answers the request with its cancelled flag set.
    EXPECT_TRUE(pickAndWait([](PhotoPicker& picker) { picker.cancel(); }, request).cancelled);
}

TEST_F(PhotoTest, SelectionsThePickerRefuses)
{
    addPhotos(5);
    PhotoPicker& picker = device->photoPicker();
    // Choosing when nothing has been presented fails with the no-request code.
    EXPECT_EQ(picker.chooseAlbumPhotos({ 0 }).error().code(), PhotoPickerErrorNoRequest);

    bool answered = false;
    picker.presentPicker({ 0, UIImagePickerControllerSourceTypePhotoLibrary, true, 2 },
        [&](PhotoPickResult) { answered = true; });
    // With multiple selection, a maximum of 2 and five photos, an empty choice, three indexes,
    // index 5 past the last photo and a repeated index are all refused.
    const struct {
        const char* name;
        std::vector<std::size_t> indexes;
        long code;
    } cases[] = {
        { "none", {}, PhotoPickerErrorBadSelection },
        { "more than the maximum", { 0, 1, 2 }, PhotoPickerErrorBadSelection },
        { "outside the album", { 0, 5 }, PhotoPickerErrorBadSelection },
        { "twice the same", { 3, 3 }, PhotoPickerErrorBadSelection },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(picker.chooseAlbumPhotos(c.indexes).error().code(), c.code);
    }
    // A camera shot cannot answer a photo-library request.
    EXPECT_EQ(picker.takePhoto(Bitmap(2, 2)).error().code(), PhotoPickerErrorWrongSource);
    RunLoop::main().runPending();
    EXPECT_FALSE(answered) << "a refused answer leaves the request pending";
    EXPECT_TRUE(picker.pendingRequest());

    // Without multiple selection exactly one photo may be chosen.
    picker.presentPicker({ 0, UIImagePickerControllerSourceTypeSavedPhotosAlbum, false, 0 }, [](PhotoPickResult) {});
    EXPECT_EQ(picker.chooseAlbumPhotos({ 0, 1 }).error().code(), PhotoPickerErrorBadSelection);
    // A single index is accepted for the saved-photos source.
    EXPECT_TRUE(picker.chooseAlbumPhotos({ 1 }).hasValue());
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return answered; })) << "the replaced request was answered";
}

TEST_F(PhotoTest, CameraFactsAndCameraRequests)
{
    PhotoPicker& picker = device->photoPicker();
    // The camera starts out available with video access authorized; changing the camera status
    // moves the video answer, while audio stays not determined.
    EXPECT_TRUE(picker.isSourceTypeAvailable(UIImagePickerControllerSourceTypeCamera));
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo), AVAuthorizationStatusAuthorized);
    picker.setCameraAuthorizationStatus(AVAuthorizationStatusDenied);
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo), AVAuthorizationStatusDenied);
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeAudio), AVAuthorizationStatusNotDetermined);

    picker.setSourceTypeAvailable(UIImagePickerControllerSourceTypeCamera, false);
    bool called = false;
    EXPECT_FALSE(
        picker.presentPicker({ 0, UIImagePickerControllerSourceTypeCamera }, [&](PhotoPickResult) { called = true; }));
    RunLoop::main().runPending();
    EXPECT_FALSE(called) << "an unavailable source takes no request";
    // A source value outside the known ones reports as unavailable.
    EXPECT_FALSE(picker.isSourceTypeAvailable(static_cast<UIImagePickerControllerSourceType>(7)));

    picker.setSourceTypeAvailable(UIImagePickerControllerSourceTypeCamera, true);
    Bitmap shot(30, 20, { 1, 2, 3, 255 });
    PhotoPickResult result = pickAndWait(
        [&](PhotoPicker& p) {
            // Album choices are refused for a camera request, which stays open for takePhoto.
            EXPECT_EQ(p.chooseAlbumPhotos({ 0 }).error().code(), PhotoPickerErrorWrongSource);
            ASSERT_TRUE(p.takePhoto(shot).hasValue());
        },
        { 0, UIImagePickerControllerSourceTypeCamera });
    ASSERT_EQ(result.photos.size(), 1u);
    EXPECT_EQ(result.photos[0].image, shot);
    // A camera photo has no album entry.
    EXPECT_FALSE(result.photos[0].albumEntry);
}

TEST_F(PhotoTest, APendingRequestIsAnsweredWhenThePickerGoes)
{
    std::optional<PhotoPickResult> result;
    // A default request; destroying the device, and with it the picker, must answer it as
    // cancelled through the main loop.
    device->photoPicker().presentPicker({}, [&](PhotoPickResult r) { result = std::move(r); });
    Device::setCurrent(nullptr);
    device.reset();
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->cancelled);
}

} // namespace
