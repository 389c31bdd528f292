#include "platform/phone/UIWebView.h"

#include "platform/phone/detail/WebText.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"

namespace platform {

namespace {

constexpr CGFloat webPageMargin = 10;
constexpr CGFloat webPageSpacing = 6;
constexpr CGFloat webPageLinkHeight = 36;
constexpr CGFloat webPageFontSize = 15;

} // namespace

void UIWebView::renderPage()
{
    for (const auto& view : renderedViews_)
        view->removeFromSuperview();
    renderedViews_.clear();

    const CGFloat width = std::max<CGFloat>(bounds().size.width - 2 * webPageMargin, 1);
    CGFloat y = webPageMargin;
    const std::weak_ptr<UIWebView> weakSelf = sharedAs<UIWebView>();
    for (auto& block : detail::plainBlocksOfHTML(html_)) {
        std::shared_ptr<UIView> view;
        if (block.href) {
            auto button = UIButton::create(CGRectMake(webPageMargin, y, width, webPageLinkHeight));
            button->setTitle(block.text, UIControlStateNormal);
            button->setTitleColor(UIColor::blueColor(), UIControlStateNormal);
            button->titleLabel()->setFont(UIFont::systemFontOfSize(webPageFontSize));
            button->addTarget(
                [weakSelf, href = *block.href](const std::shared_ptr<UIControl>&) {
                    if (const auto self = weakSelf.lock())
                        self->followLinkForTesting(href, UIWebViewNavigationTypeLinkClicked);
                },
                UIControlEventTouchUpInside);
            view = button;
        } else {
            auto label = UILabel::create(CGRectMake(webPageMargin, y, width, 0));
            label->setNumberOfLines(0);
            label->setFont(UIFont::systemFontOfSize(webPageFontSize));
            label->setTextColor(UIColor::blackColor());
            label->setText(block.text);
            const CGSize fitted = label->sizeThatFits(CGSizeMake(width, 100000));
            label->setFrame(CGRectMake(webPageMargin, y, width, std::max<CGFloat>(fitted.height, webPageFontSize)));
            view = label;
        }
        y += view->frame().size.height + webPageSpacing;
        scrollView_->addSubview(view);
        renderedViews_.push_back(std::move(view));
    }
    scrollView_->setContentSize(CGSizeMake(bounds().size.width, y + webPageMargin));
    scrollView_->setContentOffset(CGPointMake(0, 0));
}

} // namespace platform
