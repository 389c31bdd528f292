#include "platform/phone/UIWebView.h"

#include "platform/dispatch/WeakCallback.h"
#include "platform/phone/detail/WebText.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"

namespace platform {

namespace {

constexpr CGFloat webPageMargin = 10;
constexpr CGFloat webPageSpacing = 6;
constexpr CGFloat webPageLinkHeight = 36;
constexpr CGFloat webPageFieldHeight = 32;
constexpr CGFloat webPageFontSize = 15;
// A picture's height until it has arrived and its own proportions are known.
constexpr CGFloat webPagePictureRatio = 0.5;

CGFloat webHeadingFontSize(int level)
{
    static constexpr CGFloat sizes[] = { 22, 19, 17, 16, 15, 15 };
    return sizes[std::clamp(level, 1, 6) - 1];
}

std::shared_ptr<UILabel> webTextLabel(const detail::WebPageBlock& block, CGFloat width)
{
    auto label = UILabel::create(CGRectMake(webPageMargin, 0, width, 0));
    label->setNumberOfLines(0);
    const bool heading = block.kind == detail::WebPageBlockKind::Heading;
    label->setFont(heading ? UIFont::boldSystemFontOfSize(webHeadingFontSize(block.headingLevel))
                           : UIFont::systemFontOfSize(webPageFontSize));
    label->setTextColor(UIColor::blackColor());
    label->setText(block.kind == detail::WebPageBlockKind::ListItem ? "• " + block.text : block.text);
    return label;
}

UIKeyboardType webFieldKeyboard(const std::string& type)
{
    if (type == "tel")
        return UIKeyboardTypePhonePad;
    if (type == "number")
        return UIKeyboardTypeNumberPad;
    if (type == "email")
        return UIKeyboardTypeEmailAddress;
    if (type == "url")
        return UIKeyboardTypeURL;
    return UIKeyboardTypeDefault;
}

// An input one types into: a bordered field as wide as the page, holding the page's value.
std::shared_ptr<UITextField> webTextField(const detail::WebPageBlock& block, CGFloat width)
{
    auto field = UITextField::create(CGRectMake(webPageMargin, 0, width, webPageFieldHeight));
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    field->setFont(UIFont::systemFontOfSize(webPageFontSize));
    field->setText(block.text);
    field->setPlaceholder(block.placeholder);
    field->setKeyboardType(webFieldKeyboard(block.inputType));
    field->setSecureTextEntry(block.inputType == "password");
    return field;
}

} // namespace

void UIWebView::renderPage()
{
    for (const auto& view : renderedViews_)
        view->removeFromSuperview();
    renderedViews_.clear();
    for (const auto& task : pictureTasks_)
        task->cancel();
    pictureTasks_.clear();
    ++renderGeneration_;

    const CGFloat width = std::max<CGFloat>(bounds().size.width - 2 * webPageMargin, 1);
    const std::weak_ptr<UIWebView> weakSelf = sharedAs<UIWebView>();
    const std::string base = request_ && request_->URL() ? request_->URL()->absoluteString() : std::string();
    for (auto& block : detail::plainBlocksOfHTML(html_)) {
        std::shared_ptr<UIView> view;
        if (block.href) {
            auto button = UIButton::create(CGRectMake(webPageMargin, 0, width, webPageLinkHeight));
            button->setTitle(block.kind == detail::WebPageBlockKind::ListItem ? "• " + block.text : block.text,
                UIControlStateNormal);
            button->setTitleColor(UIColor::blueColor(), UIControlStateNormal);
            button->titleLabel()->setFont(UIFont::systemFontOfSize(webPageFontSize));
            button->addTarget(
                [weakSelf, href = *block.href](const std::shared_ptr<UIControl>&) {
                    if (const auto self = weakSelf.lock())
                        self->followLinkForTesting(href, UIWebViewNavigationTypeLinkClicked);
                },
                UIControlEventTouchUpInside);
            view = button;
        } else if (block.kind == detail::WebPageBlockKind::Picture) {
            // Pictures are as wide as the page and as high as their proportions make them.
            auto picture = UIImageView::create(CGRectMake(webPageMargin, 0, width, width * webPagePictureRatio));
            picture->setContentMode(UIViewContentModeScaleAspectFit);
            const auto resolved = detail::resolveURLReference(base, *block.src);
            if (const auto url = NSURL::URLWithString(resolved.value_or(*block.src)))
                fetchPicture(renderedViews_.size(), url);
            view = picture;
        } else if (block.kind == detail::WebPageBlockKind::Field) {
            view = webTextField(block, width);
        } else {
            view = webTextLabel(block, width);
        }
        scrollView_->addSubview(view);
        renderedViews_.push_back(std::move(view));
    }
    layOutPage();
    // A new page starts at its top, below whatever bar insets the page.
    scrollView_->setContentOffset(CGPointMake(0, -scrollView_->contentInset().top));
}

void UIWebView::layOutPage()
{
    const CGFloat width = std::max<CGFloat>(bounds().size.width - 2 * webPageMargin, 1);
    CGFloat y = webPageMargin;
    for (const auto& view : renderedViews_) {
        CGFloat height = view->frame().size.height;
        if (const auto label = std::dynamic_pointer_cast<UILabel>(view)) {
            const CGSize fitted = label->sizeThatFits(CGSizeMake(width, 100000));
            height = std::max<CGFloat>(fitted.height, label->font().pointSize());
        } else if (const auto picture = std::dynamic_pointer_cast<UIImageView>(view);
                   picture && picture->image() && picture->image()->size().width > 0) {
            const CGSize size = picture->image()->size();
            height = width * size.height / size.width;
        }
        view->setFrame(CGRectMake(webPageMargin, y, width, height));
        y += height + webPageSpacing;
    }
    scrollView_->setContentSize(CGSizeMake(bounds().size.width, y + webPageMargin));
}

void UIWebView::showPicture(unsigned long generation, size_t index, std::optional<std::string> data)
{
    if (generation != renderGeneration_ || index >= renderedViews_.size() || !data)
        return;
    const auto picture = std::dynamic_pointer_cast<UIImageView>(renderedViews_[index]);
    auto image = UIImage::imageWithData(std::move(*data));
    if (!picture || !image)
        return;
    picture->setImage(std::move(image));
    layOutPage();
}

} // namespace platform
