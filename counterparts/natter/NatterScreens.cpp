#include "counterparts/natter/NatterScreens.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"

namespace counterparts::natter {

using namespace platform;

namespace {

constexpr double margin = 12;

} // namespace

std::shared_ptr<NatterPage> NatterPage::create(std::string title)
{
    std::shared_ptr<NatterPage> page(new NatterPage());
    page->initWithNibName({}, nullptr);
    page->setTitle(std::move(title));
    return page;
}

void NatterPage::viewDidLoad()
{
    view()->setBackgroundColor(UIColor::whiteColor());
    scroll();
}

// The column's scroll view, made with the page's view whichever comes first: the page may be
// filled before it is shown.
const std::shared_ptr<UIScrollView>& NatterPage::scroll()
{
    if (!scroll_) {
        scroll_ = UIScrollView::create(view()->bounds());
        scroll_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        view()->addSubview(scroll_);
    }
    return scroll_;
}

void NatterPage::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // The column fills the page as it is now laid out: its view may have been placed below a bar
    // after the column was made.
    scroll()->setFrame(view()->bounds());
    if (onShow) {
        clear();
        // A copy: the hook may replace itself.
        auto show = onShow;
        show(*this);
    }
}

void NatterPage::clear()
{
    // A copy: each removal changes the list.
    const auto subviews = scroll()->subviews();
    for (const auto& subview : subviews)
        subview->removeFromSuperview();
    actions_.clear();
    bottom_ = margin;
}

void NatterPage::place(const std::shared_ptr<UIView>& view, double height)
{
    scroll()->addSubview(view);
    bottom_ += height + 6;
    scroll_->setContentSize({ scroll_->bounds().size.width, bottom_ + margin });
}

void NatterPage::addHeading(const std::string& text)
{
    const double width = view()->bounds().size.width - 2 * margin;
    auto label = UILabel::create({ { margin, bottom_ + 6 }, { width, 22 } });
    label->setFont(UIFont::boldSystemFontOfSize(16));
    label->setTextColor(accent_);
    label->setText(text);
    place(label, 28);
}

void NatterPage::addText(const std::string& text)
{
    const double width = view()->bounds().size.width - 2 * margin;
    auto label = UILabel::create({ { margin, bottom_ }, { width, 20 } });
    label->setFont(UIFont::systemFontOfSize(14));
    label->setNumberOfLines(0);
    label->setText(text);
    const auto size = label->sizeThatFits({ width, 2000 });
    label->setFrame({ { margin, bottom_ }, { width, std::max(20.0, double(size.height)) } });
    place(label, std::max(20.0, double(size.height)));
}

void NatterPage::addPicture(const std::string& bytes, double side)
{
    auto picture = UIImageView::create({ { margin, bottom_ }, { side, side } });
    picture->setImage(UIImage::imageWithData(bytes));
    place(picture, side);
}

std::shared_ptr<UIButton> NatterPage::addButton(const std::string& title, std::function<void()> action)
{
    const double width = view()->bounds().size.width - 2 * margin;
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame({ { margin, bottom_ + 4 }, { width, 40 } });
    button->setBackgroundColor(accent_);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    actions_.push_back(std::move(action));
    const std::size_t index = actions_.size() - 1;
    auto self = std::static_pointer_cast<NatterPage>(shared_from_this());
    button->addTarget(platform::bindWeak(self,
                          [index](NatterPage& page, const std::shared_ptr<UIControl>&) {
                              // A copy: the action may clear the page.
                              auto action = page.actions_[index];
                              action();
                          }),
        UIControlEventTouchUpInside);
    place(button, 48);
    return button;
}

} // namespace counterparts::natter
