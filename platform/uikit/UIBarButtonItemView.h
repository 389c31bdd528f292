#pragma once

// The view a bar (navigation bar or toolbar) shows for one of its items: the item's custom view as
// it is, or a button the bar makes with the item's title or image in the item's tint (else the
// bar's), running the item's action on touch-up-inside. Spaces have no view (null).

#include <memory>

#include "platform/uikit/UIColor.h"

namespace platform {

class UIBarButtonItem;
class UIView;

std::shared_ptr<UIView> barButtonItemView(const std::shared_ptr<UIBarButtonItem>& item, const UIColor& barTint);

} // namespace platform
