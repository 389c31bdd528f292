/*
 * Shows a fixed page of selling tips. viewDidLoad titles the screen and adds a scroll view, which
 * in turn builds a white sheet holding a centred title and then each heading and text of the
 * section table, stacked downward. Each text label gets the height its string measures at the
 * sheet's inner width, and the sheet and scroll content are sized to the last label afterwards.
 */
#include "modules/promoter/clients/ExperienceVC.h"

#include "Common/CFunction.h"
#include "modules/promoter/shared/CommissionScreens.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"

namespace {

// Each entry becomes a red heading followed by a grey multi-line text, in table order.
const struct {
    const char* heading;
    const char* text;
} kExperienceSections[] = {
    { "一、目的：", "  说服来店的村民（亲戚，朋友等）购买，多买，反复买。" },
    { "二、技巧：",
        "（1）先让亲戚、朋友购买；\n"
        "（2）大胆承诺首次购买货到付款，购买不满意100%退换；\n"
        "（3）建立本村村民的KW群，分享购买信息和好产品；\n"
        "（4）让村里说话有分量的人先买，并请他们帮忙宣传；\n"
        "（5）自己先买先用，说起来更有底气；\n"
        "（6）买几件好看的畅销品摆在店里展示；\n"
        "（7）帮村民买到实体店从来没有的东西，树立口碑；\n"
        "（8）利用换季时机引导购买；\n"
        "（9）利用婚丧嫁娶等大额消费时机推荐购买；\n"
        "（10）上门拜访大客户（种植大户、养殖大户、商贩）；\n"
        "（11）推荐相关联的商品，如买锅时推荐碗、盆、勺、铲。" },
    { "三、备注：", "    公司将定期总结提炼做得较好的网点的经验，做全面分享。" },
};

} // namespace

std::shared_ptr<ExperienceVC> ExperienceVC::create()
{
    std::shared_ptr<ExperienceVC> controller(new ExperienceVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

void ExperienceVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    setTitle(std::string("经验"));
    view()->setBackgroundColor(CommissionScreens::pageBackground());
    addBackgroundView();
}

void ExperienceVC::viewWillAppear(bool animated)
{
    platform::UIViewController::viewWillAppear(animated);
    // Reports a page view with these two fixed identifiers each time the screen comes into view.
    CommissionScreens::sendPageView("kehu2", "kehu1");
}

void ExperienceVC::addBackgroundView()
{
    const auto screen = platform::UIScreen::mainScreen().bounds().size;
    backgroundSV_
        = platform::UIScrollView::create({ 0, 0, screen.width, CommissionScreens::listHeight(screen.height) });
    backgroundSV_->setBackgroundColor(platform::UIColor::clearColor());
    view()->addSubview(backgroundSV_);
    // Needs backgroundSV_ set just above, since addContentView adds the sheet to it.
    addContentView();
}

void ExperienceVC::addContentView()
{
    using namespace CommissionScreens;
    const platform::CGFloat width = platform::UIScreen::mainScreen().bounds().size.width;
    // Starts with zero height; the real height is set once the sections are laid out.
    contentView_ = filledView({ 0, 13, width, 0 }, platform::UIColor::whiteColor());
    backgroundSV_->addSubview(contentView_);
    auto title = label({ 0, 20, width, 17 }, 17, brandRed(), platform::NSTextAlignmentCenter);
    title->setFont(platform::UIFont::boldSystemFontOfSize(17));
    title->setText("【乡村网点导购技巧手册】");
    contentView_->addSubview(title);
    const platform::CGFloat textWidth = width - 40;
    const auto textFont = platform::UIFont::systemFontOfSize(14);
    platform::CGFloat bottom = platform::CGRectGetMaxY(title->frame());
    // The first heading sits 20 below the title, later ones 30 below the previous text: the title
    // ends at 37 (20 + 17), so the first heading starts at 57 and its text at 82 (57 + 15 + 10).
    platform::CGFloat gap = 20;
    for (const auto& section : kExperienceSections) {
        auto heading = label({ 20, bottom + gap, textWidth, 15 }, 15, brandRed());
        heading->setText(section.heading);
        contentView_->addSubview(heading);
        // The 10000 bound leaves the height open, so the measured height covers the whole text at
        // the given width.
        const platform::CGFloat height
            = CFunction::getTextSize(std::string(section.text), textFont, { textWidth, 10000 }).height;
        auto text = label({ 20, platform::CGRectGetMaxY(heading->frame()) + 10, textWidth, height }, 14, grey(64));
        text->setNumberOfLines(0);
        text->setText(section.text);
        contentView_->addSubview(text);
        bottom = platform::CGRectGetMaxY(text->frame());
        gap = 30;
    }
    auto frame = contentView_->frame();
    frame.size.height = bottom + 30;
    contentView_->setFrame(frame);
    contentView_->addSubview(filledView({ 0, 0, width, 0.5 }, grey(204)));
    // Content ends at the sheet's bottom, which includes its 13-point top offset, so the whole
    // sheet can be scrolled into view.
    backgroundSV_->setContentSize(
        { backgroundSV_->frame().size.width, platform::CGRectGetMaxY(contentView_->frame()) });
}
