#pragma once

// A short text that fades in over the key window (0.3 s), stays `duration` seconds (2 unless
// set) and fades out (0.3 s) before it leaves. A tap on it, or the phone turning, starts the fade
// out at once. The text wraps within 280 points; the toast is 12 points wider and taller.
//
//   OMGToast::showWithText("已保存到相册");
//   OMGToast::showWithText("请稍候", 3.0);
//   OMGToast::showWithTextBottomOffset("已复制", 80);
//
// A shown toast keeps itself alive until it has left the window; then it stops observing the
// orientation. Without a key window nothing is shown. Main thread only.

#include <memory>
#include <string>

namespace platform {
class UIButton;
class UILabel;
} // namespace platform

class OMGToast : public std::enable_shared_from_this<OMGToast> {
public:
    static constexpr double defaultDuration = 2;
    static constexpr double fadeSeconds = 0.3;
    static constexpr double maxTextWidth = 280;

    static std::shared_ptr<OMGToast> showWithText(const std::string& text, double duration = defaultDuration);
    static std::shared_ptr<OMGToast> showWithTextTopOffset(const std::string& text, double topOffset,
        double duration = defaultDuration);
    static std::shared_ptr<OMGToast> showWithTextBottomOffset(const std::string& text, double bottomOffset,
        double duration = defaultDuration);

    // -[OMGToast initWithText:]: builds the toast, invisible, and starts observing the orientation.
    static std::shared_ptr<OMGToast> initWithText(const std::string& text);
    ~OMGToast();
    OMGToast(const OMGToast&) = delete;
    OMGToast& operator=(const OMGToast&) = delete;

    void setDuration(double duration) { duration_ = duration; }
    double duration() const { return duration_; }
    // Centred on the key window.
    void show();
    // Centred across the key window, its top `topOffset` points below the window's top.
    void showFromTopOffset(double topOffset);
    // Centred across the key window, its bottom `bottomOffset` points above the window's bottom.
    void showFromBottomOffset(double bottomOffset);
    void showAnimation();
    void hideAnimation();
    void toastTaped() { hideAnimation(); }
    void deviceOrientationDidChanged() { hideAnimation(); }
    void dismissToast();

    const std::string& text() const { return text_; }
    const std::shared_ptr<platform::UIButton>& contentView() const { return contentView_; }

private:
    OMGToast() = default;
    void build();
    // Puts the toast on the key window with its origin's y from `place`, fades it in and times the
    // fade out.
    template <class Place>
    void showPlaced(Place&& place);

    std::string text_;
    std::shared_ptr<platform::UIButton> contentView_;
    double duration_ = defaultDuration;
    bool hiding_ = false;
    bool dismissed_ = false;
};
