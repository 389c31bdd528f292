#pragma once

// One message in full: its title, its publish time as stored and its whole text in a scrolling
// page, under the title "消息详情". Web addresses in the text are tappable: an "http" or "https"
// one opens in the system browser; any other (another scheme, or none) only shows the alert
// "无法打开此链接". User handles and hashtags do nothing. The screen changes nothing in the
// message store: opening a message does not mark it read.
//
// Pushed by a message list, which sets the message before the view loads. Main thread only.

#include <memory>

#include "platform/uikit/UIViewController.h"

class MsgModel;

namespace platform {
class KILabel;
class NSURL;
class UIScrollView;
}

class SystemMsgDetailVC : public platform::UIViewController {
public:
    // -[SystemMsgDetailVC initWithType:]: the list it is opened from, 1 company notices, 2 system
    // messages.
    static std::shared_ptr<SystemMsgDetailVC> initWithType(long type);

    void addBackgroundView();
    void attemptOpenURL(const std::shared_ptr<platform::NSURL>& url);

    const std::shared_ptr<MsgModel>& messageModel() const { return messageModel_; }
    void setMessageModel(std::shared_ptr<MsgModel> model) { messageModel_ = std::move(model); }
    long listType() const { return _listType; }
    const std::shared_ptr<platform::UIScrollView>& backgroundSV() const { return _backgroundSV; }
    const std::shared_ptr<platform::UIView>& contentView() const { return _contentView; }
    const std::shared_ptr<platform::KILabel>& contentLab() const { return _contentLab; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    SystemMsgDetailVC() = default;

private:
    long _listType = 0;
    std::shared_ptr<platform::UIScrollView> _backgroundSV;
    std::shared_ptr<platform::UIView> _contentView;
    std::shared_ptr<platform::KILabel> _contentLab;
    std::shared_ptr<MsgModel> messageModel_;
};
