#pragma once

// "关于", opened by the profile's "扫码下载禾岭通": the application's logo, its version and a QR code
// from which other people download the application. Static; no request. Main thread only.

#include <memory>

#include "platform/uikit/UIViewController.h"

namespace platform {
class UIImageView;
class UILabel;
} // namespace platform

class AboutVC : public platform::UIViewController {
public:
    static std::shared_ptr<AboutVC> create();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::shared_ptr<platform::UIImageView>& logoView() const { return logoView_; }
    const std::shared_ptr<platform::UILabel>& versionLabel() const { return versionLabel_; }
    const std::shared_ptr<platform::UIImageView>& qrCodeView() const { return qrCodeView_; }
    const std::shared_ptr<platform::UILabel>& hintLabel() const { return hintLabel_; }

protected:
    AboutVC() = default;

private:
    std::shared_ptr<platform::UIImageView> logoView_;
    std::shared_ptr<platform::UILabel> versionLabel_;
    std::shared_ptr<platform::UIImageView> qrCodeView_;
    std::shared_ptr<platform::UILabel> hintLabel_;
};
