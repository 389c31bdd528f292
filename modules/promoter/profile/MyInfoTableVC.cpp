/*
 * Builds the page once in viewDidLoad, in an order the layout depends on: the scroll view first,
 * then the fixed-height header panel sized from it, then the bottom panel placed under the header,
 * and only then the request. The reply fills the header labels, starts the bar-code download with
 * the code it has just shown, and calls refreshView. refreshView rebuilds the area labels, grows
 * the two blocks, and resizes the bottom panel and the scroll content to fit.
 */
#include "modules/promoter/profile/MyInfoTableVC.h"

#include "Common/CFunction.h"
#include "Common/models/PersonInfoModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "modules/promoter/profile/ProfileStyle.h"
#include "platform/foundation/NSLog.h"
#include "platform/libs/UIImageViewWebCache.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"

using platform::CGRectGetMaxY;
using platform::CGRectMake;

namespace {

// Promotion labels are tagged from 100 and delivery labels from 200. refreshView removes tags
// 100–199 in the promotion block and tags 200 and up in the delivery block, so the captions, which
// are given no tag here, survive each refresh.
constexpr long myInfoFirstPromotionTag = 100;
constexpr long myInfoFirstDeliveryTag = 200;

// The colour of every hairline on this page.
platform::UIColor myInfoLineColour() { return platform::UIColor::rgb255(222, 227, 228); }

// Left-hand row caption: 14 pt, dark grey.
std::shared_ptr<platform::UILabel> myInfoCaption(const platform::CGRect& frame, const std::string& text)
{
    return ProfileStyle::label(frame, text, 14, ProfileStyle::grey(64));
}

// Right-aligned value label in a lighter grey. It stays empty until a successful reply sets its
// text.
std::shared_ptr<platform::UILabel> myInfoValue(const platform::CGRect& frame)
{
    auto value = ProfileStyle::label(frame, "", 14, ProfileStyle::grey(146));
    value->setTextAlignment(platform::NSTextAlignmentRight);
    return value;
}

} // namespace

// The constructor is protected, so the controller can only be made here, already owned by a
// shared_ptr and set up through the UIKit-style init.
std::shared_ptr<MyInfoTableVC> MyInfoTableVC::create()
{
    std::shared_ptr<MyInfoTableVC> controller(new MyInfoTableVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

// Cancels any request still running, so no reply reaches a controller being destroyed. The null
// check covers a controller whose view never loaded.
MyInfoTableVC::~MyInfoTableVC()
{
    if (_vcNetManger)
        _vcNetManger->invalidateSessionCancelingTasks(true);
}

// addHeaderView and addBottomView read the scroll view's frame, and the bottom panel also reads
// the header's frame. The request comes last because its handler writes into labels those steps
// create.
void MyInfoTableVC::viewDidLoad()
{
    setTitle("我的信息");
    view()->setBackgroundColor(platform::UIColor::rgb255(236, 240, 241));
    _popularizeArray.clear();
    _deliveryArray.clear();
    // The network manager is tied to this controller and must exist before asynRequestloadData
    // dereferences it.
    _vcNetManger = VcNetManager::initWithVc(sharedAs<MyInfoTableVC>());
    addUserBGView();
    addHeaderView();
    addBottomView();
    asynRequestloadData();
}

void MyInfoTableVC::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // The page-view report runs on each appearance, not only on the first load.
    ProfileStyle::sendPageView("wodexinxi", "wode");
}

void MyInfoTableVC::addUserBGView()
{
    const auto width = ProfileStyle::screenWidth();
    const auto height = ProfileStyle::screenHeight();
    // On system 8 and later the scroll view is 64 pt shorter than the screen; for example, a
    // height of 667 gives 603.
    _backgroundSV = platform::UIScrollView::create(
        CGRectMake(0, 0, width, ProfileStyle::systemIsAtLeast8() ? height - 64 : height));
    _backgroundSV->setBackgroundColor(platform::UIColor::clearColor());
    view()->addSubview(_backgroundSV);
}

void MyInfoTableVC::addHeaderView()
{
    const auto width = _backgroundSV->frame().size.width;
    // The height is fixed at 493. The rows end at y 484 (90 + 3×44 + 44 + 130 + 44 + 44) and do
    // not change with the data.
    _headerView = platform::UIView::create(CGRectMake(0, 10, width, 493));
    _headerView->setBackgroundColor(platform::UIColor::whiteColor());
    _backgroundSV->addSubview(_headerView);
    // The lambdas capture by reference and are only used inside this method.
    const auto add = [&](const std::shared_ptr<platform::UIView>& view) { _headerView->addSubview(view); };
    const auto rowLine
        = [&](platform::CGFloat y) { add(ProfileStyle::line(CGRectMake(15, y, width - 15, 0.5), myInfoLineColour())); };

    add(ProfileStyle::line(CGRectMake(0, 0, width, 0.5), myInfoLineColour()));
    // Row 1: the avatar, 90 high.
    add(myInfoCaption(CGRectMake(15, 0, 80, 90), "头像"));
    // The avatar is a 67-pt square, 10 pt from the right edge and centred in the 90-pt row at y
    // 11.5.
    _userIcon = platform::UIImageView::create(CGRectMake(width - 10 - 67, (90 - 67) / 2.0, 67, 67));
    add(_userIcon);
    platform::CGFloat y = 90;
    // Rows 2 to 4, 44 high each.
    rowLine(y);
    add(myInfoCaption(CGRectMake(15, y, 80, 44), "名字"));
    _nameLab = myInfoValue(CGRectMake(width - 10 - 200, y, 200, 44));
    add(_nameLab);
    y += 44;
    rowLine(y);
    add(myInfoCaption(CGRectMake(15, y, 40, 44), "机构"));
    // Unlike the 200-wide values, the institution value spans from x 55 to 10 pt short of the
    // right edge, so long names get the most room.
    _institutionsLab = myInfoValue(CGRectMake(15 + 40, y, width - 10 - 15 - 40, 44));
    add(_institutionsLab);
    y += 44;
    rowLine(y);
    add(myInfoCaption(CGRectMake(15, y, 80, 44), "合作点编号"));
    _cooperationNumLab = myInfoValue(CGRectMake(15 + 80, y, width - 10 - 15 - 80, 44));
    add(_cooperationNumLab);
    y += 44;
    rowLine(y);
    _cooperationNumTitleLab = myInfoCaption(CGRectMake(15, y, 120, 44), "合作点条形码");
    add(_cooperationNumTitleLab);
    y += 44;
    // Centred on the screen width rather than the panel width; on a 375-pt screen, x is 105. A
    // 20-pt gap follows the 110-pt image.
    _cooperationNumIV = platform::UIImageView::create(CGRectMake((ProfileStyle::screenWidth() - 165) / 2, y, 165, 110));
    add(_cooperationNumIV);
    y += 110 + 20;
    rowLine(y);
    add(myInfoCaption(CGRectMake(15, y, 80, 44), "栖槐账号"));
    _accountLab = myInfoValue(CGRectMake(width - 10 - 200, y, 200, 44));
    add(_accountLab);
    y += 44;
    rowLine(y);
    add(myInfoCaption(CGRectMake(15, y, 80, 44), "手机号"));
    _phoneLab = myInfoValue(CGRectMake(width - 10 - 200, y, 200, 44));
    add(_phoneLab);
    // The closing hairline sits at y 492.5, the last half point of the 493-pt panel.
    add(ProfileStyle::line(CGRectMake(0, _headerView->frame().size.height - 0.5, width, 0.5), myInfoLineColour()));
}

void MyInfoTableVC::addBottomView()
{
    const auto width = _backgroundSV->frame().size.width;
    // Starts 200 high; refreshView later sets its height to the bottom of the delivery block.
    _bottomView = platform::UIView::create(CGRectMake(0, CGRectGetMaxY(_headerView->frame()) + 10, width, 200));
    _bottomView->setBackgroundColor(platform::UIColor::whiteColor());
    _backgroundSV->addSubview(_bottomView);

    _popularizeViewBG = platform::UIView::create(CGRectMake(0, 0, width, 100));
    _popularizeViewBG->setBackgroundColor(platform::UIColor::whiteColor());
    _popularizeViewBG->addSubview(myInfoCaption(CGRectMake(15, 15, 200, 14), "推广区域:"));
    _bottomView->addSubview(_popularizeViewBG);

    // The delivery block starts 30 pt below the 100-pt promotion block, at y 130, until
    // refreshView moves it.
    _deliveryViewBG
        = platform::UIView::create(CGRectMake(0, CGRectGetMaxY(_popularizeViewBG->frame()) + 30, width, 100));
    _deliveryViewBG->setBackgroundColor(platform::UIColor::whiteColor());
    _deliveryViewBG->addSubview(myInfoCaption(CGRectMake(15, 15, 200, 14), "配送区域:"));
    _bottomView->addSubview(_deliveryViewBG);

    _bottomView->addSubview(ProfileStyle::line(CGRectMake(0, 0, width, 0.5), myInfoLineColour()));
    // Starts at y 115, inside the 30-pt gap; refreshView later places it 7.5 pt below the
    // promotion block's bottom.
    _bottomMiddleLine = ProfileStyle::line(CGRectMake(15, CGRectGetMaxY(_popularizeViewBG->frame()) + 15,
                                               _popularizeViewBG->frame().size.width - 15, 0.5),
        myInfoLineColour());
    _bottomView->addSubview(_bottomMiddleLine);
    _bottomEndLine
        = ProfileStyle::line(CGRectMake(0, _bottomView->frame().size.height - 0.5, width, 0.5), myInfoLineColour());
    _bottomView->addSubview(_bottomEndLine);
}

void MyInfoTableVC::asynRequestloadData()
{
    // The reply is delivered to handlePersonInfoReply on this controller.
    ScreenRequest::send(*_vcNetManger, DeliveryNetAPI::getPersonInfo(), sharedAs<MyInfoTableVC>(),
        &MyInfoTableVC::handlePersonInfoReply);
}

void MyInfoTableVC::handlePersonInfoReply(const std::optional<nlohmann::json>& reply)
{
    // A null model means the reply was not usable. The screen then keeps its empty labels and its
    // previous area blocks.
    const auto person = PersonInfoModel::modelWithReply(reply);
    if (!person)
        return;
    // Both lists are replaced whole; refreshView then drops the labels of the previous reply.
    _deliveryArray = person->deliveryAreas();
    _popularizeArray = person->promotionAreas();
    // A missing field shows as empty text rather than keeping an older value.
    _nameLab->setText(person->staffName().value_or(""));
    _accountLab->setText(person->qhAccount().value_or(""));
    _phoneLab->setText(person->phone().value_or(""));
    _institutionsLab->setText(person->cooperationName().value_or(""));
    _cooperationNumLab->setText(person->cooperationCode().value_or(""));
    // Reads the code back from the label, so the image request uses exactly the text now shown.
    asynRequestloadCooperationNumImageWith(_cooperationNumLab->text());
    refreshView();
}

void MyInfoTableVC::asynRequestloadCooperationNumImageWith(const std::string& cooperationCode)
{
    const auto url
        = platform::NSURL::URLWithString(DeliveryNetAPI::getCooperationNumImageURLWithCooperationCode(cooperationCode));
    // Downloads progressively with no placeholder, and the library sets the image on the view. The
    // completion only logs.
    platform::UIImageViewWebCache::sd_setImageWithURL(_cooperationNumIV, url, nullptr,
        platform::SDWebImageProgressiveDownload,
        [](std::shared_ptr<const platform::UIImage> image, std::optional<platform::NSError> error,
            platform::SDImageCacheType, std::shared_ptr<platform::NSURL> imageURL) {
            // Any absent part is logged as "(null)".
            platform::NSLog("error=%@,image=%@,imageURL=%@",
                error ? error->localizedDescription() : std::string("(null)"),
                image ? std::string("<UIImage>") : std::string("(null)"),
                imageURL ? imageURL->absoluteString() : std::string("(null)"));
        });
}

// Labels start at y 44, below the 15-pt caption. Each wraps at 12 pt to the block width minus 20,
// and the next starts 7 pt below it. For a 375-wide block, two one-line labels 15 high sit at
// 44–59 and 66–81, and the result is 81.
platform::CGFloat MyInfoTableVC::layOutAreas(const std::shared_ptr<platform::UIView>& block,
    const std::vector<std::string>& areas, long firstTag)
{
    const auto font = platform::UIFont::systemFontOfSize(12);
    const auto width = block->frame().size.width - 20;
    // With no areas the result is 45, below the 100-pt starting height, so an empty block is never
    // grown.
    platform::CGFloat needed = 45;
    platform::CGFloat y = 44;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const auto size = CFunction::getTextSize(areas[i], font, { width, platform::CGFLOAT_MAX_VALUE });
        auto line = ProfileStyle::label(CGRectMake(15, y, width, size.height), areas[i], 12, ProfileStyle::grey(146));
        line->setNumberOfLines(0);
        line->setTag(firstTag + static_cast<long>(i));
        block->addSubview(line);
        needed = CGRectGetMaxY(line->frame());
        y = needed + 7;
    }
    return needed;
}

void MyInfoTableVC::refreshView()
{
    // The avatar is always the bundled image; the reply carries none.
    _userIcon->setImage(platform::UIImage::imageNamed("user_pic"));
    for (const auto& block : { _popularizeViewBG, _deliveryViewBG }) {
        // A copy of the subview list, because removeFromSuperview changes the live list while it
        // is being walked.
        const auto subviews = block->subviews();
        for (const auto& subview : subviews) {
            const bool promotionLine = block == _popularizeViewBG && subview->tag() >= 100 && subview->tag() <= 199;
            const bool deliveryLine = block == _deliveryViewBG && subview->tag() >= 200;
            if (promotionLine || deliveryLine)
                subview->removeFromSuperview();
        }
    }

    const auto promotionNeeded = layOutAreas(_popularizeViewBG, _popularizeArray, myInfoFirstPromotionTag);
    auto promotionFrame = _popularizeViewBG->frame();
    // Blocks only grow, never shrink. A needed height of 150 gives a block 165 high.
    if (promotionNeeded > promotionFrame.size.height) {
        promotionFrame.size.height = promotionNeeded + 15;
        _popularizeViewBG->setFrame(promotionFrame);
    }
    const auto deliveryNeeded = layOutAreas(_deliveryViewBG, _deliveryArray, myInfoFirstDeliveryTag);
    auto deliveryFrame = _deliveryViewBG->frame();
    // The delivery block grows by the same rule as the promotion block.
    if (deliveryNeeded > deliveryFrame.size.height)
        deliveryFrame.size.height = deliveryNeeded + 15;
    // The delivery block keeps clear of a grown promotion block as well as of its own growth.
    if (deliveryNeeded > _deliveryViewBG->frame().size.height || promotionFrame.size.height > 100)
        deliveryFrame.origin.y = CGRectGetMaxY(promotionFrame) + 15;
    // Example: a promotion block grown to 165 moves the delivery block to y 180. If neither block
    // grew, it stays at 130.
    _deliveryViewBG->setFrame(deliveryFrame);

    auto bottomFrame = _bottomView->frame();
    // The bottom panel ends where the delivery block ends; a block at 180 that is 100 high gives
    // 280.
    bottomFrame.size.height = CGRectGetMaxY(deliveryFrame);
    _bottomView->setFrame(bottomFrame);
    _bottomMiddleLine->setFrame(
        CGRectMake(15, CGRectGetMaxY(promotionFrame) + 7.5, promotionFrame.size.width - 15, 0.5));
    _bottomEndLine->setFrame(CGRectMake(0, bottomFrame.size.height - 0.5, bottomFrame.size.width, 0.5));
    // The content height is the bottom panel's maximum y (for example 513 + 280 = 793), so the
    // whole page can scroll.
    _backgroundSV->setContentSize({ _backgroundSV->frame().size.width, CGRectGetMaxY(bottomFrame) });
}
