// The facade's web login: the open platform's login page in the library's own window
// (TCLoginViewKit), taken when the KW application cannot take the request; what the page reports
// back, and the addresses by which a browser login returns.
//
// One page serves every web login of the facade: it is made on the first and reset before each
// later one. Each login is numbered by a serial; the delegate that waits for it is held weakly in
// `loginDict_` under that serial, so a report that names no login under way reaches nobody.

#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

#include "platform/net/NSURL.h"
#include "platform/net/NSURLError.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/ZodoruzOpenApi_IOS/TCLoginViewKit.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiInterface.h"

bool ZodoruzOAuth::authorizeWithZodoruzAppAuthInSafari(bool inSafari, const std::vector<std::string>& permissions,
    const std::weak_ptr<ZodoruzLoginDelegate>& delegate)
{
    return authorizeWithZodoruzAppAuthInSafari(inSafari, permissions, nlohmann::json::object(), delegate);
}

// The flag is deliberately not consulted: whether the login goes on in a browser is the page's
// choice ("用浏览器登录"), which the kit follows.
bool ZodoruzOAuth::authorizeWithZodoruzAppAuthInSafari(bool, const std::vector<std::string>& permissions,
    const nlohmann::json& extraParams, const std::weak_ptr<ZodoruzLoginDelegate>& delegate)
{
    const auto self = shared_from_this();
    if (!TcApiTool::isRegistSchemeInfoPlistFile("zodoruz" + appId_.value_or("(null)"))) {
        platform::UIAlertView::create(std::string("配置错误"),
            std::string("应用工程配置错误，scheme没有配置，请参考SDK使用文档"),
            std::static_pointer_cast<platform::UIAlertViewDelegate>(self), std::string("我知道啦"), {})
            ->show();
        return false;
    }
    if (!StartNotifyNetWork()) {
        if (const auto waiting = delegate.lock())
            waiting->zodoruzDidNotNetWork();
        return false;
    }
    if (loginViewKit_) {
        loginViewKit_->clearData();
        loginViewKit_->setAuthorData(appId_, redirectURI_, permissions);
    } else {
        loginViewKit_ = TCLoginViewKit::initWithAppId(appId_, redirectURI_, permissions,
            std::static_pointer_cast<TCLoginViewDelegate>(self));
    }
    const std::string serial = std::to_string(APIBase::getApiBaseSeq());
    loginViewKit_->setSerial(serial);
    loginViewKit_->setNewloginDelegate(delegate);
    loginViewKit_->setExtraParams(extraParams.is_object() ? extraParams : nlohmann::json::object());
    const bool opened = loginViewKit_->openWithExtraParams(loginViewKit_->extraParams());
    if (!opened) {
        // No page will ever report, so nothing would stop the watch.
        StopNotifyNetWork();
        return false;
    }
    if (!delegate.expired())
        loginDict_[serial] = delegate;
    return true;
}

// --- URLs ---

bool ZodoruzOAuth::handleOpenURL(const std::shared_ptr<platform::NSURL>& url)
{
    const auto self = shared_from_this();
    if (url && loginViewKit_ && loginViewKit_->handleOpenURL(url->absoluteString()))
        return true;
    return ZodoruzApiInterface::handleOpenURL(url, delegate_);
}

bool ZodoruzOAuth::oldCanhandleOpenURL(const std::shared_ptr<platform::NSURL>& url) const
{
    return url && loginViewKit_ && loginViewKit_->canHandleOpenURL(url->absoluteString());
}

// --- What the page reports ---

void ZodoruzOAuth::loginViewKitDidSucceedLogin(const std::shared_ptr<TCLoginViewKit>& kit,
    const std::optional<std::string>& serial)
{
    const auto self = shared_from_this();
    StopNotifyNetWork();
    if (!serial || !kit || kit != loginViewKit_ || !loginDict_.contains(*serial))
        return;
    setAccessToken(kit->accessToken());
    setExpirationDate(kit->expirationDate());
    const auto pageOpenId = kit->openId();
    const bool knowsUser = pageOpenId && !pageOpenId->empty();
    // The token page keeps the encrypted token under the user's open id: it is taken before the
    // token, so that the token lands under the user who just logged in, not under the one before.
    // Without it from the page, the token waits for the lookup's answer (getOpenIdResponse).
    if (knowsUser) {
        setOpenId(pageOpenId);
        setEncryToken(kit->encryToken());
    } else {
        encryToken_ = kit->encryToken();
    }
    setPassData(kit->passData());
    if (!knowsUser) {
        getOpenId(serial);
        return;
    }
    // The entry stays: a later lookup for this serial still finds its delegate.
    if (const auto waiting = takeWebLoginDelegate(serial, false))
        waiting->zodoruzDidLogin();
}

void ZodoruzOAuth::loginViewKitDidFailuredWithError(const std::shared_ptr<TCLoginViewKit>& kit,
    const std::optional<platform::NSError>& error, const std::optional<std::string>& serial)
{
    const auto self = shared_from_this();
    StopNotifyNetWork();
    if (!serial || !loginDict_.contains(*serial))
        return;
    const auto waiting = takeWebLoginDelegate(serial, true);
    if (!kit || kit != loginViewKit_ || !waiting)
        return;
    if (error && error->code() == platform::NSURLErrorNotConnectedToInternet) {
        waiting->zodoruzDidNotNetWork();
        // The same outage may have shown it already while the page was open: once is enough.
        showNetworkAlert();
        return;
    }
    // No error object: the person closed the page.
    waiting->zodoruzDidNotLogin(!error.has_value());
}

bool ZodoruzOAuth::loginViewKitShouldAutorotateToInterfaceOrientation(const std::shared_ptr<TCLoginViewKit>&,
    platform::UIInterfaceOrientation orientation)
{
    const auto delegate = delegate_.lock();
    if (!delegate || !delegate->respondsToWebViewOrientation())
        return true;
    return delegate->zodoruzWebViewShouldAutorotateToInterfaceOrientation(static_cast<int>(orientation));
}

platform::UIInterfaceOrientationMask ZodoruzOAuth::supportedInterfaceOrientationsWithLoginWebkit(
    const std::shared_ptr<TCLoginViewKit>&)
{
    const auto delegate = delegate_.lock();
    if (!delegate || !delegate->respondsToWebViewOrientation())
        return platform::UIInterfaceOrientationMaskAll;
    return static_cast<platform::UIInterfaceOrientationMask>(
        delegate->zodoruzWebViewSupportedInterfaceOrientationsWithWebkit());
}

bool ZodoruzOAuth::shouldAutorotateWithLoginWebkit(const std::shared_ptr<TCLoginViewKit>&)
{
    const auto delegate = delegate_.lock();
    if (!delegate || !delegate->respondsToWebViewOrientation())
        return true;
    return delegate->zodoruzWebViewShouldAutorotateWithWebkit();
}
