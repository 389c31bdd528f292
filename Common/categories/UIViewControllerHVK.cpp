/*
 * Implements the shared screen helpers. Both bar-button setters build their button through one
 * helper, which sets the frame, a clear background, the normal and highlighted images and a weakly
 * bound action. Each setter then wraps the button in a custom-view bar item on the controller's
 * navigation item. The click report fills the shared click record and sends it, and the two name
 * helpers read a controller's class name from its runtime type.
 */
#include "Common/categories/UIViewControllerHVK.h"

#include "Common/models/QHMAModel.h"
#include "QHMA/QHMA.h"
#include "QHMA/QHMAClObject.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIViewController.h"

namespace UIViewControllerHVK {

namespace {

// Builds a custom button of the given frame and images. The callers add insets and choose the bar
// side.
std::shared_ptr<platform::UIButton> hvkBarButton(const std::shared_ptr<platform::UIViewController>& controller,
    const platform::CGRect& frame, const char* normalImage, const char* highlightedImage, Action action)
{
    auto button = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    button->setFrame(frame);
    button->setBackgroundColor(platform::UIColor::clearColor());
    button->setImage(platform::UIImage::imageNamed(normalImage), platform::UIControlStateNormal);
    button->setImage(platform::UIImage::imageNamed(highlightedImage), platform::UIControlStateHighlighted);
    // The controller's navigation item owns the button: a strong capture would keep the
    // controller alive for ever.
    button->addTarget(platform::bindWeak(controller,
                          [action = std::move(action)](platform::UIViewController& strong, const auto&) {
                              // An empty Action is accepted, and a touch then does nothing. The
                              // weak binding skips the call entirely once the controller is gone.
                              if (action)
                                  action(strong);
                          }),
        platform::UIControlEventTouchUpInside);
    return button;
}

} // namespace

void QHMAClickWithID(const platform::UIViewController&, const std::string& eventID, const std::string& curPage,
    const std::string& toPage)
{
    const auto click = QHMAModel::shareInstanceQHMA()->qhClObject();
    click->currentPageUrl = curPage;
    click->clstagDirectionUrl = toPage;
    click->clstagID = eventID;
    QHMA::sendClick(click, nullptr);
}

void setLeftBarItemWithAction(const std::shared_ptr<platform::UIViewController>& controller, Action action)
{
    auto button = hvkBarButton(controller, { 0, 0, 44, 44 }, "left_up_button", "left_down_button", std::move(action));
    // The insets leave the image a 19 by 19 area (44 − 12.5 − 12.5 high, 44 − 0 − 25 wide) against
    // the button's left edge, while the whole 44-point square still takes touches.
    button->setImageEdgeInsets({ 12.5, 0, 12.5, 25 });
    controller->navigationItem()->setLeftBarButtonItem(platform::UIBarButtonItem::createWithCustomView(button));
}

void setLeftBarItem(const std::shared_ptr<platform::UIViewController>& controller)
{
    // Passes commonPop as the Action, so this button reaches the pop through the same weak binding
    // as a custom action.
    setLeftBarItemWithAction(controller, commonPop);
}

void setRightBarItemForSearch(const std::shared_ptr<platform::UIViewController>& controller, Action action)
{
    // No image insets are set here, so the search images fill the whole 35 by 35 frame.
    auto button
        = hvkBarButton(controller, { 35, 0, 35, 35 }, "search_up_button", "search_down_button", std::move(action));
    controller->navigationItem()->setRightBarButtonItem(platform::UIBarButtonItem::createWithCustomView(button));
}

void commonPop(platform::UIViewController& controller)
{
    if (auto navigation = controller.navigationController())
        navigation->popViewControllerAnimated(true);
}

std::string getCurrentVCName(const platform::UIViewController& controller)
{
    // typeid on a reference to a polymorphic type yields the dynamic type, so a subclass reports
    // its own class name rather than the base class.
    return platform::NSStringFromClass(typeid(controller));
}

std::string getPreviousVCName(const platform::UIViewController& controller)
{
    const auto navigation = controller.navigationController();
    if (!navigation || navigation->viewControllers().empty())
        return "";
    // On a stack of one the fixed text "root" is returned without looking at which controller that
    // is.
    if (navigation->viewControllers().size() == 1)
        return "root";
    return platform::NSStringFromClass(typeid(*navigation->viewControllers().back()));
}

} // namespace UIViewControllerHVK
