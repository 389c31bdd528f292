#include "app/LoginVC.h"

#include <cmath>

#include "Common/AppDelegateInterface.h"
#include "Common/categories/YRSafeCategory.h"
#include "Common/net/NetHUDView.h"
#include "Common/net/VcNetManager.h"
#include "app/FieldlarkApplication.h"
#include "login/KPLoginClientService.h"
#include "login/KPLoginCustomInfoHelper.h"
#include "login/KPLoginKeychainHelper.h"
#include "login/codec/KPLoginCryptHelper.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NotificationNames.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

using platform::CGRectMake;

platform::UIColor loginAccentRed() { return platform::UIColor::rgb255(232, 76, 61); }
platform::UIColor secondaryGrey() { return platform::UIColor::rgb255(129, 129, 129); }
platform::UIColor hairlineGrey() { return platform::UIColor::rgb255(221, 221, 221); }

// The layout, in points of the 320-point-wide screen.
constexpr double kSideMargin = 25;
constexpr double kPanelWidth = 320 - 2 * kSideMargin;
constexpr double kFieldHeight = 50;
constexpr double kRowTop = 310;
constexpr double kRowHeight = 40;

std::shared_ptr<platform::UITextField> makeField(const platform::CGRect& frame, const std::string& placeholder)
{
    auto field = platform::UITextField::create(frame);
    field->setPlaceholder(placeholder);
    field->setFont(platform::UIFont::systemFontOfSize(15));
    field->setTextColor(platform::UIColor::rgb255(51, 51, 51));
    field->setClearButtonMode(platform::UITextFieldViewModeWhileEditing);
    field->setKeyboardType(platform::UIKeyboardTypeASCIICapable);
    return field;
}

std::shared_ptr<platform::NSUserDefaults> defaults() { return platform::NSUserDefaults::standardUserDefaults(); }

} // namespace

std::shared_ptr<LoginVC> LoginVC::create()
{
    std::shared_ptr<LoginVC> controller(new LoginVC());
    controller->initWithNibName({}, nullptr);
    controller->initLoginService();
    controller->initLoginServiceDelegates();
    return controller;
}

LoginVC::~LoginVC()
{
    platform::NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (vcNetManger_)
        vcNetManger_->invalidateSessionCancelingTasks(true);
}

void LoginVC::initLoginService()
{
    if (auto application = AppDelegateInterface::shared())
        loginService_ = application->loginService();
}

void LoginVC::initLoginServiceDelegates()
{
    if (!loginService_)
        return;
    const auto self = sharedAs<LoginVC>();
    loginService_->setVerificationDelegate(std::static_pointer_cast<KPLoginVerificationProtocol>(self));
    loginService_->setRefreshAuthCodeDelegate(std::static_pointer_cast<KPLoginRefreshAuthCodeProtocol>(self));
    loginService_->setRefreshTGTDelegate(std::static_pointer_cast<KPLoginRefreshTGTProtocol>(self));
}

std::string LoginVC::passwordKeychainService()
{
    return platform::NSBundle::mainBundle()->bundleIdentifier().value_or(FieldlarkApplication::bundleIdentifier);
}

void LoginVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    buildViews();
    identityFrame_ = view()->frame();
    inputView_->layer().setCornerRadius(5);
    keepPasswordBtn_->setImageEdgeInsets(platform::UIEdgeInsetsMake(11, 17, 11, 5));
    vcNetManger_ = VcNetManager::initWithVc(sharedAs<LoginVC>());
    moveLegacyPassword();
    checkLogin();

    const double height = view()->frame().size.height;
    viewMovieSpace_ = height <= 480 ? 180 : height <= 568 ? 100 : 80;

    // The centre calls these handlers only while this screen is alive, and holds it meanwhile.
    auto center = platform::NSNotificationCenter::defaultCenter();
    const std::weak_ptr<void> observer = weak_from_this();
    center->addObserver(
        observer, [this](const platform::NSNotification& n) { keyBoardWillShow(n); },
        std::string(platform::UIKeyboardWillShowNotification));
    center->addObserver(
        observer, [this](const platform::NSNotification& n) { keyBoardWillHide(n); },
        std::string(platform::UIKeyboardWillHideNotification));
    addLoadingView();
}

void LoginVC::buildViews()
{
    auto root = view();
    root->setBackgroundColor(platform::UIColor::whiteColor());
    const auto self = sharedAs<LoginVC>();

    hvkLogoIV_ = platform::UIImageView::create(CGRectMake(110, 70, 100, 100));
    hvkLogoIV_->setImage(platform::UIImage::imageNamed("login_logo"));
    root->addSubview(hvkLogoIV_);

    inputView_ = platform::UIView::create(CGRectMake(kSideMargin, 200, kPanelWidth, 2 * kFieldHeight));
    inputView_->setBackgroundColor(platform::UIColor::rgb255(247, 247, 247));
    inputView_->layer().setBorderWidth(0.5);
    inputView_->layer().setBorderColor(hairlineGrey());
    root->addSubview(inputView_);
    userNameTF_ = makeField(CGRectMake(12, 0, kPanelWidth - 24, kFieldHeight), "请输入账号");
    userNameTF_->setReturnKeyType(platform::UIReturnKeyNext);
    pwTF_ = makeField(CGRectMake(12, kFieldHeight, kPanelWidth - 24, kFieldHeight), "请输入密码");
    pwTF_->setSecureTextEntry(true);
    pwTF_->setReturnKeyType(platform::UIReturnKeyDone);
    auto separator = platform::UIView::create(CGRectMake(0, kFieldHeight, kPanelWidth, 0.5));
    separator->setBackgroundColor(hairlineGrey());
    inputView_->addSubview(userNameTF_);
    inputView_->addSubview(separator);
    inputView_->addSubview(pwTF_);

    keepPasswordView_ = platform::UIView::create(CGRectMake(kSideMargin, kRowTop, kPanelWidth, kRowHeight));
    keepPasswordBtn_ = platform::UIButton::create(CGRectMake(-17, 0, 130, kRowHeight));
    keepPasswordBtn_->setContentHorizontalAlignment(platform::UIControlContentHorizontalAlignmentLeft);
    keepPasswordBtn_->setTitle(std::string("记住密码"), platform::UIControlStateNormal);
    keepPasswordBtn_->setTitleColor(secondaryGrey(), platform::UIControlStateNormal);
    keepPasswordBtn_->titleLabel()->setFont(platform::UIFont::systemFontOfSize(14));
    keepPasswordBtn_->setTitleEdgeInsets(platform::UIEdgeInsetsMake(0, 22, 0, -22));
    keepPasswordBtn_->addTarget(self, &LoginVC::clickedKeepPassword, platform::UIControlEventTouchUpInside);
    keepPasswordView_->addSubview(keepPasswordBtn_);
    root->addSubview(keepPasswordView_);

    codeView_ = platform::UIView::create(CGRectMake(kSideMargin, kRowTop, kPanelWidth, kRowHeight));
    codeImageV_ = platform::UIImageView::create(CGRectMake(0, 0, 150, kRowHeight));
    codeImageV_->setBackgroundColor(platform::UIColor::rgb255(247, 247, 247));
    codeImageV_->layer().setBorderWidth(0.5);
    codeImageV_->layer().setBorderColor(hairlineGrey());
    codeImageV_->layer().setCornerRadius(5);
    codeTF_ = makeField(CGRectMake(10, 0, 135, kRowHeight), "请输入验证码");
    codeTF_->setReturnKeyType(platform::UIReturnKeyDone);
    codeBtn_ = platform::UIButton::create(CGRectMake(kPanelWidth - 105, 0, 105, kRowHeight));
    codeBtn_->addTarget(self, &LoginVC::codeBtnClicked, platform::UIControlEventTouchUpInside);
    codeView_->addSubview(codeImageV_);
    codeView_->addSubview(codeTF_);
    codeView_->addSubview(codeBtn_);
    codeView_->setHidden(true);
    root->addSubview(codeView_);

    loginBtn_
        = platform::UIButton::create(CGRectMake(kSideMargin, kRowTop + kRowHeight, kPanelWidth, loginButtonHeight));
    loginBtn_->setTitle(std::string("登录"), platform::UIControlStateNormal);
    loginBtn_->setTitleColor(platform::UIColor::whiteColor(), platform::UIControlStateNormal);
    loginBtn_->titleLabel()->setFont(platform::UIFont::systemFontOfSize(17));
    loginBtn_->setBackgroundColor(loginAccentRed());
    loginBtn_->layer().setCornerRadius(5);
    loginBtn_->addTarget(self, &LoginVC::loginBtnClicked, platform::UIControlEventTouchUpInside);
    root->addSubview(loginBtn_);

    for (const auto& field : { userNameTF_, pwTF_, codeTF_ })
        field->setDelegate(std::static_pointer_cast<platform::UITextFieldDelegate>(self));
}

void LoginVC::viewWillAppear(bool animated)
{
    platform::UIViewController::viewWillAppear(animated);
    refreshLoginView();
}

void LoginVC::checkLogin()
{
    const auto helper = loginService_ ? loginService_->keychainHelper() : nullptr;
    if (!helper || !helper->existUser()) {
        userNameTF_->setText({});
        pwTF_->setText({});
        return;
    }
    if (helper->existA2()) {
        if (auto name = defaults()->stringForKey("fieldlarkusername"))
            userNameTF_->setText(*name);
        if (isKeepPassword()) {
            if (auto password = rememberedPassword())
                pwTF_->setText(*password);
        }
    } else {
        userNameTF_->setText(loginService_->account().value_or(""));
    }
}

void LoginVC::refreshLoginView()
{
    if (!isViewLoaded())
        return;
    isKeepPassword_ = isKeepPassword();
    refreshKeepPassword();
    codeViewIsShow(false);
    userNameTF_->setText(defaults()->stringForKey("fieldlarkusername").value_or(""));
    const auto password = isKeepPassword_ ? rememberedPassword() : std::nullopt;
    pwTF_->setText(password.value_or(""));
}

void LoginVC::refreshKeepPassword()
{
    const auto image = platform::UIImage::imageNamed(isKeepPassword_ ? "hook" : "remember");
    keepPasswordBtn_->setImage(image, platform::UIControlStateNormal);
    keepPasswordBtn_->setImage(image, platform::UIControlStateHighlighted);
}

bool LoginVC::isKeepPassword()
{
    const auto stored = defaults()->objectForKey("keeppassword");
    if (!stored) {
        setKeepPassword(false);
        return false;
    }
    return YRSafeCategory::boolValueSafe(*stored);
}

void LoginVC::setKeepPassword(bool keep)
{
    defaults()->setObject(keep ? "1" : "0", "keeppassword");
    defaults()->synchronize();
}

void LoginVC::clickedKeepPassword(const std::shared_ptr<platform::UIButton>& /*sender*/)
{
    isKeepPassword_ = !isKeepPassword_;
    setKeepPassword(isKeepPassword_);
    if (!isKeepPassword_)
        forgetRememberedPassword();
    refreshKeepPassword();
}

void LoginVC::codeViewIsShow(bool show)
{
    keepPasswordView_->setHidden(show);
    codeView_->setHidden(!show);
    const auto inputFrame = inputView_->frame();
    const double top = show ? platform::CGRectGetMaxY(codeView_->frame()) + codeRowGap
                            : platform::CGRectGetMaxY(keepPasswordView_->frame());
    loginBtn_->setFrame(CGRectMake(inputFrame.origin.x, top, inputFrame.size.width, loginButtonHeight));
}

void LoginVC::addLoadingView()
{
    // The progress view has no delegate: a tap on it cancels nothing while the library works.
    loginHUD_ = NetHUDView::showInMbHudWithFrame(view()->bounds(), {});
    loginHUD_->setHidden(true);
    view()->addSubview(loginHUD_);
}

void LoginVC::hideLoginHUD()
{
    if (loginHUD_)
        loginHUD_->hide(true);
}

void LoginVC::loginBtnClicked()
{
    if (KPLoginCustomInfoHelper::fastClicked(loginTapIntervalMs)) {
        platform::NSLog("短时间内连续点击，退出登录操作!");
        return;
    }
    account_ = userNameTF_->text();
    passwd_ = KPLoginCryptHelper::md5(pwTF_->text());
    authCode_ = codeTF_->text();
    // The password and its digest stay out of the log: the log is a plain file on the phone.
    platform::NSLog("\nAccount: %@\nAuth Code: %@", account_, authCode_);
    loginHUD_->show(true);
    if (loginService_)
        loginService_->loginWithAccountPasswordAuthCodeEncryptKey(account_, passwd_, authCode_, encryptKey_);
}

void LoginVC::codeBtnClicked()
{
    if (!codeBtn_->backgroundImageForState(platform::UIControlStateNormal))
        return;
    if (loginService_)
        loginService_->refreshAuthCodeWithEncryptKey(encryptKey_);
}

void LoginVC::setCaptchaPicture(const KPLoginBytes& picData)
{
    codeBtn_->setBackgroundImage(platform::UIImage::imageWithData(std::string(picData.begin(), picData.end())),
        platform::UIControlStateNormal);
}

void LoginVC::textFieldDidBeginEditing(const std::shared_ptr<platform::UITextField>& textField)
{
    const auto frame = view()->frame();
    const double overlap = std::trunc(textField->frame().origin.y + 32 - (frame.size.height - 216.0));
    platform::UIView::beginAnimations("ResizeForKeyboard", nullptr);
    platform::UIView::setAnimationDuration(0.3);
    if (overlap > 0)
        view()->setFrame(CGRectMake(0, -overlap, frame.size.width, frame.size.height));
    platform::UIView::commitAnimations();
}

void LoginVC::textFieldDidEndEditing(const std::shared_ptr<platform::UITextField>& /*textField*/)
{
    const auto frame = view()->frame();
    view()->setFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
}

bool LoginVC::textFieldShouldReturn(const std::shared_ptr<platform::UITextField>& textField)
{
    textField->resignFirstResponder();
    return true;
}

void LoginVC::touchesBegan(const platform::UITouchSet& /*touches*/, const std::shared_ptr<platform::UIEvent>& /*event*/)
{
    view()->endEditing(true);
}

void LoginVC::keyBoardWillShow(const platform::NSNotification& notification)
{
    const double duration = YRSafeCategory::doubleValueSafe(
        YRSafeCategory::objectForKeySafe(notification.userInfo, platform::UIKeyboardAnimationDurationUserInfoKey));
    const auto target = platform::CGRectOffset(identityFrame_, 0, -viewMovieSpace_);
    // The animation block runs at once, inside this call.
    platform::UIView::animateWithDuration(duration, [this, target] { view()->setFrame(target); });
}

void LoginVC::keyBoardWillHide(const platform::NSNotification& notification)
{
    const double duration = YRSafeCategory::doubleValueSafe(
        YRSafeCategory::objectForKeySafe(notification.userInfo, platform::UIKeyboardAnimationDurationUserInfoKey));
    // The animation block runs at once, inside this call.
    platform::UIView::animateWithDuration(duration, [this] { view()->setFrame(identityFrame_); });
}
