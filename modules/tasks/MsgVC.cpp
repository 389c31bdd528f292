/*
 * Builds the messages screen. On load it puts the title image on the navigation bar and makes one
 * list for each entry of a small type-and-title table. It then hands the lists to the tab
 * container, with itself as delegate of both. Badge numbers from a list go straight to the
 * container. A tab change or a refresh asks the selected list to update its unread state.
 */
#include "modules/tasks/MsgVC.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"

std::shared_ptr<MsgVC> MsgVC::create()
{
    std::shared_ptr<MsgVC> controller(new MsgVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

void MsgVC::viewDidLoad()
{
    UIViewController::viewDidLoad();
    const platform::CGFloat W = platform::UIScreen::mainScreen().bounds().size.width;
    view()->setBackgroundColor(platform::UIColor::rgb255(236, 240, 241));

    // The image is centred horizontally: on a 320-point screen the 200-point image starts at x 60.
    _navIV = platform::UIImageView::create({ (W - 200) / 2, 0, 200, 44 });
    _navIV->setImage(platform::UIImage::imageNamed("topbg_msg"));
    if (const auto navigation = navigationController())
        navigation->navigationBar()->addSubview(_navIV);

    const auto self = sharedAs<MsgVC>();
    const struct {
        long type;
        const char* title;
    } lists[] = { { 1, "企业公告" }, { 2, "系统消息" } };
    std::vector<std::shared_ptr<platform::UIViewController>> pages;
    for (const auto& list : lists) {
        auto screen = MsgListTableVC::initWithType(list.type);
        screen->setTitle(std::string(list.title));
        screen->setDelegate(std::static_pointer_cast<MsgListTableVCDelegate>(self));
        _vcs.push_back(screen);
        pages.push_back(screen);
    }
    _navTabBar = QHNavTabBarVC::initWithSubVCs(std::move(pages), self);
    _navTabBar->setScrollAnimation(true);
    _navTabBar->setDelegate(std::static_pointer_cast<QHNavTabBarVcDelegate>(self));
}

void MsgVC::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    if (_navIV)
        _navIV->setHidden(false);
    // The title is emptied each time the screen appears, which leaves the bar to the image.
    navigationItem()->setTitle(std::string(""));
}

void MsgVC::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    if (_navIV)
        _navIV->setHidden(true);
}

void MsgVC::showBadgeNumeArray(const std::vector<std::string>& numbers)
{
    if (_navTabBar)
        _navTabBar->setBadgeViewNumArray(numbers);
}

void MsgVC::barChangeTo(int index)
{
    // The index comes from the container as an int, so a negative or past-the-end index is ignored
    // rather than used to index _vcs.
    if (index >= 0 && static_cast<std::size_t>(index) < _vcs.size())
        _vcs[index]->refreshUnreadMessageState();
}

void MsgVC::refreshNavBarBadgeNume()
{
    // Reuses the tab-change path with the index the container currently has selected.
    if (_navTabBar)
        barChangeTo(_navTabBar->currentIndex());
}
