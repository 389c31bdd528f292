// The gallery's screens of choosers and small views: the share panel, the photo sheet, tiles and
// dial buttons, the toast and the rating view (StandInGallery.h).
#include "sim/StandInGalleryScreens.h"

#include "Common/widgets/CallPhoneView.h"
#include "Common/widgets/CallWebView.h"
#include "Common/widgets/MyButton.h"
#include "Common/widgets/OMGToast.h"
#include "Common/widgets/QHActionSheet.h"
#include "Common/widgets/QHPopUpButton.h"
#include "Common/widgets/RatingView.h"
#include "Common/widgets/ShareButton.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

#include <map>
#include <string>

namespace sim::gallery {

using namespace platform;

std::shared_ptr<UIViewController> makePopUpScreen()
{
    return GalleryScreen::create("弹出面板", [](GalleryScreen& screen) {
        auto chosen = addLine(screen, CGRectMake(16, 80, 288, 24), "还没有选择");
        addRedButton(screen, CGRectMake(20, 20, 280, 44), "分享", [chosen] {
            auto panel = QHPopUpButton::create({ MyButton::create("好友", "message_icon"),
                                                   MyButton::create("朋友圈", "home_up_button"),
                                                   MyButton::create("果园", "qhstreet_up"),
                                                   MyButton::create("KW", "mine_up_button") },
                "分享到");
            panel->show();
            panel->setSelectBlock([chosen](int index) { chosen->setText("已选择：" + std::to_string(index)); });
        });
    });
}

std::shared_ptr<UIViewController> makeSheetScreen()
{
    return GalleryScreen::create("操作表", [](GalleryScreen& screen) {
        auto chosen = addLine(screen, CGRectMake(16, 80, 288, 24), "还没有选择");
        std::weak_ptr<GalleryScreen> weak = screen.self();
        addRedButton(screen, CGRectMake(20, 20, 280, 44), "选择照片", [chosen, weak] {
            const auto self = weak.lock();
            const auto window = self ? self->view()->window() : nullptr;
            if (!window)
                return;
            auto sheet = QHActionSheet::actionSheetWithTitle(std::nullopt);
            sheet->addButtonWithTitle("拍照", [chosen] { chosen->setText("选择了：拍照"); });
            sheet->addButtonWithTitle("从相册选择", [chosen] { chosen->setText("选择了：从相册选择"); });
            // The sheet keeps itself until a button is chosen.
            sheet->showInView(window);
        });
    });
}

namespace {

class GalleryTileListener : public ShareButtonDelegate {
public:
    explicit GalleryTileListener(std::shared_ptr<UILabel> status)
        : status_(std::move(status))
    {
    }
    void clickedShareButton(const std::shared_ptr<ShareButton>& button) override
    {
        status_->setText("点了：" + button->titleLab()->text());
    }

private:
    std::shared_ptr<UILabel> status_;
};

// Dials "10086" from whichever dial button was tapped and shows that button's count of calls.
class GalleryDialler : public CallPhoneViewDelegate {
public:
    GalleryDialler(std::shared_ptr<CallWebView> web, std::shared_ptr<UILabel> status)
        : web_(std::move(web))
        , status_(std::move(status))
    {
    }
    void callPhone(const std::shared_ptr<UIButton>& button) override
    {
        const auto view = std::dynamic_pointer_cast<CallPhoneView>(button->superview());
        if (!view)
            return;
        web_->callTelephoneWithNumber("10086");
        const long calls = ++calls_[view.get()];
        view->setCallPhoneNumber(calls);
        status_->setText(NSString::stringWithFormat("类型 %d 已拨打 %ld 次", view->currentType(), calls));
    }

private:
    std::shared_ptr<CallWebView> web_;
    std::shared_ptr<UILabel> status_;
    std::map<const CallPhoneView*, long> calls_;
};

class GalleryRatingListener : public RatingViewDelegate {
public:
    explicit GalleryRatingListener(std::shared_ptr<UILabel> status)
        : status_(std::move(status))
    {
    }
    void ratingChanged(float rating) override { status_->setText(NSString::stringWithFormat("评分：%g", rating)); }

private:
    std::shared_ptr<UILabel> status_;
};

} // namespace

std::shared_ptr<UIViewController> makeShareAndCallScreen()
{
    return GalleryScreen::create("分享与拨号", [](GalleryScreen& screen) {
        auto tileStatus = addLine(screen, CGRectMake(16, 100, 288, 24), "点一个图块");
        auto tiles = std::make_shared<GalleryTileListener>(tileStatus);
        screen.keep(tiles);
        const std::pair<const char*, const char*> tileLooks[]
            = { { "home_up_button", "首页" }, { "message_up_button", "消息" } };
        for (std::size_t i = 0; i < std::size(tileLooks); ++i) {
            auto tile = ShareButton::create(CGRectMake(60 + 150 * static_cast<CGFloat>(i), 16, 50, 69), { 50, 50 });
            tile->setShareViewImage(tileLooks[i].first, "");
            tile->setShareViewText(tileLooks[i].second);
            tile->setTag(static_cast<long>(i) + 1);
            tile->setDelegate(tiles);
            screen.view()->addSubview(tile);
        }

        auto callStatus = addLine(screen, CGRectMake(16, 250, 288, 24), "点拨号按钮拨打 10086");
        auto web = CallWebView::create();
        screen.view()->addSubview(web);
        auto dialler = std::make_shared<GalleryDialler>(web, callStatus);
        screen.keep(dialler);
        const struct {
            CGRect frame;
            int type;
        } buttons[] = { { CGRectMake(20, 150, 55, 23), 1 }, { CGRectMake(250, 150, 55, 23), 2 },
            { CGRectMake(92, 196, 135, 30), 3 } };
        for (const auto& b : buttons) {
            auto call = CallPhoneView::create(b.frame, b.type);
            call->setDelegate(dialler);
            screen.view()->addSubview(call);
        }
    });
}

std::shared_ptr<UIViewController> makeToastAndRatingScreen()
{
    return GalleryScreen::create("提示与评分", [](GalleryScreen& screen) {
        addRedButton(screen, CGRectMake(20, 20, 280, 44), "显示提示",
            [] { OMGToast::showWithText("这是一条提示，两秒后淡出"); });
        auto status = addLine(screen, CGRectMake(16, 130, 288, 24), "评分：2.5");
        auto listener = std::make_shared<GalleryRatingListener>(status);
        screen.keep(listener);
        auto rating = RatingView::create(CGRectMake(20, 90, 0, 0));
        rating->setImagesDeselected("rating_star_empty", "rating_star_half", "rating_star_full", listener);
        rating->displayRating(2.5f);
        screen.view()->addSubview(rating);
        addLine(screen, CGRectMake(16, 160, 288, 40), "在星星上点或拖动来评分。");
    });
}

} // namespace sim::gallery
