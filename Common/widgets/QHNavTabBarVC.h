#pragma once

// The tab container of the screens that show several lists under one title: a 44-point bar of
// titles (QHNavTabBar) across the top and, below it, a paging area the finger cannot scroll with
// one page per child controller, each a screen wide. A tap on another title, or the owner's
// pushQHNavBarWithIndex, switches the page and tells the delegate.
//
//   auto tabs = QHNavTabBarVC::initWithSubVCs({ handOver, delivering, done }, self);
//   tabs->setScrollAnimation(true);
//   tabs->setDelegate(self);
//
// The initialiser attaches the container to its parent and loads its view at once. The delegate
// is held weakly. An index outside the tabs switches nothing and tells nobody; a container
// without children lays out no tabs. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"

class QHNavTabBar;

class QHNavTabBarVcDelegate {
public:
    virtual ~QHNavTabBarVcDelegate() = default;
    // After every switch, with the index now shown.
    virtual void barChangeTo(int /*index*/) { }
};

class QHNavTabBarVC : public platform::UIViewController, public platform::UIScrollViewDelegate {
public:
    static constexpr platform::CGFloat barHeight = 44;

    // -[QHNavTabBarVC initWithSubVCs:parentVC:]
    static std::shared_ptr<QHNavTabBarVC> initWithSubVCs(std::vector<std::shared_ptr<platform::UIViewController>>
                                                             subVCs,
        const std::shared_ptr<platform::UIViewController>& parentVC);

    void addParentVC(const std::shared_ptr<platform::UIViewController>& parentVC);
    void didSelectBarWithIndex(int index);
    void pushQHNavBarWithIndex(int index) { didSelectBarWithIndex(index); }
    void setBadgeViewNumArray(const std::vector<std::string>& numbers);

    std::shared_ptr<QHNavTabBarVcDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QHNavTabBarVcDelegate> delegate) { delegate_ = std::move(delegate); }
    bool scrollAnimation() const { return scrollAnimation_; }
    void setScrollAnimation(bool animated) { scrollAnimation_ = animated; }
    bool mainViewBounces() const { return mainViewBounces_; }
    void setMainViewBounces(bool bounces) { mainViewBounces_ = bounces; }
    const std::vector<std::shared_ptr<platform::UIViewController>>& subVCs() const { return subVCs_; }
    void setSubVCs(std::vector<std::shared_ptr<platform::UIViewController>> subVCs) { subVCs_ = std::move(subVCs); }
    // Kept for the owner; the container does not apply them.
    const std::optional<platform::UIColor>& navTabBarColor() const { return navTabBarColor_; }
    void setNavTabBarColor(std::optional<platform::UIColor> color) { navTabBarColor_ = color; }
    const std::optional<platform::UIColor>& navTabBarLineColor() const { return navTabBarLineColor_; }
    void setNavTabBarLineColor(std::optional<platform::UIColor> color) { navTabBarLineColor_ = color; }
    int currentIndex() const { return currentIndex_; }
    void setCurrentIndex(int index) { currentIndex_ = index; }

    const std::vector<std::string>& titles() const { return titles_; }
    const std::shared_ptr<QHNavTabBar>& tabBar() const { return tabBar_; }
    const std::shared_ptr<platform::UIScrollView>& mainView() const { return mainView_; }

    void viewDidLoad() override;

protected:
    QHNavTabBarVC() = default;

private:
    std::vector<std::string> titles_;
    std::shared_ptr<QHNavTabBar> tabBar_;
    std::shared_ptr<platform::UIScrollView> mainView_;
    bool scrollAnimation_ = false;
    bool mainViewBounces_ = false;
    std::weak_ptr<QHNavTabBarVcDelegate> delegate_;
    std::vector<std::shared_ptr<platform::UIViewController>> subVCs_;
    std::optional<platform::UIColor> navTabBarColor_;
    std::optional<platform::UIColor> navTabBarLineColor_;
    int currentIndex_ = 0;
};
