// The presenter's head-image operations: the editor handed to the application as a controller,
// or shown in the presenter's own window with the application's other windows slid off the
// screen. The image and nick reach the editor shortly after it is made, through a one-shot
// timer the presenter owns, so that the editor's view has loaded by then.

#include "src/ZodoruzOpenApi_IOS/TCUiKit.h"

#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCDataReport.h"
#include "src/ZodoruzOpenApi_IOS/SetHeadImageViewController.h"

namespace {

// Seconds before onTimerSetPic runs: 0.1 for an editor returned to the caller, and 0.01 for one
// shown in the presenter's own window.
constexpr double kControllerSetPicDelay = 0.1;
constexpr double kWindowSetPicDelay = 0.01;

} // namespace

// An absent or empty file name falls back to the editor's default name. The nick is set here, and
// set again when the timer fires.
std::shared_ptr<SetHeadImageViewController> TCUiKit::makeHeadImageEditor(std::weak_ptr<setHeadImageDelegate> delegate,
    const std::optional<std::string>& fileName, const std::optional<std::string>& userNick)
{
    auto editor = SetHeadImageViewController::create();
    editor->setFileName(
        fileName && !fileName->empty() ? *fileName : std::string(SetHeadImageViewController::kDefaultFileName));
    if (userNick)
        editor->setNick(*userNick);
    editor->setDelegate(std::move(delegate));
    editor->setAppId(appId_);
    return editor;
}

// Only one timer is pending at a time. A new schedule cancels the earlier one and replaces its
// image and nick, so the last call wins.
void TCUiKit::scheduleSetPic(double seconds, std::shared_ptr<const platform::UIImage> image,
    std::optional<std::string> userNick)
{
    if (timer_)
        timer_->invalidate();
    timerUserInfo_ = HeadImageTimerInfo { std::move(image), std::move(userNick) };
    // The timer holds the presenter weakly; the presenter owns it and stops it when it goes.
    timer_ = platform::NSTimer::scheduledTimerWithTimeInterval(seconds, nullptr,
        platform::bindWeak(weak_from_this(), [](TCUiKit& kit, platform::NSTimer&) { kit.onTimerSetPic(); }), false);
}

// Without an image nothing is made. The previously handed-out editor is dropped before the new one
// is stored, and a usage report goes out for each editor made.
std::shared_ptr<SetHeadImageViewController> TCUiKit::getHeadImageViewController(std::weak_ptr<setHeadImageDelegate>
                                                                                    delegate,
    std::shared_ptr<const platform::UIImage> image, std::optional<std::string> fileName,
    std::optional<std::string> userNick)
{
    if (!image)
        return nullptr;
    headImageViewController_.reset();
    auto editor = makeHeadImageEditor(std::move(delegate), fileName, userNick);
    headImageViewController_ = editor;
    TCDataReport::reportData(false, std::string("10653"), appId_, std::nullopt);
    scheduleSetPic(kControllerSetPicDelay, std::move(image), std::move(userNick));
    return editor;
}

// Refused while the window shows, so a second editor cannot stack over the first. The current key
// window is remembered for closeWindow to restore, and the other windows move off before this one
// becomes key. The new window joins windowsArray_, so doClose moves it back along with the rest.
bool TCUiKit::popSetHeadImageViewWnd(std::weak_ptr<setHeadImageDelegate> delegate,
    std::shared_ptr<const platform::UIImage> image, std::optional<std::string> fileName,
    std::optional<std::string> userNick)
{
    if (!image || window_)
        return false;
    if (const auto application = platform::UIApplication::sharedApplication())
        keywindow_ = application->keyWindow();
    MoveOtherWindowOutOfFrame();
    window_ = platform::UIWindow::create(platform::UIScreen::mainScreen().bounds());
    window_->makeKeyAndVisible();
    window_->setRootViewController(makeHeadImageEditor(std::move(delegate), fileName, userNick));
    windowsArray_.push_back(window_);
    TCDataReport::reportData(false, std::string("10653"), appId_, std::nullopt);
    scheduleSetPic(kWindowSetPicDelay, std::move(image), std::move(userNick));
    return true;
}

void TCUiKit::onTimerSetPic()
{
    // Moving out of an optional leaves it engaged, so the reset that follows is what marks the
    // info as used. A stray second firing then finds nothing and returns.
    const auto info = std::move(timerUserInfo_);
    timerUserInfo_.reset();
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    if (!info)
        return;
    // The editor in the presenter's window is preferred over the handed-out one; with neither, the
    // image is dropped.
    auto editor
        = std::dynamic_pointer_cast<SetHeadImageViewController>(window_ ? window_->rootViewController() : nullptr);
    if (!editor)
        editor = std::dynamic_pointer_cast<SetHeadImageViewController>(headImageViewController_);
    if (!editor)
        return;
    if (info->nick)
        editor->setNick(*info->nick);
    if (info->image)
        editor->setImage(info->image);
}

// Must run while the window still holds the editor. The report code depends on whether the editor
// has a nick.
void TCUiKit::reportHeadImageWindowClosing()
{
    const auto editor
        = std::dynamic_pointer_cast<SetHeadImageViewController>(window_ ? window_->rootViewController() : nullptr);
    if (!editor)
        return;
    TCDataReport::reportData(false, std::string(editor->nick() ? "10659" : "10661"), appId_, std::nullopt);
}
