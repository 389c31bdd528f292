#include "modules/tasks/MoreItemView.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

platform::UIColor moreItemLineColour() { return platform::UIColor::rgb255(233, 233, 233); }

} // namespace

std::shared_ptr<MoreItemView> MoreItemView::create(const platform::CGRect& frame)
{
    std::shared_ptr<MoreItemView> view(new MoreItemView());
    view->initWithFrame(frame);
    view->build();
    return view;
}

void MoreItemView::build()
{
    const auto size = frame().size;
    setBackgroundColor(platform::UIColor::clearColor());
    imageView_ = platform::UIImageView::create({ 0, 0, size.width, size.height - 30 });
    imageView_->setBackgroundColor(platform::UIColor::clearColor());
    imageView_->setContentMode(platform::UIViewContentModeCenter);
    addSubview(imageView_);
    labelTitle_ = platform::UILabel::create({ 0, size.height - 45, size.width, 20 });
    labelTitle_->setBackgroundColor(platform::UIColor::clearColor());
    labelTitle_->setFont(platform::UIFont::systemFontOfSize(11));
    labelTitle_->setTextColor(platform::UIColor::rgb255(152, 152, 152));
    labelTitle_->setTextAlignment(platform::NSTextAlignmentCenter);
    addSubview(labelTitle_);
}

void MoreItemView::setItemWithTitle(const std::string& title, const std::string& imgUrl, bool leftLine, bool bottomLine)
{
    labelTitle_->setText(title);
    imageView_->setImage(platform::UIImage::imageNamed(imgUrl));
    const auto size = frame().size;
    if (leftLine) {
        auto line = platform::UIView::create({ size.width - 0.5, 0, 0.5, size.height });
        line->setBackgroundColor(moreItemLineColour());
        addSubview(line);
    }
    if (bottomLine) {
        auto line = platform::UIView::create({ 0, size.height - 0.5, size.width, 0.5 });
        line->setBackgroundColor(moreItemLineColour());
        addSubview(line);
    }
}
