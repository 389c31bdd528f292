/*
 * Builds the business introduction once, when the view loads. addBackgroundView creates the scroll
 * view and a thin header strip. The four add calls then place one section each directly under the
 * one before, through addSection, and the content size is taken from the last section's bottom.
 * The sections must be added in this order: each reads the view the one before it stored, and
 * addSection reads the scroll view's width. Section heights follow the measured body text, so
 * editing a body moves everything under it.
 */
#include "modules/promoter/profile/BusinessVC.h"

#include "modules/promoter/profile/ProfileStyle.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"

using platform::CGRectGetMaxY;
using platform::CGRectMake;

namespace {

// Section bodies; the blank lines between paragraphs are counted in the measured height.
constexpr char businessPopularizeBody[]
    = "1、推广链接是推广员签署合同后，栖槐为推广员分配的专属链接地址。推广员把链接发给身边有意向的客户，"
      "客户通过链接即可注册新的栖槐账号。\n\n"
      "2、村民打开推广链接后进入注册页面，注册成功的新账号在栖槐系统中归属于发送链接的推广员；"
      "该账号此后的每一笔订单都计入这位推广员的业绩，并按比例计算佣金。";

constexpr char businessProblemBody[]
    = "1、乡村推广员是栖槐的员工吗？\n"
      "乡村推广员不是栖槐的正式员工，而是栖槐的合作伙伴，受栖槐委托在指定区域内开展推广和配送工作。\n\n"
      "2、乡村推广员是全职吗？\n"
      "没有要求，全职、兼职均可。\n\n"
      "3、乡村推广员具体要做什么？\n"
      "引导村民注册和下单；宣传栖槐的品牌和商品；收集当地信息，协助栖槐的物流工作。\n\n"
      "4、我可以负责不是我户籍所在的村镇吗？\n"
      "可以，但需要提供在当地居住的证明（如购房、就业，或配偶、家人的户籍证明）。\n\n"
      "5、乡村推广员可以负责推广的范围有多大？\n"
      "一位推广员最多负责5个农村社区。\n\n"
      "6、我需要负责帮栖槐送货吗？\n"
      "这由您与当地的农村主管商定；承担配送的推广员需签署配送协议，按单获得配送费。\n\n"
      "7、乡村推广员在推广过程中栖槐能给予哪些具体支持？\n"
      "系统支持（栖槐提供禾岭通系统）、定期培训、与当地政府沟通争取扶持政策，以及县级推广活动和宣传物料。";

constexpr char businessClearingBody[]
    = "1、乡村推广员的报酬？\n"
      "推广按佣金提成支付；协助物流按单支付。\n\n"
      "2、乡村推广员提成是多长时间结算一次？\n"
      "按月结算：每月第10个工作日前发放上个月（1日至月末）的提成，遇法定节假日顺延。\n\n"
      "3、如何能保证我推广的客户都给我计算佣金？\n"
      "通过您本人的推广链接注册的账号，其全部消费都计入您的业绩。\n\n"
      "4、代理推广员栖槐要不要收取加盟费？\n"
      "不收取任何形式的加盟费。\n\n"
      "5、乡村推广员佣金是用什么形式发放？\n"
      "推广员签署协议时在指定银行开立借记卡账户并写入协议，佣金每月汇入该账户。\n\n"
      "6、我可以看到我的提成明细吗？\n"
      "可以：推广员登录自己的系统即可查看注册用户数、销售金额和佣金余额（该系统于2015年4月上线）。";

} // namespace

std::shared_ptr<BusinessVC> BusinessVC::create()
{
    std::shared_ptr<BusinessVC> controller(new BusinessVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

void BusinessVC::viewDidLoad()
{
    setTitle("业务介绍");
    view()->setBackgroundColor(platform::UIColor::rgb255(236, 240, 241));
    addBackgroundView();
}

void BusinessVC::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    ProfileStyle::sendPageView("yewujieshao", "wode");
}

float BusinessVC::getTextHeight(const std::optional<std::string>& text, const platform::UIFont& contentFont,
    platform::CGFloat contentWidth)
{
    if (!text)
        return 0;
    // The width is fixed and the height unbounded, so the result is the full height of the wrapped
    // text. The line-fragment option makes it measure more than one line.
    const auto rect
        = platform::NSStringDrawing::boundingRectWithSize(*text, { contentWidth, platform::CGFLOAT_MAX_VALUE },
            platform::NSStringDrawingUsesLineFragmentOrigin | platform::NSStringDrawingUsesFontLeading,
            { .font = contentFont, .foregroundColor = std::nullopt, .paragraphStyle = std::nullopt });
    return static_cast<float>(rect.size.height);
}

void BusinessVC::addBackgroundView()
{
    const auto width = ProfileStyle::screenWidth();
    const auto height = ProfileStyle::screenHeight();
    // When ProfileStyle::systemIsAtLeast8() is true, the scroll view is 64 points shorter than the
    // screen.
    _backgroundSV = platform::UIScrollView::create(
        CGRectMake(0, 0, width, ProfileStyle::systemIsAtLeast8() ? height - 64 : height));
    _backgroundSV->setBackgroundColor(platform::UIColor::clearColor());
    view()->addSubview(_backgroundSV);

    _headerView = ProfileStyle::line(CGRectMake(0, 0, width, 13), platform::UIColor::rgb255(236, 240, 241));
    // A 0.5-point grey rule along the bottom of the 13-point strip, at y 12.5.
    _headerView->addSubview(ProfileStyle::line(CGRectMake(0, 12.5, width, 0.5), ProfileStyle::grey(204)));
    _backgroundSV->addSubview(_headerView);

    addPopularizeView();
    addBusinessView();
    addBusinessProblem();
    addClearingView();
    // Set last, once the clearing section exists, because its bottom is the bottom of the whole
    // column.
    _backgroundSV->setContentSize({ width, CGRectGetMaxY(_clearingViewBG->frame()) });
}

std::shared_ptr<platform::UIView> BusinessVC::addSection(const std::shared_ptr<platform::UIView>& above,
    const std::string& heading, platform::CGFloat headingHeight, const std::string& body)
{
    const auto width = _backgroundSV->frame().size.width;
    // Placed at the bottom of `above`, so sections touch. The height of 110 holds only until the
    // body is measured.
    auto section
        = ProfileStyle::line(CGRectMake(0, CGRectGetMaxY(above->frame()), width, 110), platform::UIColor::whiteColor());
    auto icon = platform::UIImageView::create(CGRectMake(10, 15, 16, 16));
    icon->setBackgroundColor(platform::UIColor::clearColor());
    icon->setImage(platform::UIImage::imageNamed("triangle_icon"));
    section->addSubview(icon);
    section->addSubview(
        ProfileStyle::label(CGRectMake(36, 15, 280, headingHeight), heading, 16, platform::UIColor::redColor()));

    // The measuring font must match the label's 14-point font, or the measured height would not
    // fit the wrapped text.
    const auto font = platform::UIFont::systemFontOfSize(14);
    // A 10-point margin on each side.
    const auto bodyWidth = width - 20;
    auto bodyLabel = ProfileStyle::label(CGRectMake(10, 41, bodyWidth, 0), body, 14, ProfileStyle::grey(129));
    bodyLabel->setNumberOfLines(0);
    auto bodyFrame = bodyLabel->frame();
    bodyFrame.size.height = getTextHeight(body, font, bodyWidth);
    bodyLabel->setFrame(bodyFrame);
    section->addSubview(bodyLabel);

    auto frame = section->frame();
    // The section ends 10 points below the body: a body measured at 100 points gives 41 + 100 + 10
    // = 151.
    frame.size.height = CGRectGetMaxY(bodyFrame) + 10;
    section->setFrame(frame);
    _backgroundSV->addSubview(section);
    return section;
}

void BusinessVC::addPopularizeView()
{
    _popularizeViewBG = addSection(_headerView, "推广业务介绍", 18, businessPopularizeBody);
}

void BusinessVC::addBusinessView()
{
    _businessViewBG = addSection(_popularizeViewBG, "配送业务介绍", 16, "敬请期待。");
}

void BusinessVC::addBusinessProblem()
{
    _businessProblemBG = addSection(_businessViewBG, "业务问题", 18, businessProblemBody);
}

void BusinessVC::addClearingView()
{
    _clearingViewBG = addSection(_businessProblemBG, "结算问题", 18, businessClearingBody);
}
