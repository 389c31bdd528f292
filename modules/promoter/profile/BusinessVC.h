#pragma once

// "业务介绍": the business introduction for promoters, four white sections (a red heading and a
// wrapped body each) one under the other without gaps, on a grey scrolling background whose
// content ends at the last section. Static; no request. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIViewController.h"

namespace platform {
class UIScrollView;
}

class BusinessVC : public platform::UIViewController {
public:
    static std::shared_ptr<BusinessVC> create();

    void addBackgroundView();
    void addPopularizeView();
    void addBusinessView();
    void addBusinessProblem();
    void addClearingView();
    // The height of the text wrapped to that width in that font; 0 for no text.
    static float getTextHeight(const std::optional<std::string>& text, const platform::UIFont& contentFont,
        platform::CGFloat contentWidth);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::shared_ptr<platform::UIScrollView>& backgroundSV() const { return _backgroundSV; }
    const std::shared_ptr<platform::UIView>& headerView() const { return _headerView; }
    const std::shared_ptr<platform::UIView>& popularizeViewBG() const { return _popularizeViewBG; }
    const std::shared_ptr<platform::UIView>& businessViewBG() const { return _businessViewBG; }
    const std::shared_ptr<platform::UIView>& businessProblemBG() const { return _businessProblemBG; }
    const std::shared_ptr<platform::UIView>& clearingViewBG() const { return _clearingViewBG; }

protected:
    BusinessVC() = default;

private:
    // One section under `above`: the icon, the heading (of that height) and the wrapped body.
    std::shared_ptr<platform::UIView> addSection(const std::shared_ptr<platform::UIView>& above,
        const std::string& heading, platform::CGFloat headingHeight, const std::string& body);

    std::shared_ptr<platform::UIScrollView> _backgroundSV;
    std::shared_ptr<platform::UIView> _headerView;
    std::shared_ptr<platform::UIView> _popularizeViewBG;
    std::shared_ptr<platform::UIView> _businessViewBG;
    std::shared_ptr<platform::UIView> _businessProblemBG;
    std::shared_ptr<platform::UIView> _clearingViewBG;
};
