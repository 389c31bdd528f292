// The login screen's side of a login: the login library's answers, the role check that follows a
// library login, and the remembered password.

#include "app/LoginVC.h"

#include "Common/AppDelegateInterface.h"
#include "Common/CFunction.h"
#include "Common/CurrentServerTimeManager.h"
#include "Common/categories/YRSafeCategory.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "Common/widgets/CustomAlertView.h"
#include "login/KPLoginClientService.h"
#include "login/KPLoginTGTInfo.h"
#include "login/codec/KPLoginBase64.h"
#include "platform/device/SSKeychain.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/uikit/UIButton.h"

namespace {

std::shared_ptr<platform::NSUserDefaults> standardDefaults()
{
    return platform::NSUserDefaults::standardUserDefaults();
}

// The text of an error alert of the refresh operations.
std::string errorDetails(const platform::NSError& error)
{
    return platform::NSString::stringWithFormat("Error Code: %ld\nDomain: %@\nDescription: %@\nReason: %@",
        error.code(), error.domain(), error.localizedDescription(), error.localizedFailureReason());
}

// What the screen says for a refusal the service sent without a text of its own.
std::string messageOrDefault(const std::string& message)
{
    return message.empty() ? std::string("登录失败，请稍后再试") : message;
}

} // namespace

void LoginVC::onVerificationSuccess()
{
    view();
    codeTF_->setEnabled(false);
    encryptKey_.reset();

    const auto ticket = loginService_ ? loginService_->a2Info() : nullptr;
    const auto a2 = ticket ? ticket->a2() : std::nullopt;
    standardDefaults()->setObject(CFunction::getUserPin(), "pin");
    standardDefaults()->setObject(a2 ? std::optional<nlohmann::json>(KPLoginBase64::base64StringFromData(*a2))
                                     : std::nullopt,
        "tgt");
    validateAccountRole();
}

void LoginVC::validateAccountRole()
{
    // The login screen keeps its own progress view up while the role is checked.
    ScreenRequest::sendWithoutProgressView(*vcNetManger_, DeliveryNetAPI::validatePztAccountRole(), sharedAs<LoginVC>(),
        &LoginVC::handleRoleReply);
}

void LoginVC::handleRoleReply(const std::optional<nlohmann::json>& reply)
{
    hideLoginHUD();
    const nlohmann::json envelope = reply.value_or(nlohmann::json::object());
    const std::string msg = YRSafeCategory::stringForKeySafe(envelope, "msg").value_or("");
    const auto refuse = [&msg] { CustomAlertView::showAlertMessage(msg, [](bool) {}); };
    if (YRSafeCategory::integerForKeySafe(envelope, "code") != 0)
        return refuse();
    const auto data = YRSafeCategory::dictionaryForKeySafe(envelope, "data");
    if (!data)
        return refuse();
    const auto role = YRSafeCategory::stringForKeySafe(*data, "isCountrySpreaderRole");
    if (!role || !YRSafeCategory::boolValueSafe(role))
        return refuse();
    admit(*data);
}

void LoginVC::admit(const nlohmann::json& data)
{
    // fieldlarkLogin takes this screen off the window; it stays alive for the server time below.
    const auto keep = shared_from_this();
    standardDefaults()->setObject(userNameTF_->text(), "fieldlarkusername");
    standardDefaults()->synchronize();
    storeRememberedPassword(pwTF_->text());
    standardDefaults()->setObject("YES", "isLogin");
    standardDefaults()->synchronize();
    if (auto application = AppDelegateInterface::shared())
        application->fieldlarkLogin();
    CurrentServerTimeManager::sharedCurrentServerTimeManager()->setCurrentServerTime(
        YRSafeCategory::stringForKeySafe(data, "currentServerTime"));
}

void LoginVC::storeRememberedPassword(const std::string& password)
{
    if (!isKeepPassword_ || password.empty())
        return forgetRememberedPassword();
    if (!platform::SSKeychain::setPassword(password, passwordKeychainService(), passwordKeychainAccount))
        platform::NSLog("The password to remember could not be kept in the keychain.");
}

std::optional<std::string> LoginVC::rememberedPassword()
{
    return platform::SSKeychain::passwordForService(passwordKeychainService(), passwordKeychainAccount);
}

void LoginVC::forgetRememberedPassword()
{
    platform::SSKeychain::deletePasswordForService(passwordKeychainService(), passwordKeychainAccount);
}

void LoginVC::moveLegacyPassword()
{
    const auto legacy = standardDefaults()->stringForKey("fieldlarkpassword");
    if (!legacy)
        return;
    if (isKeepPassword() && !rememberedPassword() && !legacy->empty())
        platform::SSKeychain::setPassword(*legacy, passwordKeychainService(), passwordKeychainAccount);
    standardDefaults()->removeObjectForKey("fieldlarkpassword");
    standardDefaults()->synchronize();
}

void LoginVC::dropCaptcha()
{
    codeTF_->setEnabled(false);
    codeBtn_->setBackgroundImage(nullptr, platform::UIControlStateNormal);
    encryptKey_.reset();
}

void LoginVC::onVerificationFailed(int status, const std::string& errorMessage)
{
    hideLoginHUD();
    CFunction::displayMessage(errorMessage);
    platform::NSLog("Error Message: %@, reply code: %d", errorMessage, status);
}

void LoginVC::onVerificationError(const platform::NSError& error)
{
    hideLoginHUD();
    CFunction::displayMessage(platform::NSString::stringWithFormat("%@", error.localizedDescription()));
    platform::NSLog("error: %@, reason: %@", error.localizedDescription(), error.localizedFailureReason());
}

void LoginVC::showVerificationPicData(const KPLoginBytes& picData, const std::string& encryptKey, int /*errorCode*/)
{
    view();
    hideLoginHUD();
    if (!picData.empty()) {
        codeViewIsShow(true);
        codeTF_->setEnabled(true);
        setCaptchaPicture(picData);
        encryptKey_ = encryptKey;
    }
    platform::NSLog("Refresh Auth Code Success! Encrypt key: %@", encryptKey);
}

void LoginVC::verificaitonRequestAuthCodeTooFast(const std::string& errorMessage)
{
    view();
    hideLoginHUD();
    CFunction::showMessage(errorMessage);
    platform::NSLog("Request auth code too fast!");
    userNameTF_->setText({});
    pwTF_->setText({});
    dropCaptcha();
}

void LoginVC::verificationLimitTime(int limitTime, const std::string& errorMessage)
{
    hideLoginHUD();
    CFunction::displayMessage(platform::NSString::stringWithFormat("%@\nLimit Time: %d 秒", errorMessage, limitTime));
    platform::NSLog("Will limit %d seconds for security!", limitTime);
}

// The three outcomes below lead to pages this application does not open (binding a phone,
// recovering a locked account, a page the service names); the screen says why the login stopped
// and lets the person try again.
void LoginVC::verificationRiskWithBindedPhone(const std::string& /*token*/, const std::string& /*jumpUrl*/,
    const std::string& errorMessage)
{
    hideLoginHUD();
    CFunction::displayMessage(messageOrDefault(errorMessage));
    platform::NSLog("Login needs a bound phone: %@", errorMessage);
}

void LoginVC::verificationAccountLockedFindbackPwd(const std::string& /*jumpUrl*/, const std::string& errorMessage)
{
    hideLoginHUD();
    CFunction::displayMessage(messageOrDefault(errorMessage));
    platform::NSLog("Account locked: %@", errorMessage);
}

void LoginVC::verificationJumpWithToken(const std::string& /*token*/, const std::string& /*jumpUrl*/,
    const std::string& errorMessage)
{
    hideLoginHUD();
    CFunction::displayMessage(messageOrDefault(errorMessage));
    platform::NSLog("Login continues on a page: %@", errorMessage);
}

void LoginVC::onRefreshAuthCodeSuccessWithEncryptKey(const std::string& encryptKey, const KPLoginBytes& picData)
{
    view();
    codeTF_->setEnabled(true);
    setCaptchaPicture(picData);
    encryptKey_ = encryptKey;
    platform::NSLog("Refresh auth code success! Encrypt key: %@", encryptKey);
    // Deliberate: the login goes again at once without captcha text or key, and the service
    // answers it with the picture to use.
    if (loginService_)
        loginService_->loginWithAccountPasswordAuthCodeEncryptKey(account_, passwd_, std::nullopt, std::nullopt);
}

void LoginVC::onRefreshAuthCodeFailed(int status, const std::string& errorMessage)
{
    hideLoginHUD();
    CFunction::displayMessage(errorMessage);
    platform::NSLog("Refresh auth code failed!Error Message: %@, reply code: %d", errorMessage, status);
}

void LoginVC::onRefreshAuthCodeError(const platform::NSError& error)
{
    hideLoginHUD();
    CFunction::displayMessage(errorDetails(error));
    platform::NSLog("Refresh auth code error!Message: %@, Reason: %@", error.localizedDescription(),
        error.localizedFailureReason());
}

void LoginVC::refreshRequestAuthCodeTooFast(const std::string& errorMessage)
{
    verificaitonRequestAuthCodeTooFast(errorMessage);
}

void LoginVC::onRefreshTGTSuccess()
{
    view();
    codeTF_->setEnabled(false);
    platform::NSLog("Refresh TGT success! Login free!");
}

void LoginVC::onRefreshTGTFailed(int status, const std::string& errorMessage)
{
    hideLoginHUD();
    CFunction::displayMessage(errorMessage);
    platform::NSLog("Refresh TGT Failed! Error Message: %@, reply code: %d", errorMessage, status);
}

void LoginVC::onRefreshTGTError(const platform::NSError& error)
{
    hideLoginHUD();
    CFunction::displayMessage(errorDetails(error));
    platform::NSLog("Refresh TGT Error! Message: %@, Reason: %@", error.localizedDescription(),
        error.localizedFailureReason());
}
