#pragma once

// Shorthand frame accessors for views (a category the application's layout code leans on): the
// edges, size and centre of a view's frame, read and set one value at a time.
//
//   UIViewAdditions::setTop(*label, UIViewAdditions::bottom(*icon) + 8);

#include "platform/uikit/CGGeometry.h"

namespace platform {

class UIView;

namespace UIViewAdditions {

CGFloat left(const UIView& view);
void setLeft(UIView& view, CGFloat x);
CGFloat top(const UIView& view);
void setTop(UIView& view, CGFloat y);
// Moving the right or bottom edge keeps the size.
CGFloat right(const UIView& view);
void setRight(UIView& view, CGFloat right);
CGFloat bottom(const UIView& view);
void setBottom(UIView& view, CGFloat bottom);
CGFloat width(const UIView& view);
void setWidth(UIView& view, CGFloat width);
CGFloat height(const UIView& view);
void setHeight(UIView& view, CGFloat height);
CGFloat centerX(const UIView& view);
void setCenterX(UIView& view, CGFloat centerX);
CGFloat centerY(const UIView& view);
void setCenterY(UIView& view, CGFloat centerY);
CGPoint origin(const UIView& view);
void setOrigin(UIView& view, CGPoint origin);
CGSize size(const UIView& view);
void setSize(UIView& view, CGSize size);

} // namespace UIViewAdditions

} // namespace platform
