#include "platform/uikit/UIViewAdditions.h"

#include "platform/uikit/UIView.h"

namespace platform::UIViewAdditions {

namespace {
template <class Change>
void changeFrame(UIView& view, Change change)
{
    CGRect frame = view.frame();
    change(frame);
    view.setFrame(frame);
}
} // namespace

CGFloat left(const UIView& view) { return view.frame().origin.x; }
void setLeft(UIView& view, CGFloat x)
{
    changeFrame(view, [x](CGRect& f) { f.origin.x = x; });
}
CGFloat top(const UIView& view) { return view.frame().origin.y; }
void setTop(UIView& view, CGFloat y)
{
    changeFrame(view, [y](CGRect& f) { f.origin.y = y; });
}
CGFloat right(const UIView& view) { return view.frame().origin.x + view.frame().size.width; }
void setRight(UIView& view, CGFloat right)
{
    changeFrame(view, [right](CGRect& f) { f.origin.x = right - f.size.width; });
}
CGFloat bottom(const UIView& view) { return view.frame().origin.y + view.frame().size.height; }
void setBottom(UIView& view, CGFloat bottom)
{
    changeFrame(view, [bottom](CGRect& f) { f.origin.y = bottom - f.size.height; });
}
CGFloat width(const UIView& view) { return view.frame().size.width; }
void setWidth(UIView& view, CGFloat width)
{
    changeFrame(view, [width](CGRect& f) { f.size.width = width; });
}
CGFloat height(const UIView& view) { return view.frame().size.height; }
void setHeight(UIView& view, CGFloat height)
{
    changeFrame(view, [height](CGRect& f) { f.size.height = height; });
}
CGFloat centerX(const UIView& view) { return view.center().x; }
void setCenterX(UIView& view, CGFloat centerX) { view.setCenter({ centerX, view.center().y }); }
CGFloat centerY(const UIView& view) { return view.center().y; }
void setCenterY(UIView& view, CGFloat centerY) { view.setCenter({ view.center().x, centerY }); }
CGPoint origin(const UIView& view) { return view.frame().origin; }
void setOrigin(UIView& view, CGPoint origin)
{
    changeFrame(view, [origin](CGRect& f) { f.origin = origin; });
}
CGSize size(const UIView& view) { return view.frame().size; }
void setSize(UIView& view, CGSize size)
{
    changeFrame(view, [size](CGRect& f) { f.size = size; });
}

} // namespace platform::UIViewAdditions
