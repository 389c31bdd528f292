#include "sim/ScreenDescriber.h"

#include <algorithm>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/DrawList.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewComposition.h"
#include "platform/uikit/UIWindow.h"

#include <set>

namespace sim {

using platform::CGRect;
using platform::UIView;

namespace {

// The platform's own limit below which a view neither shows nor takes touches.
constexpr double minimumVisibleAlpha = 0.01;

nlohmann::json rectJSON(const CGRect& rect)
{
    return { rect.origin.x, rect.origin.y, rect.size.width, rect.size.height };
}

std::size_t characterCount(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

bool isEmptyRect(const CGRect& rect) { return platform::CGRectIsNull(rect) || platform::CGRectIsEmpty(rect); }

nlohmann::json pathJSON(const platform::CGPath& path)
{
    using platform::CGPathElement;
    nlohmann::json elements = nlohmann::json::array();
    for (const auto& element : path.elements()) {
        switch (element.type) {
        case CGPathElement::MoveTo:
            elements.push_back({ { "t", "M" }, { "p", { element.point.x, element.point.y } } });
            break;
        case CGPathElement::LineTo:
            elements.push_back({ { "t", "L" }, { "p", { element.point.x, element.point.y } } });
            break;
        case CGPathElement::Arc:
            elements.push_back({ { "t", "A" }, { "c", { element.center.x, element.center.y } }, { "r", element.radius },
                { "a0", element.startAngle }, { "a1", element.endAngle }, { "cw", element.clockwise } });
            break;
        case CGPathElement::Rect:
            elements.push_back({ { "t", "R" }, { "rect", rectJSON(element.rect) } });
            break;
        case CGPathElement::RoundedRect:
            elements.push_back({ { "t", "RR" }, { "rect", rectJSON(element.rect) }, { "r", element.cornerRadius } });
            break;
        case CGPathElement::Ellipse:
            elements.push_back({ { "t", "E" }, { "rect", rectJSON(element.rect) } });
            break;
        case CGPathElement::CloseSubpath:
            elements.push_back({ { "t", "Z" } });
            break;
        }
    }
    return elements;
}

nlohmann::json colorOrNull(const std::optional<platform::UIColor>& color)
{
    return color ? nlohmann::json(color->cssString()) : nlohmann::json(nullptr);
}

nlohmann::json textJSON(const platform::DrawText& text)
{
    nlohmann::json lines = nlohmann::json::array();
    for (const auto& line : text.layout.lines) {
        nlohmann::json runs = nlohmann::json::array();
        for (const auto& run : line.runs)
            runs.push_back({ { "text", run.text }, { "x", run.x }, { "width", run.width },
                { "size", run.style.font.pointSize() }, { "bold", run.style.font.isBold() },
                { "color", run.style.color ? run.style.color->cssString() : std::string("rgba(0,0,0,1)") } });
        lines.push_back({ { "x", line.origin.x }, { "y", line.origin.y }, { "width", line.width },
            { "height", line.height }, { "baseline", line.baseline }, { "runs", std::move(runs) } });
    }
    return { { "op", "text" }, { "clip", rectJSON(text.clip) }, { "lines", std::move(lines) } };
}

} // namespace

ScreenDescriber::ScreenDescriber(WeakIdMap<UIView>& views, WeakIdMap<const platform::UIImage>& images)
    : views_(views)
    , images_(images)
{
}

nlohmann::json ScreenDescriber::describeWindow(const std::shared_ptr<platform::UIWindow>& window) const
{
    if (!window)
        return nullptr;
    window->updateIfNeeded();
    auto node = describeNode(window, window->bounds());
    return node.is_null() ? nlohmann::json::object() : node;
}

nlohmann::json ScreenDescriber::describeNode(const std::shared_ptr<UIView>& view, const CGRect& clip) const
{
    // A view fading out still shows until it has faded; one fading in counts from its start, so a
    // script can find what is about to show.
    const double shownAlpha = view->layer().presentationOpacity();
    if (view->isHidden() || std::max<double>(view->alpha(), shownAlpha) < minimumVisibleAlpha)
        return nullptr;
    const CGRect inWindow = view->convertRectToView(view->bounds(), nullptr);
    const CGRect shown = platform::CGRectIntersection(inWindow, clip);
    const bool visible = !isEmptyRect(shown);
    if (view->clipsToBounds() && !visible)
        return nullptr;

    nlohmann::json children = nlohmann::json::array();
    const CGRect inner = view->clipsToBounds() ? shown : clip;
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(view->subviews())) {
        auto child = describeNode(subview, inner);
        if (!child.is_null())
            children.push_back(std::move(child));
    }
    if (!visible && children.empty())
        return nullptr;

    nlohmann::json node;
    node["id"] = views_.idFor(view);
    node["class"] = platform::UIDriver::classNameOf(*view);
    node["frame"] = rectJSON(inWindow);
    node["hidden"] = false;
    node["alpha"] = shownAlpha;
    auto* control = dynamic_cast<platform::UIControl*>(view.get());
    node["enabled"] = control ? control->isEnabled() : view->isUserInteractionEnabled();
    node["text"] = nullptr;
    node["image"] = nullptr;
    describeLooks(*view, node);
    describeContent(*view, node);
    node["children"] = std::move(children);
    return node;
}

void ScreenDescriber::describeLooks(UIView& view, nlohmann::json& node) const
{
    const auto& layer = view.layer();
    if (auto color = view.backgroundColor(); color && !color->isClear())
        node["backgroundColor"] = color->cssString();
    // A bar over content draws nearly opaque over a blurred copy of what lies under it.
    if (auto backdrop = platform::backdropOf(view)) {
        node["backgroundColor"] = backdrop->fill.cssString();
        node["backdropBlur"] = backdrop->blurRadius;
    }
    if (layer.cornerRadius() > 0)
        node["cornerRadius"] = layer.cornerRadius();
    if (layer.borderWidth() > 0) {
        node["borderWidth"] = layer.borderWidth();
        node["borderColor"] = layer.borderColor().cssString();
    }
    if (view.clipsToBounds())
        node["clips"] = true;
    if (layer.contents())
        node["contents"] = imageJSON(layer.contents());
    if (auto drawing = describeDrawing(view); !drawing.empty())
        node["draw"] = std::move(drawing);
    if (auto layers = describeExtraLayers(view); !layers.empty())
        node["layers"] = std::move(layers);
}

void ScreenDescriber::describeContent(UIView& view, nlohmann::json& node) const
{
    if (auto text = platform::UIDriver::shownText(view))
        node["text"] = *text;
    if (auto* button = dynamic_cast<platform::UIButton*>(&view)) {
        if (auto title = button->currentTitle())
            node["text"] = *title;
        if (auto image = button->currentImage())
            node["image"] = image->name();
    }
    if (auto* imageView = dynamic_cast<platform::UIImageView*>(&view); imageView && imageView->image())
        node["image"] = imageView->image()->name();
    if (auto* field = dynamic_cast<platform::UITextField*>(&view)) {
        node["editable"] = true;
        node["secure"] = field->isSecureTextEntry();
        if (field->placeholder())
            node["placeholder"] = *field->placeholder();
        // The page's input element starts from what the field holds; a secure field's text stays
        // on the phone, only its length is shown.
        node["value"] = field->isSecureTextEntry() ? std::string() : field->text();
        node["valueLength"] = characterCount(field->text());
        node["fontSize"] = field->font().pointSize();
    }
    if (auto* textView = dynamic_cast<platform::UITextView*>(&view)) {
        node["editable"] = true;
        node["value"] = textView->text();
        node["valueLength"] = characterCount(textView->text());
    }
    if (auto* indicator = dynamic_cast<platform::UIActivityIndicatorView*>(&view);
        indicator && indicator->isAnimating())
        node["spinning"] = true;
    if (view.isFirstResponder())
        node["firstResponder"] = true;
    if (auto* scrollView = dynamic_cast<platform::UIScrollView*>(&view)) {
        node["scroll"] = { { "offset", { scrollView->contentOffset().x, scrollView->contentOffset().y } },
            { "size", { scrollView->contentSize().width, scrollView->contentSize().height } } };
    }
}

nlohmann::json ScreenDescriber::describeDrawing(UIView& view) const
{
    nlohmann::json ops = nlohmann::json::array();
    for (const auto& op : view.drawList().ops()) {
        if (const auto* fill = std::get_if<platform::DrawFillRect>(&op)) {
            ops.push_back({ { "op", "rect" }, { "rect", rectJSON(fill->rect) }, { "color", fill->color.cssString() } });
        } else if (const auto* path = std::get_if<platform::DrawPath>(&op)) {
            ops.push_back(
                { { "op", "path" }, { "path", pathJSON(path->path) }, { "fill", colorOrNull(path->fillColor) },
                    { "stroke", colorOrNull(path->strokeColor) }, { "lineWidth", path->lineWidth } });
        } else if (const auto* image = std::get_if<platform::DrawImage>(&op)) {
            if (!image->image)
                continue;
            auto json = imageJSON(image->image);
            if (json["template"] == true)
                json["tint"] = view.tintColor().cssString();
            json["op"] = "image";
            json["rect"] = rectJSON(image->rect);
            ops.push_back(std::move(json));
        } else if (const auto* text = std::get_if<platform::DrawText>(&op)) {
            ops.push_back(textJSON(*text));
        }
    }
    return ops;
}

nlohmann::json ScreenDescriber::describeExtraLayers(const UIView& view) const
{
    std::set<const platform::CALayer*> subviewLayers;
    for (const auto& subview : view.subviews())
        subviewLayers.insert(subview->layerPtr().get());
    nlohmann::json layers = nlohmann::json::array();
    for (const auto& layer : view.layer().sublayers()) {
        if (subviewLayers.count(layer.get()) || layer->isHidden() || layer->opacity() < minimumVisibleAlpha)
            continue;
        nlohmann::json node = { { "frame", rectJSON(layer->frame()) }, { "opacity", layer->opacity() },
            { "backgroundColor", colorOrNull(layer->backgroundColor()) }, { "cornerRadius", layer->cornerRadius() } };
        if (layer->borderWidth() > 0) {
            node["borderWidth"] = layer->borderWidth();
            node["borderColor"] = layer->borderColor().cssString();
        }
        if (layer->contents())
            node["contents"] = imageJSON(layer->contents());
        if (auto* shape = dynamic_cast<const platform::CAShapeLayer*>(layer.get())) {
            node["path"] = pathJSON(shape->path());
            node["fill"] = colorOrNull(shape->fillColor());
            node["stroke"] = colorOrNull(shape->strokeColor());
            node["lineWidth"] = shape->lineWidth();
            node["strokeStart"] = shape->strokeStart();
            node["strokeEnd"] = shape->strokeEnd();
        }
        layers.push_back(std::move(node));
    }
    return layers;
}

nlohmann::json ScreenDescriber::imageJSON(const std::shared_ptr<const platform::UIImage>& image) const
{
    const auto id = images_.idFor(image);
    nlohmann::json json = { { "src", "/api/image/" + std::to_string(id) }, { "name", image->name() },
        { "size", { image->size().width, image->size().height } }, { "scale", image->scale() },
        { "template", image->renderingMode() == platform::UIImageRenderingModeAlwaysTemplate } };
    if (image->isResizable()) {
        const auto& caps = image->capInsets();
        json["caps"] = { caps.top, caps.left, caps.bottom, caps.right };
        json["tile"] = image->resizingMode() == platform::UIImageResizingModeTile;
    }
    return json;
}

} // namespace sim
