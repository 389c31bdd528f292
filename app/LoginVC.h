#pragma once

// The login screen, made once at launch and shown inside the login navigation stack (whose bar is
// hidden) whenever nobody is signed in.
//
// A login goes: the login button (taps less than 500 ms after the last accepted one are ignored)
// hands the account, the MD5 hex digest of the password and the captcha text to the login
// library's client object; once the library reports success the screen writes the escaped pin
// and the ticket ("pin", "tgt") to the user defaults, asks the delivery service whether the
// account holds the promoter role, and only an admitted promoter is stored as signed in and let
// into the tabs (`fieldlarkLogin`), after which the server's time of the login is recorded.
// Refusals stay on the screen with the service's message.
//
// Remembering the password: the typed password is kept only while the remember switch is on, in
// the device keychain under the application's own service (never in the user defaults, never in
// the log), and deleted as soon as the switch is turned off.
//
// The screen is the login library's verification, captcha-refresh and ticket-refresh delegate
// (held weakly by the library). Main thread only.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "login/KPLoginLoginProtocols.h"
#include "platform/foundation/NSNotification.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

class KPLoginClientService;
class VcNetManager;
namespace platform {
class MBProgressHUD;
class UIButton;
class UIImageView;
}

class LoginVC : public platform::UIViewController,
                public platform::UITextFieldDelegate,
                public KPLoginVerificationProtocol,
                public KPLoginRefreshAuthCodeProtocol,
                public KPLoginRefreshTGTProtocol {
public:
    // -[LoginVC initWithNibName:bundle:]: takes the application delegate's login service and
    // becomes its verification, captcha-refresh and ticket-refresh delegate.
    static std::shared_ptr<LoginVC> create();
    ~LoginVC() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The buttons' actions.
    void loginBtnClicked();
    void codeBtnClicked();
    void clickedKeepPassword(const std::shared_ptr<platform::UIButton>& sender);

    void checkLogin();
    void refreshLoginView();
    void refreshKeepPassword();
    // The stored remember state; "0" is stored the first time when nothing is.
    bool isKeepPassword();
    void setKeepPassword(bool keep);
    // YES shows the captcha row in place of the remember row.
    void codeViewIsShow(bool show);
    void addLoadingView();

    // KPLoginVerificationProtocol. The library may answer before the screen was first shown, so
    // the answers that change the screen load its view first.
    void onVerificationSuccess() override;
    void onVerificationFailed(int status, const std::string& errorMessage) override;
    void onVerificationError(const platform::NSError& error) override;
    void showVerificationPicData(const KPLoginBytes& picData, const std::string& encryptKey, int errorCode) override;
    void verificaitonRequestAuthCodeTooFast(const std::string& errorMessage) override;
    void verificationLimitTime(int limitTime, const std::string& errorMessage) override;
    void verificationRiskWithBindedPhone(const std::string& token, const std::string& jumpUrl,
        const std::string& errorMessage) override;
    void verificationAccountLockedFindbackPwd(const std::string& jumpUrl, const std::string& errorMessage) override;
    void verificationJumpWithToken(const std::string& token, const std::string& jumpUrl,
        const std::string& errorMessage) override;

    // KPLoginRefreshAuthCodeProtocol.
    void onRefreshAuthCodeSuccessWithEncryptKey(const std::string& encryptKey, const KPLoginBytes& picData) override;
    void onRefreshAuthCodeFailed(int status, const std::string& errorMessage) override;
    void onRefreshAuthCodeError(const platform::NSError& error) override;
    void refreshRequestAuthCodeTooFast(const std::string& errorMessage) override;

    // KPLoginRefreshTGTProtocol.
    void onRefreshTGTSuccess() override;
    void onRefreshTGTFailed(int status, const std::string& errorMessage) override;
    void onRefreshTGTError(const platform::NSError& error) override;

    // UITextFieldDelegate.
    void textFieldDidBeginEditing(const std::shared_ptr<platform::UITextField>& textField) override;
    void textFieldDidEndEditing(const std::shared_ptr<platform::UITextField>& textField) override;
    bool textFieldShouldReturn(const std::shared_ptr<platform::UITextField>& textField) override;
    // A touch on the background ends editing.
    void touchesBegan(const platform::UITouchSet& touches, const std::shared_ptr<platform::UIEvent>& event) override;

    // The views, for drivers and checks of the layout.
    const std::shared_ptr<platform::UITextField>& userNameTF() const { return userNameTF_; }
    const std::shared_ptr<platform::UITextField>& pwTF() const { return pwTF_; }
    const std::shared_ptr<platform::UITextField>& codeTF() const { return codeTF_; }
    const std::shared_ptr<platform::UIButton>& loginBtn() const { return loginBtn_; }
    const std::shared_ptr<platform::UIButton>& codeBtn() const { return codeBtn_; }
    const std::shared_ptr<platform::UIButton>& keepPasswordBtn() const { return keepPasswordBtn_; }
    const std::shared_ptr<platform::UIView>& inputView() const { return inputView_; }
    const std::shared_ptr<platform::UIView>& codeView() const { return codeView_; }
    const std::shared_ptr<platform::UIView>& keepPasswordView() const { return keepPasswordView_; }
    const std::shared_ptr<platform::MBProgressHUD>& loginHUD() const { return loginHUD_; }
    const std::shared_ptr<KPLoginClientService>& loginService() const { return loginService_; }

    // The last login attempt, and the key of the captcha on screen.
    const std::optional<std::string>& account() const { return account_; }
    const std::optional<std::string>& authCode() const { return authCode_; }
    const std::optional<std::string>& encryptKey() const { return encryptKey_; }

    // Where the remembered password is kept: the device keychain, under the application's
    // bundle identifier as service and this account.
    static constexpr char passwordKeychainAccount[] = "fieldlarkpassword";
    static std::string passwordKeychainService();
    static constexpr double loginButtonHeight = 40;
    static constexpr double codeRowGap = 15;
    // The least time between two accepted taps of the login button, in milliseconds.
    static constexpr double loginTapIntervalMs = 500;

protected:
    LoginVC() = default;

private:
    void initLoginService();
    void initLoginServiceDelegates();
    void buildViews();
    // The role check that follows a successful library login, and its reply.
    void validateAccountRole();
    void handleRoleReply(const std::optional<nlohmann::json>& reply);
    void admit(const nlohmann::json& data);
    // Keeps, or forgets, the typed password in the keychain as the remember switch says.
    void storeRememberedPassword(const std::string& password);
    static std::optional<std::string> rememberedPassword();
    static void forgetRememberedPassword();
    // A password an earlier build left in the user defaults moves to the keychain when remembering
    // is on, and leaves the defaults either way.
    void moveLegacyPassword();
    void hideLoginHUD();
    void setCaptchaPicture(const KPLoginBytes& picData);
    void dropCaptcha();
    void keyBoardWillShow(const platform::NSNotification& notification);
    void keyBoardWillHide(const platform::NSNotification& notification);

    std::shared_ptr<platform::MBProgressHUD> loginHUD_;
    std::shared_ptr<VcNetManager> vcNetManger_;
    std::shared_ptr<platform::UIView> inputView_;
    std::shared_ptr<platform::UITextField> userNameTF_;
    std::shared_ptr<platform::UITextField> pwTF_;
    std::shared_ptr<platform::UIButton> loginBtn_;
    std::shared_ptr<platform::UIView> codeView_;
    std::shared_ptr<platform::UIImageView> codeImageV_;
    std::shared_ptr<platform::UITextField> codeTF_;
    std::shared_ptr<platform::UIButton> codeBtn_;
    std::shared_ptr<platform::UIView> keepPasswordView_;
    std::shared_ptr<platform::UIButton> keepPasswordBtn_;
    std::shared_ptr<platform::UIImageView> hvkLogoIV_;
    double viewMovieSpace_ = 0;
    bool isKeepPassword_ = false;
    platform::CGRect identityFrame_ {};
    std::optional<std::string> account_;
    std::optional<std::string> passwd_;
    std::optional<std::string> authCode_;
    std::optional<std::string> encryptKey_;
    std::shared_ptr<KPLoginClientService> loginService_;
};
