/*
 * Draws a fixed help page: one white panel 160 points high with a red bullet and question, a grey
 * bullet with the answer wrapped to its measured height, a note under the answer, and hairlines at
 * the panel's top and bottom edges. It sends no request; viewWillAppear only reports a page view.
 */
#include "modules/promoter/profile/HelpVC.h"

#include "Common/CFunction.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/foundation/UIDevice.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr char kHelpQuestion[] = "推广员佣金计算规则是怎样的？";
constexpr char kHelpAnswer[] = "推广员佣金 = "
                               "月度成功销售（代客下单或推广链接注册用户下单）且完成配送的实物类商品（不包含游戏点卡、"
                               "手机充值卡、彩票或礼品卡等虚拟类产品）订单金额的2%";
constexpr char kHelpNote[] = "7天退货订单，不计入推广员销售佣金。";

std::shared_ptr<platform::UIView> helpDot(platform::CGFloat y, const platform::UIColor& color)
{
    // A 6×6 square at x 15 with a corner radius of half its side draws as a circle.
    auto dot = CommissionScreens::filledView({ 15, y, 6, 6 }, color);
    dot->layer().setCornerRadius(3);
    return dot;
}

} // namespace

std::shared_ptr<HelpVC> HelpVC::create()
{
    std::shared_ptr<HelpVC> controller(new HelpVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

void HelpVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    setTitle("帮助");
    view()->setBackgroundColor(CommissionScreens::pageBackground());
    addContentView();
}

void HelpVC::viewWillAppear(bool animated)
{
    platform::UIViewController::viewWillAppear(animated);
    CommissionScreens::sendPageView("bangzhu", "yongjin");
}

void HelpVC::addContentView()
{
    using namespace CommissionScreens;
    const platform::CGFloat width = platform::UIScreen::mainScreen().bounds().size.width;
    const bool eightOrLater = platform::UIDevice::currentDevice().systemVersionIsAtLeast(8);
    // A fixed height whatever the answer needs: a longer answer pushes the note down inside it.
    auto panel = filledView({ 0, eightOrLater ? 13.0 : 77.0, width, 160 }, platform::UIColor::whiteColor());
    const platform::CGFloat panelWidth = panel->frame().size.width;

    panel->addSubview(helpDot(23, brandRed()));
    auto question = label({ 31, 18, panelWidth - 31, 16 }, 16, brandRed());
    question->setText(kHelpQuestion);
    panel->addSubview(question);

    // The question's bottom edge: y 18 plus height 16 gives 34. The answer starts 7 below it and
    // its bullet at 46.
    const platform::CGFloat questionBottom = 18 + 16;
    panel->addSubview(helpDot(questionBottom + 12, grey(64)));
    // The width leaves 31 points on each side, and a height of 1e6 lets the measurement return the
    // full height the answer needs.
    const auto answerSize = CFunction::getTextSize(std::string(kHelpAnswer), platform::UIFont::systemFontOfSize(14),
        { panelWidth - 62, 1e6 });
    auto answer = label({ 31, questionBottom + 7, panelWidth - 62, answerSize.height }, 14, grey(64));
    answer->setNumberOfLines(0);
    answer->setText(kHelpAnswer);
    panel->addSubview(answer);

    // The note follows the measured answer with a 5 point gap: 41 + answer height + 5.
    auto note = label({ 31, questionBottom + 7 + answerSize.height + 5, panelWidth - 62, 14 }, 14, grey(64));
    note->setText(kHelpNote);
    panel->addSubview(note);

    panel->addSubview(filledView({ 0, 0, panelWidth, 0.5 }, grey(204)));
    // At y 159.5 the half-point line ends exactly on the panel's 160 point bottom edge.
    panel->addSubview(filledView({ 0, 159.5, panelWidth, 0.5 }, grey(204)));
    view()->addSubview(panel);
}
