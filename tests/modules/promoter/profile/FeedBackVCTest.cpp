/*
 * Drives the feedback screen through a simulated phone and checks what a local service receives.
 * Each test opens the screen from the profile menu and types with the driver. It then either sends
 * the text or fills photo slots through the source sheet, the album picker or the camera. send()
 * waits on both the server's request count and the screen's own net manager, so results are read
 * only after the reply has been handled. Photo tests seed the album before opening the screen and
 * pick slot by slot, because each filled slot reveals the next one.
 */
#include "modules/promoter/profile/FeedBackVC.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "modules/promoter/profile/ImagePreViewController.h"
#include "platform/device/Device.h"
#include "platform/device/JPEGImageCodec.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/device/PhotoAlbum.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/libs/QBImagePickerController.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextView.h"
#include "tests/modules/promoter/ProfileSupport.h"

using fieldlark::test::ProfileTest;

namespace {

// The MD5 digest of "qbpickerSaveImageDir", the photos' folder under the temporary directory.
constexpr char feedBackPhotoFolder[] = "c7923d4a022d3e0a3143d7957f382438";

// Builds on ProfileTest, which provides the driver, the phone and the service helpers that these
// methods call.
class FeedBackTest : public ProfileTest {
protected:
    // Uses EXPECT instead of ASSERT because gtest's ASSERT macros only compile in functions
    // returning void. Callers assert on the returned pointer, which is null when the top screen is
    // not a FeedBackVC.
    std::shared_ptr<FeedBackVC> openFeedback()
    {
        tapRow("意见反馈");
        auto screen = top<FeedBackVC>();
        EXPECT_TRUE(screen);
        return screen;
    }

    // Taps the text view first so the keystrokes go into it. A failed ASSERT here only leaves this
    // helper, so the calling test keeps running.
    void typeFeedback(const std::shared_ptr<FeedBackVC>& screen, const std::string& text)
    {
        ASSERT_TRUE(driver->tap(screen->textView())) << driver->lastError();
        ASSERT_TRUE(driver->typeText(text)) << driver->lastError();
    }

    // Reads the feedback records the local service has stored. Tests treat the array as growing by
    // one with each accepted submit.
    nlohmann::json storedFeedback() const { return control("GET", "/control/feedback")["feedback"]; }

    // Sends and waits until the request has been answered.
    void send(const std::shared_ptr<FeedBackVC>& screen)
    {
        // Counting before the tap makes the wait below end on this submit only, not on an earlier
        // one.
        const auto before = requests("/feedback/submit");
        ASSERT_TRUE(driver->tap(screen->sendButton())) << driver->lastError();
        // The server seeing the request is not enough. The second wait lets the screen finish
        // handling the reply, so any notice it shows is already up when the caller checks.
        ASSERT_TRUE(runUntil([&] { return requests("/feedback/submit") > before; }));
        ASSERT_TRUE(runUntil([&] { return screen->netManager()->runningRequestCount() == 0; }));
    }

    // Each photo gets its own size, (200+2i) by (100+2i), and red channel 40i. Photo 0 is 200x100
    // and photo 1 is 202x102, and these sizes let tests tell the stored files apart.
    void addAlbumPhotos(int count)
    {
        for (int i = 0; i < count; ++i) {
            const auto png = platform::PNGImageCodec::encode(
                platform::Bitmap(200 + 2 * i, 100 + 2 * i, { static_cast<std::uint8_t>(40 * i), 120, 200, 255 }));
            ASSERT_TRUE(png.hasValue());
            ASSERT_TRUE(phone->device()->photoAlbum().addPhotoData(png.value()).hasValue());
        }
    }

    // Taps the slot, chooses the album and picks the album photo at `index`.
    void pickFromAlbum(const std::shared_ptr<FeedBackVC>& screen, int slot, std::size_t index)
    {
        // at() throws on a slot index past the screen's slots instead of reading out of range.
        ASSERT_TRUE(driver->tap(screen->slots().at(slot))) << driver->lastError();
        ASSERT_TRUE(driver->chooseActionSheetButton("选取现有的")) << driver->lastError();
        ASSERT_TRUE(driver->settle());
        const auto picker = albumPicker(screen);
        ASSERT_TRUE(picker);
        // Counting images before the tap lets the wait end only once this pick has been stored.
        const auto before = screen->images().size();
        ASSERT_TRUE(driver->tap(picker->photoButtons().at(index))) << driver->lastError();
        ASSERT_TRUE(runUntil([&] { return screen->images().size() > before; }));
        ASSERT_TRUE(driver->settle());
        EXPECT_FALSE(screen->presentedViewController());
    }

    // The album picker is presented inside a navigation controller. This returns null when nothing
    // is presented, or when something other than a navigation controller is.
    static std::shared_ptr<platform::QBImagePickerController> albumPicker(const std::shared_ptr<FeedBackVC>& screen)
    {
        const auto navigation
            = std::dynamic_pointer_cast<platform::UINavigationController>(screen->presentedViewController());
        return navigation
            ? std::dynamic_pointer_cast<platform::QBImagePickerController>(navigation->topViewController())
            : nullptr;
    }
};

} // namespace

TEST_F(FeedBackTest, TheTextGoesOutUnchangedAndOnlyASureSuccessSaysSo)
{
    // The text carries &, =, % and +, which would split or change a form-encoded body if sent
    // unescaped. The stored content must match it byte for byte.
    const std::string text = "反馈&a=1%+测试";
    auto screen = openFeedback();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "意见反馈");
    typeFeedback(screen, text);
    send(screen);
    EXPECT_TRUE(shows("反馈成功!"));
    const auto stored = storedFeedback();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["content"], text);
    EXPECT_EQ(stored[0]["feedbackType"], "2");
    EXPECT_EQ(stored[0]["userAccount"], "demo_promoter");
    EXPECT_EQ(stored[0]["fields"]["feedbackTypeName"], "feedback");
    // With no photos attached, the image field is empty.
    EXPECT_EQ(stored[0]["fields"]["image"], "");
    EXPECT_EQ(stored[0]["fields"]["deviceScreen"], "{320, 568}");
    // The text stays, and so does the screen.
    EXPECT_EQ(screen->textView()->text(), text);
    EXPECT_EQ(top<FeedBackVC>(), screen);

    // A body that is not an envelope is no success.
    ASSERT_TRUE(driver->settle());
    // The HTML body is served for the next submit only, so later requests get normal replies.
    addFault({ { "path", "/feedback/submit" }, { "body", "<html>busy</html>" }, { "times", 1 } });
    send(screen);
    // Once the reply's work has all run (the clock held, so a notice could not have faded yet),
    // what it shows is up: the absence is read then, not waited out.
    ASSERT_TRUE(fieldlark::test::runUntilQuiet());
    EXPECT_EQ(driver->findViewByText("反馈成功!"), nullptr);
}

TEST_F(FeedBackTest, EachPromoterSendsUnderTheirOwnPin)
{
    const std::pair<const char*, const char*> accounts[]
        = { { "li_chunhua", "李春花" }, { "zhao_promoter", "zhao@fieldlark" } };
    for (const auto& [account, pin] : accounts) {
        SCOPED_TRACE(account);
        logOut();
        signInAndOpenProfile(account);
        auto screen = openFeedback();
        ASSERT_TRUE(screen);
        typeFeedback(screen, "好用");
        send(screen);
        EXPECT_TRUE(shows("反馈成功!"));
        // The stored userAccount is the pin paired with the account, not the account name. back()
        // takes this pass's record, because records from earlier passes remain.
        EXPECT_EQ(storedFeedback().back()["userAccount"], pin);
        goBack();
    }
}

TEST_F(FeedBackTest, AnEmptyTextIsRefusedWithOrWithoutPhotos)
{
    // One photo is seeded so that the second refusal happens with a photo in slot 0. The final
    // zero count shows that neither refusal sent anything.
    addAlbumPhotos(1);
    auto screen = openFeedback();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(driver->tap(screen->sendButton()));
    EXPECT_TRUE(shows("反馈内容不能为空哦~~"));
    ASSERT_TRUE(driver->settle());
    pickFromAlbum(screen, 0, 0);
    ASSERT_TRUE(driver->tap(screen->sendButton()));
    EXPECT_TRUE(shows("反馈内容不能为空哦~~"));
    ASSERT_TRUE(driver->settle());
    EXPECT_EQ(requests("/feedback/submit"), 0u);
}

TEST_F(FeedBackTest, TheTextRulesCountUnitsAsThePlatformDoes)
{
    // The limit is 300 UTF-16 units. 150 emoji are 300 units and fit, while a 151st would make 302
    // and is refused. 299 a plus "bc" would make 301, so the whole paste is dropped rather than
    // cut. 300 Chinese characters are one unit each and fit.
    auto screen = openFeedback();
    ASSERT_TRUE(screen);
    const auto textView = screen->textView();
    ASSERT_TRUE(driver->tap(textView));
    EXPECT_FALSE(screen->placeholderLabel()->isHidden());

    struct Case {
        const char* name;
        std::string start;
        std::string typed; // typed one character at a time
        std::string pasted; // inserted at once
        std::string expected;
    };
    const std::string emoji = "😀";
    std::string emoji150;
    for (int i = 0; i < 150; ++i)
        emoji150 += emoji;
    const Case cases[] = {
        { "300 typed", "", std::string(300, 'a'), "", std::string(300, 'a') },
        { "301st typed", std::string(300, 'a'), "b", "", std::string(300, 'a') },
        { "301 pasted", std::string(299, 'a'), "", "bc", std::string(299, 'a') },
        { "300 Chinese pasted", "", "",
            [] {
                std::string s;
                for (int i = 0; i < 300; ++i)
                    s += "字";
                return s;
            }(),
            [] {
                std::string s;
                for (int i = 0; i < 300; ++i)
                    s += "字";
                return s;
            }() },
        { "150 emoji", "", "", emoji150, emoji150 },
        { "151st emoji", emoji150, emoji, "", emoji150 },
        { "return adds nothing", "abc", "\n", "", "abc" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        textView->setText(c.start);
        // Focus is restored only if it was lost, so every case types into an active text view.
        if (!textView->isFirstResponder()) {
            ASSERT_TRUE(driver->tap(textView));
        }
        if (!c.typed.empty())
            driver->typeText(c.typed);
        if (!c.pasted.empty())
            textView->insertText(c.pasted);
        EXPECT_EQ(textView->text(), c.expected);
        // The placeholder shows exactly when the text is empty.
        EXPECT_EQ(screen->placeholderLabel()->isHidden(), !textView->text().empty());
    }
    // Return ends editing.
    textView->setText("abc");
    ASSERT_TRUE(driver->tap(textView));
    ASSERT_TRUE(driver->typeText("\n"));
    EXPECT_FALSE(textView->isFirstResponder());

    // The range is in UTF-16 units: an insertion after an emoji counts it as two.
    textView->setText(emoji + std::string(297, 'a'));
    // An emoji plus 297 a is 299 units. One more x makes 300 and is allowed, while xy makes 301
    // and is refused.
    EXPECT_TRUE(screen->textView(textView, platform::NSMakeRange(2, 0), "x"));
    EXPECT_FALSE(screen->textView(textView, platform::NSMakeRange(2, 0), "xy"));
    // Replacing the emoji frees two units.
    EXPECT_TRUE(screen->textView(textView, platform::NSMakeRange(0, 2), "xyz"));
    // A range outside the text changes nothing.
    EXPECT_FALSE(screen->textView(textView, platform::NSMakeRange(400, 0), "x"));
    // These delegate calls only answer whether a change may happen, so the text is unchanged after
    // all four of them.
    EXPECT_EQ(textView->text(), emoji + std::string(297, 'a'));

    // The placeholder follows the text as it empties.
    textView->setText("");
    ASSERT_TRUE(driver->tap(textView));
    ASSERT_TRUE(driver->typeText("a"));
    EXPECT_TRUE(screen->placeholderLabel()->isHidden());
    ASSERT_TRUE(driver->deleteBackward());
    // Deleting the only character empties the text, which brings the placeholder back.
    EXPECT_FALSE(screen->placeholderLabel()->isHidden());
}

TEST_F(FeedBackTest, AlbumPhotosFillTheSlotsLeftToRightEachInItsOwnFile)
{
    // Five photos are seeded so the picker's button list and count label can be checked against
    // five.
    addAlbumPhotos(5);
    auto screen = openFeedback();
    ASSERT_TRUE(screen);
    const auto slots = screen->slots();
    EXPECT_FALSE(slots[0]->isHidden());
    // Only the first slot shows at the start; a later slot appears once the one before it is
    // filled.
    EXPECT_TRUE(slots[1]->isHidden());

    // The first pick: the source sheet, then the album picker for photos, one at a time.
    ASSERT_TRUE(driver->tap(slots[0]));
    ASSERT_EQ(platform::UIActionSheet::visibleSheets().size(), 1u);
    const auto sheet = platform::UIActionSheet::visibleSheets().back();
    std::vector<std::string> titles;
    // Collects every button title in order. value_or turns a missing title into an empty string in
    // the comparison.
    for (long i = 0; i < sheet->numberOfButtons(); ++i)
        titles.push_back(sheet->buttonTitleAtIndex(i).value_or(""));
    EXPECT_EQ(titles, (std::vector<std::string> { "拍照", "选取现有的", "取消" }));
    ASSERT_TRUE(driver->chooseActionSheetButton("选取现有的"));
    ASSERT_TRUE(driver->settle());
    auto picker = albumPicker(screen);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->filterType(), platform::QBImagePickerControllerFilterTypePhotos);
    // The picker offers photos only, one at a time, so each slot is filled by its own pick.
    EXPECT_FALSE(picker->allowsMultipleSelection());
    EXPECT_EQ(picker->photoButtons().size(), 5u);
    EXPECT_EQ(picker->countLabel()->text(), "照片5张");
    // Cancelling changes nothing.
    ASSERT_TRUE(driver->tapText("取消"));
    ASSERT_TRUE(driver->settle());
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_TRUE(screen->images().empty());
    // After cancelling, the slot still carries the add tag.
    EXPECT_EQ(slots[0]->tag(), FeedBackVC::addSlotTag);

    pickFromAlbum(screen, 0, 0);
    EXPECT_EQ(slots[0]->tag(), FeedBackVC::photoSlotTag);
    EXPECT_FALSE(slots[1]->isHidden());
    EXPECT_EQ(slots[1]->tag(), FeedBackVC::addSlotTag);
    ASSERT_TRUE(slots[1]->currentImage()) << "the application's images were not found";
    EXPECT_EQ(slots[1]->currentImage()->name(), "share_add_pic_icon");
    pickFromAlbum(screen, 1, 1);

    // Two files of their own, at half the photos' size, in the folder named by the digest.
    ASSERT_EQ(screen->images().size(), 2u);
    EXPECT_NE(screen->images()[0], screen->images()[1]);
    const auto size = [](const std::string& path) {
        const auto bytes = platform::NSData::dataWithContentsOfFile(path);
        // A missing file decodes an empty string instead. That yields (0, 0), so the comparison
        // fails rather than dereferencing an empty result.
        const auto bitmap = bytes ? platform::JPEGImageCodec::decode(*bytes) : platform::JPEGImageCodec::decode("");
        return bitmap.hasValue() ? std::make_pair(bitmap.value().width(), bitmap.value().height())
                                 : std::make_pair(0L, 0L);
    };
    // Photo 0 is 200x100 and photo 1 is 202x102, so the stored halves are 100x50 and 101x51.
    EXPECT_EQ(size(screen->images()[0]), std::make_pair(100L, 50L));
    EXPECT_EQ(size(screen->images()[1]), std::make_pair(101L, 51L));
    for (const auto& path : screen->images()) {
        EXPECT_EQ(std::filesystem::path(path).parent_path().filename(), feedBackPhotoFolder);
        // rfind with position 0 can only match at the start, so this checks that the file name
        // begins with "feedback-".
        EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("feedback-", 0), 0u);
        EXPECT_EQ(std::filesystem::path(path).extension(), ".jpg");
    }
    // The first photo stays in the first slot.
    ASSERT_TRUE(slots[0]->currentImage());
    ASSERT_TRUE(slots[1]->currentImage());
    EXPECT_EQ(slots[0]->currentImage()->pixelWidth(), 100);
    EXPECT_EQ(slots[1]->currentImage()->pixelWidth(), 101);

    pickFromAlbum(screen, 2, 2);
    pickFromAlbum(screen, 3, 3);
    // Once filled, a slot opens the preview screen instead of the source sheet. Popping the
    // preview returns to the feedback screen for the next slot.
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(slots[slot]->tag(), FeedBackVC::photoSlotTag);
        ASSERT_TRUE(driver->tap(slots[slot]));
        ASSERT_TRUE(driver->settle());
        EXPECT_TRUE(top<ImagePreViewController>());
        EXPECT_TRUE(platform::UIActionSheet::visibleSheets().empty());
        profileNav()->popViewControllerAnimated(false);
        ASSERT_TRUE(driver->settle());
    }
    // Previewing leaves all four stored images in place.
    EXPECT_EQ(screen->images().size(), 4u);
}

TEST_F(FeedBackTest, APhotoThatCannotBeStoredLeavesTheSlots)
{
    addAlbumPhotos(1);
    auto screen = openFeedback();
    ASSERT_TRUE(screen);
    // A file where the folder should be: the folder cannot be made.
    const auto folder = std::filesystem::path(platform::NSTemporaryDirectory()) / feedBackPhotoFolder;
    // remove_all clears any folder left by earlier runs. create_directories makes sure the
    // temporary directory exists to hold the blocking file.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder.parent_path());
    ASSERT_TRUE(platform::NSData::writeToFile("in the way", folder, true));
    ASSERT_TRUE(driver->tap(screen->slots()[0]));
    ASSERT_TRUE(driver->chooseActionSheetButton("选取现有的"));
    ASSERT_TRUE(driver->settle());
    const auto picker = albumPicker(screen);
    ASSERT_TRUE(picker);
    ASSERT_TRUE(driver->tap(picker->photoButtons().at(0)));
    ASSERT_TRUE(driver->settle());
    // The picker still closes, but no image is stored and slot 1 stays hidden.
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_TRUE(screen->images().empty());
    EXPECT_EQ(screen->slots()[0]->tag(), FeedBackVC::addSlotTag);
    EXPECT_TRUE(screen->slots()[1]->isHidden());
}

TEST_F(FeedBackTest, TheCameraShutterSavesAPhotoAndTheCameraCloses)
{
    auto screen = openFeedback();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(driver->tap(screen->slots()[0]));
    ASSERT_TRUE(driver->chooseActionSheetButton("拍照"));
    ASSERT_TRUE(driver->settle());
    const auto camera = std::dynamic_pointer_cast<platform::UIImagePickerController>(screen->presentedViewController());
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->sourceType(), platform::UIImagePickerControllerSourceTypeCamera);
    ASSERT_TRUE(driver->tap(camera->shutterButton()));
    // The shutter's photo is written to a file and fills slot 0; the camera closes once the image
    // is stored.
    ASSERT_TRUE(runUntil([&] { return screen->images().size() == 1; }));
    ASSERT_TRUE(driver->settle());
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_TRUE(std::filesystem::exists(screen->images()[0]));
    EXPECT_EQ(screen->slots()[0]->tag(), FeedBackVC::photoSlotTag);
}

TEST_F(FeedBackTest, TheCameraPermissionIsReadOnEveryScreenHeight)
{
    struct Case {
        const char* name;
        platform::AVAuthorizationStatus status;
        bool cameraAvailable;
        std::optional<std::string> path; // the settings path the alert names; none: the camera opens
    };
    const Case cases[] = {
        { "denied", platform::AVAuthorizationStatusDenied, true, "设置->隐私->相机" },
        { "restricted", platform::AVAuthorizationStatusRestricted, true, "设置->通用->访问限制" },
        { "no camera", platform::AVAuthorizationStatusAuthorized, false, "设置->通用->访问限制" },
        { "authorised", platform::AVAuthorizationStatusAuthorized, true, std::nullopt },
        { "not asked yet", platform::AVAuthorizationStatusNotDetermined, true, std::nullopt },
    };
    auto screen = openFeedback();
    ASSERT_TRUE(screen);
    // Every case runs at both heights, 568 and 480, to show the height does not change the answer.
    // Denied points to the privacy setting, while restricted or no camera point to the
    // restrictions setting. Authorised or not yet asked open the camera.
    for (const double height : { 568.0, 480.0 }) {
        auto facts = platform::DeviceFacts::current();
        facts.screenHeight = height;
        platform::DeviceFacts::setCurrent(facts);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(height));
            // Clears alerts left by the previous case, so visibleAlert() reads only this case's
            // alert.
            platform::UIAlertView::resetForTesting();
            phone->device()->photoPicker().setCameraAuthorizationStatus(c.status);
            phone->device()->photoPicker().setSourceTypeAvailable(platform::UIImagePickerControllerSourceTypeCamera,
                c.cameraAvailable);
            // The check returns true exactly when no alert is needed.
            EXPECT_EQ(screen->checkCameraVisitPermission(), !c.path.has_value());
            const auto alert = platform::UIAlertView::visibleAlert();
            if (c.path) {
                ASSERT_TRUE(alert);
                EXPECT_EQ(alert->title(), "提示");
                EXPECT_EQ(alert->message().value_or("").rfind("您的相机功能未打开", 0), 0u);
                EXPECT_NE(alert->message().value_or("").find(*c.path), std::string::npos);
                EXPECT_EQ(alert->buttonTitleAtIndex(0), "知道了");
                // No picker opens.
                screen->openCamera();
                EXPECT_FALSE(screen->presentedViewController());
            } else {
                EXPECT_FALSE(alert);
                screen->openCamera();
                EXPECT_TRUE(
                    std::dynamic_pointer_cast<platform::UIImagePickerController>(screen->presentedViewController()));
                // Dismissing the camera leaves nothing presented for the next case.
                screen->dismissViewControllerAnimated(false, nullptr);
                ASSERT_TRUE(driver->settle());
            }
        }
    }
}
