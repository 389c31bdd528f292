// The head-image editor and its banner on a test's phone, shown through the presenter (TCUiKit)
// and driven by taps and pinches on the main run loop's virtual clock, against the KW open
// platform of an in-process fieldlark-backend that receives the usage reports. A recording
// delegate stands in for the facade: it answers each picture with the number it is told to and
// records what it was handed.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Artwork.h"
#include "harness/HangGuard.h"
#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/device/NetworkState.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/net/NetworkHostMap.h"
#include "platform/phone/PhoneApplication.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplication.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/SetHeadImageViewController.h"
#include "src/ZodoruzOpenApi_IOS/TCUiKit.h"
#include "src/ZodoruzOpenApi_IOS/UINotifyView.h"
#include "tests/backend/BackendFixture.h"
#include "tests/src/ZodoruzOpenApi_IOS/KWScreensPhone.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using fieldlark::test::runUntil;
using platform::CGRectMake;

// Bundle identifier of the test application, which appWindow() uses to find the application
// delegate on the phone.
constexpr char kEditorApp[] = "com.test.headimage";
constexpr char kEditorAppId[] = "1104862731";

// Builds a solid single-colour bitmap image of the given size; the tests depend only on its width
// and height, which drive the zoom and crop numbers they check.
std::shared_ptr<const platform::UIImage> editorPicture(long width, long height)
{
    return platform::UIImage::imageWithBitmap(platform::Bitmap(width, height, { 40, 90, 160, 255 }));
}

// Wraps a result code and JSON body in an APIResponse; the failure cases pass a null body to stand
// for a reply that is not JSON.
std::shared_ptr<APIResponse> editorResponse(std::int32_t retCode, nlohmann::json body)
{
    auto answer = std::make_shared<APIResponse>();
    answer->retCode = retCode;
    answer->jsonResponse = std::move(body);
    return answer;
}

// Stands for the facade: answers the pictures with the queued numbers (-1 once they run out).
class RecordingHeadImageDelegate : public setHeadImageDelegate {
public:
    // One picture the editor passed to the delegate: the pixel size of the cropped image (zero
    // when no image was given) and the file name it came with.
    struct Handed {
        platform::CGSize size;
        std::string fileName;
    };
    // Records the call before answering, so refused pictures are counted too. Answers come off the
    // front of the queue in order, and -1 is returned once it is empty; the tests treat -1 as a
    // refusal.
    std::int32_t didFinishedSetUserLocalPic(const std::shared_ptr<SetHeadImageViewController>&,
        const std::shared_ptr<const platform::UIImage>& image, const std::string& fileName) override
    {
        handed.push_back({ image ? image->size() : platform::CGSizeZero, fileName });
        if (answers.empty())
            return -1;
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Records the sequence number of each done report; the tests expect -1 when the screen
    // finishes.
    void didCancelled(std::int32_t seq) override { cancelled.push_back(seq); }

    // Filled by each test before select; for example { -1, 9 } refuses the first picture and takes
    // the second with number 9.
    std::deque<std::int32_t> answers;
    std::vector<Handed> handed;
    std::vector<std::int32_t> cancelled;
};

// Runs a simulated phone against the in-process back-end. Each test opens the head-image editor
// through TCUiKit, drives it, and then checks the delegate's records and the usage reports.
class HeadImageEditorPhoneTest : public backend::testing::BackendFixture {
protected:
    void SetUp() override
    {
        // The base fixture starts the back-end first, because its KW open port is needed for the
        // mapping below.
        BackendFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Sends the SDK's report host to the back-end's KW open port, so the usage reports can be
        // read back through usageActions().
        platform::NetworkHostMap::shared().mapHost(TCOSDKEndpoints::kReportHost, 80, ports_.kwOpen);
        platform::PhoneApplication application;
        application.bundleIdentifier = kEditorApp;
        application.displayName = "头像测试";
        // The library's resource bundle lies in the artwork folder.
        application.bundlePath = base::artworkDirectory();
        // The application delegate made here owns the window that appWindow() returns.
        application.makeDelegate = [] { return std::make_shared<fieldlark::test::KWScreensAppDelegate>(); };
        // The virtual clock lets tests move time on with RunLoop::advance instead of waiting in
        // real time.
        fieldlark::test::startTestPhone(
            folder.path() / "device", std::move(application), phone, scope, fieldlark::test::TestClock::Virtual);
        if (HasFatalFailure())
            return;
        // The kit is created only after the application's window exists, so that window is there
        // for the tests to check it against the kit's window.
        ASSERT_TRUE(runUntil([&] { return appWindow() != nullptr; }));
        kit = TCUiKit::initWithAppId(std::string(kEditorAppId));
    }

    // Tears down in the reverse order of SetUp: the kit first, then the phone, then the host
    // mapping, and the back-end last.
    void TearDown() override
    {
        kit.reset();
        fieldlark::test::stopTestPhone(phone, scope);
        platform::NetworkHostMap::shared().unmapHost(TCOSDKEndpoints::kReportHost, 80);
        BackendFixture::TearDown();
    }

    std::shared_ptr<platform::UIWindow> appWindow() const
    {
        // Null until the phone has created the application delegate, and again when that delegate
        // has no window.
        const auto delegate = phone->applicationDelegate(kEditorApp);
        return delegate ? delegate->window() : nullptr;
    }

    // Runs the loop until `done` holds; while nothing is ready to run, the virtual clock moves on
    // in small steps, as time passes for a person waiting at the screen.
    static bool waitFor(const std::function<bool()>& done)
    {
        return runUntil([&] {
            // Time moves on only when nothing is queued, so ready work always runs before any
            // timer fires. For example, a 1.1 s delay is reached after about 110 idle steps.
            if (!done() && platform::RunLoop::main().isIdle())
                platform::RunLoop::main().advance(0.01);
            return done();
        });
    }

    // Opens the editor in the presenter's window and waits until it shows the image.
    std::shared_ptr<SetHeadImageViewController> openEditor(std::shared_ptr<const platform::UIImage> image,
        std::optional<std::string> nick = std::string("王建国"))
    {
        // EXPECT rather than ASSERT because the helper returns a value; callers ASSERT on the
        // returned editor instead.
        EXPECT_TRUE(kit->popSetHeadImageViewWnd(delegate, std::move(image), std::string(), std::move(nick)));
        // The editor is the root view controller of the kit's own window. The cast gives null when
        // there is no window or the root is some other controller.
        const auto editor = std::dynamic_pointer_cast<SetHeadImageViewController>(
            kit->window() ? kit->window()->rootViewController() : nullptr);
        EXPECT_TRUE(editor);
        if (!editor)
            return nullptr;
        // The editor's image arrives a moment after it is created, so the tests wait for it before
        // reading any frames.
        EXPECT_TRUE(waitFor([&] { return editor->image() != nullptr; }));
        return editor;
    }

    bool tap(const std::string& text)
    {
        platform::UIDriver driver(kit->window());
        // Settling first lets pending layout and animation finish, so the search sees the views in
        // their final state.
        driver.settle();
        const auto view = driver.findViewByText(text);
        const bool tapped = view && driver.tap(view);
        // On failure, the message names the text that was sought and the driver's last error; the
        // caller ASSERTs on the returned value.
        EXPECT_TRUE(tapped) << text << ": " << driver.lastError();
        return tapped;
    }

    bool showsText(const std::string& text) const
    {
        // After doClose the kit has no window, so no text counts as shown.
        if (!kit->window())
            return false;
        platform::UIDriver driver(kit->window());
        return driver.findViewByText(text) != nullptr;
    }

    // The actions of the usage reports the back-end received, in order.
    std::vector<std::string> usageActions() const
    {
        std::vector<std::string> actions;
        // Reads the back-end's control endpoint. Each report's fields.nValue is taken as its
        // action code, and a report without one gives an empty string.
        const auto reply = control("GET", "/control/kw/reports?kind=usage");
        for (const auto& report : reply.value("reports", nlohmann::json::array()))
            actions.push_back(report["fields"].value("nValue", ""));
        return actions;
    }
    bool backendHasReport(const std::string& action) const
    {
        // Polls because the reports travel over the mapped network and arrive asynchronously; it
        // returns false if runUntil gives up.
        return runUntil([&] {
            const auto actions = usageActions();
            return std::find(actions.begin(), actions.end(), action) != actions.end();
        });
    }

    // Changes the simulated device's network state, which the editor consults when select is
    // tapped.
    void setNetwork(const platform::NetworkState& state) { phone->device()->network().setState(state); }

    TemporaryDirectory folder;
    std::shared_ptr<platform::SimulatedPhone> phone;
    std::unique_ptr<platform::ApplicationContext::Scope> scope;
    std::shared_ptr<TCUiKit> kit;
    // A single delegate is shared by every editor a test opens, so its records build up until a
    // test clears them.
    std::shared_ptr<RecordingHeadImageDelegate> delegate = std::make_shared<RecordingHeadImageDelegate>();
};

TEST_F(HeadImageEditorPhoneTest, TheEditorShowsInItsOwnWindowWithTheFrameBetweenTheBands)
{
    const auto editor = openEditor(editorPicture(640, 480));
    ASSERT_TRUE(editor);
    // While the editor shows, the kit's window is key.
    EXPECT_EQ(platform::UIApplication::sharedApplication()->keyWindow(), kit->window());
    EXPECT_FALSE(platform::CGRectIntersectsRect(appWindow()->frame(), platform::UIScreen::mainScreen().bounds()))
        << "the application's window is slid off the screen";

    // B = (568 − 320) / 2 = 124.
    EXPECT_EQ(editor->topView()->frame(), CGRectMake(0, 0, 320, 124));
    // 124 + 320 = 444, so the bottom band starts where the square ends.
    EXPECT_EQ(editor->bottomView()->frame(), CGRectMake(0, 444, 320, 124));
    EXPECT_EQ(editor->destRectView()->frame(), CGRectMake(0, 124, 320, 320));
    // The frame view takes no touches, so pinches and drags pass through it to the scroll view
    // beneath.
    EXPECT_FALSE(editor->destRectView()->isUserInteractionEnabled());
    // 69 + 55 = 124, which puts the toolbar at the lower edge of the top band.
    EXPECT_EQ(editor->toolbar()->frame(), CGRectMake(0, 69, 320, 55));
    EXPECT_EQ(editor->scrollView()->frame(), CGRectMake(0, 0, 320, 568));
    EXPECT_TRUE(showsText("移动和缩放"));
    EXPECT_TRUE(showsText("取消"));
    EXPECT_TRUE(showsText("选取"));
    EXPECT_TRUE(showsText("王建国"));
    EXPECT_TRUE(editor->kwImage()->image()) << "the bundle's KW icon";
    EXPECT_EQ(editor->nickLabel()->frame().origin.y, 25);
    // The nick label sits 3.5 points to the right of the KW icon.
    EXPECT_DOUBLE_EQ(editor->nickLabel()->frame().origin.x,
        editor->kwImage()->frame().origin.x + editor->kwImage()->frame().size.width + 3.5);

    // 640 × 480 shows at 426.7 × 320, centred in the square.
    const auto scroll = editor->scrollView();
    // The shorter side fits the square: 320 / 480 = 2/3, which makes 640 wide become 426.7. The
    // maximum zoom is twice the minimum.
    EXPECT_NEAR(scroll->zoomScale(), 2.0 / 3, 1e-9);
    EXPECT_NEAR(scroll->minimumZoomScale(), 2.0 / 3, 1e-9);
    EXPECT_NEAR(scroll->maximumZoomScale(), 4.0 / 3, 1e-9);
    EXPECT_NEAR(editor->headImage()->frame().size.width, 426.667, 1e-3);
    EXPECT_NEAR(editor->headImage()->frame().size.height, 320, 1e-9);
    // (426.667 − 320) / 2 ≈ 53.3 centres the wider image across the square horizontally.
    EXPECT_NEAR(scroll->contentOffset().x, (426.667 - 320) / 2, 1e-3);
    // An offset of −124 against a top inset of 124 puts the image's top edge at the top of the
    // frame.
    EXPECT_NEAR(scroll->contentOffset().y, -124, 1e-9);
    EXPECT_EQ(scroll->contentInset().top, 124);
    EXPECT_FALSE(editor->activityView() && editor->activityView()->isAnimating());
    // 10653 is reported when the editor shows.
    EXPECT_TRUE(backendHasReport("10653"));

    // A second editor while the window shows is refused and changes nothing.
    EXPECT_FALSE(kit->popSetHeadImageViewWnd(delegate, editorPicture(200, 200), std::string(), std::nullopt));
    EXPECT_EQ(kit->window()->rootViewController(), editor);
    // A full second gives any delayed image loading time to run; the image is still the first
    // picture.
    platform::RunLoop::main().advance(1);
    EXPECT_EQ(editor->image()->size(), platform::CGSizeMake(640, 480));
}

TEST_F(HeadImageEditorPhoneTest, ASmallSquareImageIsZoomedUpToTheFrame)
{
    const auto editor = openEditor(editorPicture(200, 200));
    ASSERT_TRUE(editor);
    // 320 / 200 = 1.6 makes the smaller side fill the square, and the maximum is again twice that.
    EXPECT_NEAR(editor->scrollView()->zoomScale(), 1.6, 1e-9);
    EXPECT_NEAR(editor->scrollView()->maximumZoomScale(), 3.2, 1e-9);
    EXPECT_NEAR(editor->headImage()->frame().size.width, 320, 1e-9);
}

TEST_F(HeadImageEditorPhoneTest, APinchZoomsAndTheCropFollowsTheZoom)
{
    const auto editor = openEditor(editorPicture(640, 480));
    ASSERT_TRUE(editor);
    platform::UIDriver driver(kit->window());
    // Pinching by 1.5 from a zoom of 2/3 gives exactly 1.0.
    ASSERT_TRUE(driver.pinch(editor->scrollView(), 1.5)) << driver.lastError();
    EXPECT_NEAR(editor->scrollView()->zoomScale(), 1.0, 1e-9);
    EXPECT_NEAR(editor->headImage()->frame().size.width, 640, 1e-6) << "the image is drawn at the new scale";
    // A drag on the scroll view makes the editor send report 10654.
    ASSERT_TRUE(driver.swipe(editor->scrollView(), 30, 20));
    driver.settle();
    EXPECT_TRUE(backendHasReport("10654")) << "the user started dragging";

    delegate->answers = { 12 };
    ASSERT_TRUE(tap("选取"));
    ASSERT_TRUE(waitFor([&] { return !delegate->handed.empty(); }));
    // At zoom 1 the inner square of the frame is 318 image points.
    EXPECT_EQ(delegate->handed[0].size, platform::CGSizeMake(318, 318));
    EXPECT_EQ(delegate->handed[0].fileName, "kwPic");
    // The editor keeps the number the delegate returned as its sequence number.
    EXPECT_EQ(editor->seq(), 12);
    ASSERT_TRUE(editor->activityView());
    EXPECT_TRUE(editor->activityView()->isAnimating()) << "waiting for the upload";
    // The select button stays disabled until a response comes back.
    EXPECT_FALSE(editor->selectBtn()->isEnabled());
    EXPECT_TRUE(backendHasReport("10655"));
}

TEST_F(HeadImageEditorPhoneTest, AStrongReductionIsRedrawnAt640)
{
    // 2000 × 2000 at zoom 0.25 is used to make the crop far larger than 640.
    const auto editor = openEditor(editorPicture(2000, 2000));
    ASSERT_TRUE(editor);
    editor->scrollView()->setZoomScale(0.25);
    editor->scrollView()->setContentOffset({ 0, -124 });
    delegate->answers = { 3 };
    ASSERT_TRUE(tap("选取"));
    ASSERT_TRUE(waitFor([&] { return !delegate->handed.empty(); }));
    // 318 / 0.25 = 1272 image points across, which is larger than 640, so the crop is scaled down
    // to 640.
    EXPECT_EQ(delegate->handed[0].size, platform::CGSizeMake(640, 640)) << "a 1272-point crop is redrawn";
}

TEST_F(HeadImageEditorPhoneTest, SuccessShowsTheNoticeAndTheScreenIsDoneAMomentLater)
{
    const auto editor = openEditor(editorPicture(640, 480));
    ASSERT_TRUE(editor);
    delegate->answers = { 21 };
    ASSERT_TRUE(tap("选取"));
    ASSERT_TRUE(waitFor([&] { return editor->seq() == 21; }));

    // The kit passes the response on to its editor; a ret of 0 counts as success.
    EXPECT_TRUE(kit->setViewControllerResponse(editorResponse(0, { { "ret", 0 } })));
    ASSERT_TRUE(editor->notify());
    EXPECT_TRUE(showsText("设置成功"));
    EXPECT_TRUE(editor->notify()->image()) << "the bundle's success picture";
    EXPECT_EQ(editor->notify()->superview(), editor->view());
    EXPECT_TRUE(editor->selectBtn()->isEnabled());
    EXPECT_FALSE(editor->activityView()->isAnimating());
    EXPECT_TRUE(delegate->cancelled.empty());
    // After 1.0 s, still short of the 1.1 s delay.
    platform::RunLoop::main().advance(1.0);
    EXPECT_TRUE(delegate->cancelled.empty()) << "the notice still shows";
    // 1.0 + 0.15 = 1.15 s, which is past 1.1 s, so the done report with −1 is due.
    platform::RunLoop::main().advance(0.15);
    ASSERT_EQ(delegate->cancelled, std::vector<std::int32_t> { -1 }) << "done 1.1 s after the notice";
    EXPECT_FALSE(editor->notify());
    EXPECT_TRUE(backendHasReport("10658"));

    // The facade closes the screen: the window goes, with the report of a window that showed a nick.
    kit->doClose();
    EXPECT_FALSE(kit->window());
    // Closing the kit gives the key window back to the application and slides its window back onto
    // the screen.
    EXPECT_EQ(platform::UIApplication::sharedApplication()->keyWindow(), appWindow());
    EXPECT_TRUE(platform::CGRectIntersectsRect(appWindow()->frame(), platform::UIScreen::mainScreen().bounds()));
    EXPECT_TRUE(backendHasReport("10659"));
}

TEST_F(HeadImageEditorPhoneTest, FailedResponsesKeepTheScreenOpenWithRetry)
{
    // Each case gives a response, the notice text expected (null for an empty notice), and whether
    // the screen reports done once the notice has gone.
    static const struct {
        const char* name;
        std::int32_t retCode;
        nlohmann::json body;
        const char* text;
        bool done;
    } cases[] = {
        { "a transport failure", 1, nullptr, SetHeadImageViewController::kNetworkFailureText, false },
        { "a body that is not JSON", 0, nullptr, SetHeadImageViewController::kNetworkFailureText, false },
        { "the server refused", 0, { { "ret", 100030 } }, SetHeadImageViewController::kSetFailureText, false },
        { "a ret that is no number: an empty notice, then done", 0, { { "ret", "abc" } }, nullptr, true },
    };
    const auto editor = openEditor(editorPicture(640, 480));
    ASSERT_TRUE(editor);
    // All cases reuse one editor, so each case first clears the records and queues the number 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->cancelled.clear();
        delegate->answers = { 5 };
        // Waits for the previous case's notice to finish and for select to be enabled again.
        ASSERT_TRUE(waitFor([&] { return editor->selectBtn()->isEnabled(); }));
        // Taps by the button's current title, because after a failure it reads "重试" instead of
        // "选取".
        ASSERT_TRUE(tap(editor->selectBtn()->title().value_or("")));
        ASSERT_TRUE(waitFor([&] { return editor->seq() == 5; }));
        EXPECT_TRUE(editor->setViewControllerResponse(editorResponse(c.retCode, c.body)));
        ASSERT_TRUE(editor->notify());
        if (c.text) {
            EXPECT_TRUE(showsText(c.text));
            EXPECT_EQ(editor->selectBtn()->title(), std::optional<std::string>("重试"));
        } else {
            EXPECT_FALSE(editor->notify()->text());
            EXPECT_FALSE(editor->notify()->image());
        }
        // 2.5 s is longer than any notice stays up. Only the case with a non-number ret reports
        // done.
        platform::RunLoop::main().advance(2.5);
        EXPECT_EQ(delegate->cancelled.size(), c.done ? 1u : 0u);
        EXPECT_FALSE(editor->notify()) << "the notice went after its time";
    }
    EXPECT_TRUE(backendHasReport("10660"));
    // Selecting again after a failure sends 10657.
    EXPECT_TRUE(backendHasReport("10657")) << "select again after a failure";
}

TEST_F(HeadImageEditorPhoneTest, OfflineAtSelectAsksToCheckTheNetworkAndSendsNothing)
{
    const auto editor = openEditor(editorPicture(640, 480));
    ASSERT_TRUE(editor);
    delegate->answers = { 8 };
    // Offline is set before the tap, so the editor stops before cropping and the delegate is never
    // called.
    setNetwork(platform::NetworkState::offline());
    ASSERT_TRUE(tap("选取"));
    ASSERT_TRUE(waitFor([&] { return showsText(SetHeadImageViewController::kNetworkFailureText); }));
    EXPECT_TRUE(showsText("重试"));
    EXPECT_TRUE(editor->selectBtn()->isEnabled());
    EXPECT_FALSE(editor->isSetUserPic());
    EXPECT_TRUE(delegate->handed.empty());

    setNetwork(platform::NetworkState::wifi());
    platform::RunLoop::main().advance(1.2);
    ASSERT_TRUE(tap("重试"));
    ASSERT_TRUE(waitFor([&] { return delegate->handed.size() == 1; }));
    // The queued 8 was never used while offline, so the retry gets it.
    EXPECT_EQ(editor->seq(), 8);
    EXPECT_TRUE(delegate->cancelled.empty()) << "a failure never reports the screen done";
    EXPECT_TRUE(backendHasReport("10657"));
}

TEST_F(HeadImageEditorPhoneTest, ARefusedPictureIsFollowedByTheMiddleOfTheImage)
{
    // Each case gives the delegate's answers, how many pictures should be handed over, the
    // resulting sequence number, and whether the editor is left waiting.
    static const struct {
        const char* name;
        std::deque<std::int32_t> answers;
        std::size_t handed;
        std::int32_t seq;
        bool waits;
    } cases[] = {
        { "the second is taken", { -1, 9 }, 2, 9, true },
        { "both refused", { -1, -1 }, 2, -1, false },
    };
    const auto editor = openEditor(editorPicture(640, 480));
    ASSERT_TRUE(editor);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->handed.clear();
        delegate->answers = c.answers;
        // Called with no response before each case; the first case leaves select disabled, and the
        // loop taps it again in the next case.
        editor->setUserHeadPicResponse(nullptr);
        ASSERT_TRUE(tap(editor->selectBtn()->title().value_or("")));
        ASSERT_TRUE(waitFor([&] { return delegate->handed.size() == c.handed; }));
        // The middle square: side 240 (half the shorter side) at (160, 120).
        EXPECT_EQ(delegate->handed[1].size, platform::CGSizeMake(240, 240));
        // When both pictures are refused, the sequence number stays −1 and select is enabled
        // again.
        EXPECT_EQ(editor->seq(), c.seq);
        EXPECT_EQ(editor->selectBtn()->isEnabled(), !c.waits);
        EXPECT_FALSE(editor->notify()) << "no notice for a refusal";
    }
}

TEST_F(HeadImageEditorPhoneTest, CancelReportsTheScreenDoneAndTheWindowCloses)
{
    const auto editor = openEditor(editorPicture(640, 480), std::nullopt);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(tap("取消"));
    // Cancel reports done with −1 straight away, without any response.
    ASSERT_EQ(delegate->cancelled, std::vector<std::int32_t> { -1 });
    EXPECT_TRUE(backendHasReport("10656"));
    kit->doClose();
    EXPECT_FALSE(kit->window());
    // 10661 means the window closed and no nick had been given.
    EXPECT_TRUE(backendHasReport("10661")) << "the window closed without a nick";
}

TEST_F(HeadImageEditorPhoneTest, AControllerForTheApplicationGetsItsImageShortlyAfter)
{
    // No controller is made without an image.
    EXPECT_FALSE(kit->getHeadImageViewController(delegate, nullptr, std::nullopt, std::nullopt));
    const auto editor = kit->getHeadImageViewController(delegate, editorPicture(300, 400), std::nullopt, std::nullopt);
    ASSERT_TRUE(editor);
    EXPECT_EQ(kit->headImageViewController(), editor);
    EXPECT_EQ(editor->fileName(), std::optional<std::string>("kwPic"));
    EXPECT_FALSE(kit->window()) << "the application presents it itself";
    // The application adds the editor's view to its own hierarchy, since the kit made no window
    // for it.
    appWindow()->rootViewController()->view()->addSubview(editor->view());
    EXPECT_FALSE(editor->image());
    // The image arrives within 0.15 s of virtual time.
    platform::RunLoop::main().advance(0.15);
    ASSERT_TRUE(editor->image());
    EXPECT_EQ(editor->image()->size(), platform::CGSizeMake(300, 400));

    // Data for the presenter goes to the editor, which takes the nick.
    EXPECT_FALSE(kit->setViewControllerData(nlohmann::json { { "nick", "李春花" } }));
    EXPECT_EQ(editor->nick(), std::optional<std::string>("李春花"));
    // An empty nick or a nick that is not a string is rejected.
    EXPECT_FALSE(editor->setViewControllerData(nlohmann::json { { "nick", "" } }));
    EXPECT_FALSE(editor->setViewControllerData(nlohmann::json { { "nick", 5 } }));
    EXPECT_TRUE(kit->setViewControllerResponse(editorResponse(0, { { "ret", 0 } })));
}

TEST_F(HeadImageEditorPhoneTest, AnEditorGoneBeforeItsTimersRunsNothing)
{
    auto editor = kit->getHeadImageViewController(delegate, editorPicture(640, 480), std::nullopt, std::nullopt);
    ASSERT_TRUE(editor);
    appWindow()->rootViewController()->view()->addSubview(editor->view());
    platform::RunLoop::main().advance(0.15);
    delegate->answers = { 4 };
    // Select is called directly; the delegate call it leads to happens later on the run loop.
    editor->selectBtnClick();
    std::weak_ptr<SetHeadImageViewController> weak = editor;
    // Removing the view, closing the kit and resetting the pointer drop every strong reference the
    // test knows of.
    editor->view()->removeFromSuperview();
    kit->doClose();
    editor.reset();
    // The editor is gone, so no pending timer or view keeps it alive.
    EXPECT_TRUE(weak.expired());
    platform::RunLoop::main().advance(2);
    // Two seconds of time pass, and the deferred select step, which would have reached the
    // delegate, never runs.
    EXPECT_TRUE(delegate->handed.empty()) << "the select step never ran";
}

} // namespace
