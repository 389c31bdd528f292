#pragma once

// "意见反馈": a text of at most 300 characters (counted as the platform counts, in UTF-16 units),
// sent with the navigation bar's send button, and four photo slots filled left to right from the
// camera or the album. The photos stay on the phone: the request carries the text alone. Only a
// reply that is surely a success says "反馈成功!"; the text and the photos stay either way.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/promoter/profile/FeedBackBaseVC.h"
#include "platform/uikit/UITextView.h"

class VcNetManager;

namespace platform {
class UIButton;
class UILabel;
}

class FeedBackVC : public FeedBackBaseVC, public platform::UITextViewDelegate {
public:
    static constexpr unsigned long maximumTextLength = 300;
    static constexpr long addSlotTag = 100;
    static constexpr long photoSlotTag = 1001;
    static constexpr char emptyTextNotice[] = "反馈内容不能为空哦~~";
    static constexpr char sentNotice[] = "反馈成功!";

    static std::shared_ptr<FeedBackVC> create();
    ~FeedBackVC() override;

    void initRightBtn();
    void sendMsgBtnClick();
    // What the submission does with its reply.
    void handleSubmitReply(const std::optional<nlohmann::json>& reply);
    void choosePhoto(int slot);
    void choosePhoto0() { choosePhoto(0); }
    void choosePhoto1() { choosePhoto(1); }
    void choosePhoto2() { choosePhoto(2); }
    void choosePhoto3() { choosePhoto(3); }
    void toImagePreviewPageIndex(int index);
    void qbPickerControllerDidFinishImagePath(const std::string& path) override;
    void refreshImage();

    // UITextViewDelegate
    void textViewDidChange(const std::shared_ptr<platform::UITextView>& textView) override;
    bool textView(const std::shared_ptr<platform::UITextView>& textView, platform::NSRange shouldChangeTextInRange,
        const std::string& replacementText) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::shared_ptr<platform::UITextView>& textView() const { return textView_; }
    const std::shared_ptr<platform::UILabel>& placeholderLabel() const { return placeholderLabel_; }
    const std::vector<std::shared_ptr<platform::UIButton>>& slots() const { return slots_; }
    const std::vector<std::string>& images() const { return images_; }
    const std::shared_ptr<platform::UIButton>& sendButton() const { return sendButton_; }

    const std::shared_ptr<VcNetManager>& netManager() const { return _vcNetManger; }

protected:
    FeedBackVC() = default;

private:
    // The interface description's outlets, owned by the view they sit in.
    std::shared_ptr<platform::UITextView> textView_;
    std::shared_ptr<platform::UILabel> placeholderLabel_;
    std::vector<std::shared_ptr<platform::UIButton>> slots_;
    std::shared_ptr<platform::UIButton> sendButton_;
    std::vector<std::string> images_;
    std::shared_ptr<VcNetManager> _vcNetManger;
};
