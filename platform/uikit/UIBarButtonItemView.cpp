#include "platform/uikit/UIBarButtonItemView.h"

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

namespace platform {

std::shared_ptr<UIView> barButtonItemView(const std::shared_ptr<UIBarButtonItem>& item, const UIColor& barTint)
{
    if (item->customView())
        return item->customView();
    if (item->systemItem() == UIBarButtonSystemItemFixedSpace
        || item->systemItem() == UIBarButtonSystemItemFlexibleSpace)
        return nullptr;
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setTitle(item->title(), UIControlStateNormal);
    button->setImage(item->image(), UIControlStateNormal);
    const UIColor color = item->tintColor() ? *item->tintColor() : barTint;
    button->setTitleColor(color, UIControlStateNormal);
    button->setTitleColor(color.colorWithAlphaComponent(0.2), UIControlStateHighlighted);
    button->setEnabled(item->isEnabled());
    button->titleLabel()->setFont(
        item->style() == UIBarButtonItemStyleDone ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(17));
    std::weak_ptr<UIBarButtonItem> weakItem = item;
    button->addTarget(
        [weakItem](const std::shared_ptr<UIControl>&) {
            if (auto item = weakItem.lock())
                item->sendAction();
        },
        UIControlEventTouchUpInside);
    return button;
}

} // namespace platform
