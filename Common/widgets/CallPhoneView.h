#pragma once

// A dial button: a telephone icon and "拨号", or "拨号(n)" once n calls were made, in one of three
// looks — 1 outlined in red (pickup list cells), 2 a red pill (delivery cells, pickup detail),
// 3 a wide red button (the delivery cell's call button); any other type is outlined like 1. A tap
// anywhere on it goes to the weak delegate's callPhone with the transparent button that covers it;
// the screen dials (CallWebView) and sets the new count.
//
// Looks 1 and 2 fit their width to the count's text and keep the right edge they were created
// with; look 3 keeps its frame and centres icon and text. A count of 0 shows "拨号" again and
// keeps the size and `num` of the last count. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

namespace platform {
class UIButton;
class UIFont;
class UIImageView;
class UILabel;
} // namespace platform

class CallPhoneViewDelegate {
public:
    virtual ~CallPhoneViewDelegate() = default;
    virtual void callPhone(const std::shared_ptr<platform::UIButton>& /*button*/) { }
};

class CallPhoneView : public platform::UIView {
public:
    // -[CallPhoneView initWithFrame:callPhoneType:]
    static std::shared_ptr<CallPhoneView> create(const platform::CGRect& frame, int callPhoneType);

    void setCallPhonewViewType(int type);
    void setCallPhoneNumber(long count);
    // The width of the text in the font within unlimited width and the given height.
    static platform::CGFloat getTextWidth(const std::string& text, const platform::UIFont& font,
        platform::CGFloat height);
    void clickedCallPhone(const std::shared_ptr<platform::UIButton>& button);

    std::shared_ptr<CallPhoneViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CallPhoneViewDelegate> delegate) { delegate_ = std::move(delegate); }
    long num() const { return num_; }
    void setNum(long num) { num_ = num; }
    int currentType() const { return currentType_; }
    platform::CGRect oldFrame() const { return oldFrame_; }
    const std::shared_ptr<platform::UIImageView>& iconIV() const { return iconIV_; }
    const std::shared_ptr<platform::UILabel>& callNumLab() const { return callNumLab_; }
    const std::shared_ptr<platform::UIButton>& backgroundBtn() const { return backgroundBtn_; }

protected:
    CallPhoneView() = default;

private:
    void build(int callPhoneType);

    platform::CGRect oldFrame_;
    int currentType_ = 0;
    std::shared_ptr<platform::UIImageView> iconIV_;
    std::shared_ptr<platform::UILabel> callNumLab_;
    std::shared_ptr<platform::UIButton> backgroundBtn_;
    std::weak_ptr<CallPhoneViewDelegate> delegate_;
    long num_ = 0;
};
