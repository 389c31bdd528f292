#pragma once

// The head-image editor: the user moves and zooms an image under a square frame and picks the
// framed part as the head picture of the signed-in KW account. The screen hands the picture to
// its delegate (the facade, which uploads it and answers with the request number), waits for the
// facade's response through `setViewControllerResponse`, shows the outcome in a banner and, when
// it is done (a cancel, or the banner after a success has gone), tells the delegate through
// `didCancelled`; the facade then closes the screen.
//
// Layout, with W × H the screen (shorter side first) and B = (H − W) / 2: a black scroll view over
// the whole screen zooms the image; dark bands of height B lie above and below the W × W frame;
// the nick name and the KW icon sit in the top band, a toolbar with "取消" and "选取" in the bottom
// one. Fitting and crop work on 320 points, the phone's width, as the vendor's screen does.
//
// Lifetime: the delegate is held weakly; the one-shot timer of the select and notice steps and the
// application observer hold the screen weakly and end with it. Every usage report carries the
// application id it was given. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "src/ZodoruzOpenApi_IOS/TCUiViewControllerPro.h"
#include "src/ZodoruzOpenApi_IOS/setHeadImageDelegate.h"

namespace platform {
class NSTimer;
class UIActivityIndicatorView;
class UIBarButtonItem;
class UIImage;
class UIImageView;
class UILabel;
class UIToolbar;
} // namespace platform

class APIResponse;
class SetHeadImageViewController;
class UINotifyView;

// The square frame: a white line of width 1 around its own bounds.
class DestRectView final : public platform::UIView {
public:
    static std::shared_ptr<DestRectView> create(const platform::CGRect& frame);
    void drawRect(const platform::CGRect& rect) override;

private:
    DestRectView() = default;
};

class SetHeadImageViewController final : public platform::UIViewController,
                                         public platform::UIScrollViewDelegate,
                                         public TCUiViewControllerPro {
public:
    static constexpr std::int32_t kNoRequest = -1;
    // The picture's pixel budget: a larger image is redrawn with its longer side at 2048.
    static constexpr double kLargestArea = 2048.0 * 2048.0;
    static constexpr double kLongestSide = 2048;
    // The phone's width, which fitting and cropping use as the frame's side.
    static constexpr double kFrameSide = 320;
    // The largest picture handed over; a larger crop is redrawn at this side.
    static constexpr double kLargestPicture = 640;
    static constexpr int kNickLimit = 24;
    static constexpr char kDefaultFileName[] = "kwPic";
    static constexpr char kNetworkFailureText[] = "网络有问题，检查一下网络再重试:)";
    static constexpr char kSetFailureText[] = "设置出错了，请重新登录再尝试下呢:)";
    static constexpr char kSuccessText[] = "设置成功";
    static constexpr char kRetryTitle[] = "重试";
    static constexpr char kSelectTitle[] = "选取";
    static constexpr char kCancelTitle[] = "取消";
    // How long a notice shows before the screen removes it.
    static constexpr double kNoticeSeconds = 1.1;

    static std::shared_ptr<SetHeadImageViewController> create();
    ~SetHeadImageViewController() override;
    SetHeadImageViewController(const SetHeadImageViewController&) = delete;
    SetHeadImageViewController& operator=(const SetHeadImageViewController&) = delete;

    // Reduces a large image, keeps and shows it; the spinner stops and goes.
    void setImage(std::shared_ptr<const platform::UIImage> image);
    // Shortens the nick to 24 width units and lays it out with the icon; nothing only clears the
    // kept nick.
    void setNick(const std::optional<std::string>& nick);
    // A non-empty text under "nick" goes to setNick (YES); anything else: NO.
    bool setViewControllerData(const nlohmann::json& data) override;
    bool respondsToSetViewControllerData() const override { return true; }
    // The facade's response to the upload goes to setUserHeadPicResponse (YES); none: NO.
    bool setViewControllerResponse(const std::shared_ptr<APIResponse>& response) override;
    bool respondsToSetViewControllerResponse() const override { return true; }

    // Each UTF-16 unit below 256 costs 1, any other 2; a text over the limit is cut before the unit
    // that no longer fits, one unit further back, and never between the halves of a surrogate
    // pair, and "…" is appended.
    static std::string stringByTCOSDKTruncateWithDotAtLimit(int limit, const std::string& string);
    // The image's size with its shorter side at 320.
    static platform::CGSize ajustDisplaySize(const std::shared_ptr<const platform::UIImage>& image);
    // The image redrawn at the size (points); nothing for an image without pixels.
    static std::shared_ptr<const platform::UIImage> imageWithImage(const std::shared_ptr<const platform::UIImage>&
                                                                       image,
        platform::CGSize scaledToSize);
    // The part of the image inside the rectangle (image points), rounded out to whole pixels and
    // kept inside the image; nothing when no part is inside.
    static std::shared_ptr<const platform::UIImage> getSubImage(const std::shared_ptr<const platform::UIImage>& image,
        platform::CGRect subRect);
    // The screen's size, shorter side first.
    static platform::CGSize screenSizeOrientationIndependent();

    void cancelBtnClick();
    void selectBtnClick();
    void showNotify(std::shared_ptr<const platform::UIImage> image, std::optional<std::string> text);
    void removeNotifyView();
    void setUserHeadPicResponse(const std::shared_ptr<APIResponse>& response);
    // The application became active again.
    void onClickApp();

    // Portrait only.
    unsigned long supportedInterfaceOrientations() const { return 2; }
    bool shouldAutorotate() const { return false; }

    const std::optional<std::string>& nick() const { return nick_; }
    std::shared_ptr<setHeadImageDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<setHeadImageDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<platform::UIActivityIndicatorView>& activityView() const { return activityView_; }
    void setActivityView(std::shared_ptr<platform::UIActivityIndicatorView> view) { activityView_ = std::move(view); }
    const std::optional<std::string>& fileName() const { return fileName_; }
    void setFileName(std::optional<std::string> fileName) { fileName_ = std::move(fileName); }
    const std::optional<std::string>& appId() const { return appId_; }
    void setAppId(std::optional<std::string> appId) { appId_ = std::move(appId); }
    const std::shared_ptr<platform::NSTimer>& timer() const { return timer_; }
    // Replaces (and stops) the pending timer.
    void setTimer(std::shared_ptr<platform::NSTimer> timer);

    // What the screen shows and holds, for its presenter and tests.
    const std::shared_ptr<const platform::UIImage>& image() const { return image_; }
    const std::shared_ptr<platform::UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<platform::UIImageView>& headImage() const { return headImage_; }
    const std::shared_ptr<platform::UIImageView>& kwImage() const { return kwImage_; }
    const std::shared_ptr<DestRectView>& destRectView() const { return destRectView_; }
    const std::shared_ptr<platform::UIView>& topView() const { return topView_; }
    const std::shared_ptr<platform::UIView>& bottomView() const { return bottomView_; }
    const std::shared_ptr<platform::UILabel>& nickLabel() const { return nickLabel_; }
    const std::shared_ptr<platform::UIToolbar>& toolbar() const { return toolbar_; }
    const std::shared_ptr<platform::UIBarButtonItem>& cancelBtn() const { return cancelBtn_; }
    const std::shared_ptr<platform::UIBarButtonItem>& selectBtn() const { return selectBtn_; }
    const std::shared_ptr<UINotifyView>& notify() const { return notify_; }
    bool isCancelled() const { return isCancelled_; }
    bool isSetUserPic() const { return isSetUserPic_; }
    std::int32_t seq() const { return seq_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    std::shared_ptr<platform::UIView> viewForZoomingInScrollView(
        const std::shared_ptr<platform::UIScrollView>& scrollView) override;
    void scrollViewWillBeginDragging(const std::shared_ptr<platform::UIScrollView>& scrollView) override;

private:
    SetHeadImageViewController() = default;
    // The band height B for the screen.
    static double bandHeight();
    void resetImage();
    void layoutNick();
    void startSpinner();
    void stopSpinner();
    // The select step after its short delay: the reachability check, then the crop.
    void onTimerSelect();
    void cropAndHandOver();
    // Hands one picture to the delegate; its answer.
    std::int32_t handOver(const std::shared_ptr<const platform::UIImage>& picture);
    void onTimerNotifyView();
    // Stops a notice's animations and pending fade and takes it off the screen.
    void dropNotify();
    void failWithNotice(const char* text, const char* imageName);
    void report(const char* action);
    void reportWithTime(const char* action);
    // A one-shot timer on the main run loop that calls `method` while the screen lives.
    void scheduleTimer(double seconds, void (SetHeadImageViewController::*method)());
    static std::shared_ptr<const platform::UIImage> bundleImage(const std::string& name);

    std::shared_ptr<platform::UIScrollView> scrollView_;
    std::shared_ptr<platform::UIImageView> headImage_;
    std::shared_ptr<platform::UIImageView> kwImage_;
    std::shared_ptr<DestRectView> destRectView_;
    std::shared_ptr<platform::UIView> topView_;
    std::shared_ptr<platform::UIView> bottomView_;
    std::shared_ptr<platform::UILabel> nickLabel_;
    std::shared_ptr<platform::UIToolbar> toolbar_;
    std::shared_ptr<platform::UIBarButtonItem> cancelBtn_;
    std::shared_ptr<platform::UIBarButtonItem> selectBtn_;
    std::shared_ptr<platform::UILabel> lable_;
    std::shared_ptr<const platform::UIImage> image_;
    std::shared_ptr<UINotifyView> notify_;
    bool isCancelled_ = false;
    bool isSetUserPic_ = false;
    bool lastControllerStatusBarHidden_ = false;
    std::int32_t seq_ = kNoRequest;
    double enterTime_ = 0;
    double clickTime_ = 0;
    std::optional<std::string> nick_;
    std::weak_ptr<setHeadImageDelegate> delegate_;
    std::shared_ptr<platform::UIActivityIndicatorView> activityView_;
    std::optional<std::string> fileName_;
    std::optional<std::string> appId_;
    std::shared_ptr<platform::NSTimer> timer_;
};
