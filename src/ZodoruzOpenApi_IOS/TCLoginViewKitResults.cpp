// TCLoginViewKit: reading how the login page ended, in the web window and through a browser's
// return, and reporting it to the login delegate.
#include "src/ZodoruzOpenApi_IOS/TCLoginViewKit.h"

#include <algorithm>
#include <cctype>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/foundation/NSStringSearch.h"
#include "platform/net/NSURL.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/ZodoruzOpenApi_IOS/Common/URLExtend.h"

namespace {

// Gives the value at `key` only when `params` is an object holding that key as a string. A missing
// key, a number or a non-object all give nothing, so callers need no type checks of their own.
std::optional<std::string> textOf(const nlohmann::json& params, const char* key)
{
    if (!params.is_object() || !params.contains(key) || !params[key].is_string())
        return std::nullopt;
    return params[key].get<std::string>();
}

// The part of an address after `separator` and before the next of the other separators.
std::optional<std::string> partAfter(const std::string& address, char separator)
{
    const auto start = address.find(separator);
    if (start == std::string::npos)
        return std::nullopt;
    // Only the first separator counts, and only a query stops at the fragment. For "a?x=1#y" the
    // '?' part is "x=1" and the '#' part is "y"; an address ending in "#" gives an empty fragment.
    const auto end = separator == '?' ? address.find('#', start + 1) : std::string::npos;
    return address.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

} // namespace

// The delegate is held weakly; once it has gone, the result is dropped without a report.
void TCLoginViewKit::reportSuccess(const std::optional<std::string>& serial)
{
    if (const auto delegate = loginDelegate_.lock())
        delegate->loginViewKitDidSucceedLogin(self(), serial);
}

// Uses the same weak lookup as reportSuccess. An absent error is passed on as it is, and the
// callers use that for a user cancel or a declined login.
void TCLoginViewKit::reportFailure(const std::optional<platform::NSError>& error,
    const std::optional<std::string>& serial)
{
    if (const auto delegate = loginDelegate_.lock())
        delegate->loginViewKitDidFailuredWithError(self(), error, serial);
}

// Reads the token fields of a redirect address from its fragment, and falls back to the query when
// the fragment yields no parameters. Whatever else the address carried is kept in `passData_`.
void TCLoginViewKit::takeRedirectToken(const std::string& address)
{
    auto params = URLExtend::dictionaryByParseUrlFromSeparator(address, "#");
    if (!params.is_object() || params.empty())
        params = URLExtend::dictionaryByParseUrlFromSeparator(address, "?");
    accessToken_ = textOf(params, "access_token");
    openId_ = textOf(params, "openid");
    // The expiry is counted from now, in the seconds given by expires_in, so "7200" gives a date
    // two hours ahead.
    expirationDate_ = platform::NSDate::dateWithTimeIntervalSinceNow(
        static_cast<double>(platform::NSString::integerValue(textOf(params, "expires_in").value_or(""))));
    encryToken_ = textOf(params, "encrytoken");
    payToken_ = textOf(params, "pay_token");
    // These seven keys are removed, so `passData_` keeps the rest of the redirect's parameters.
    for (const char* key : { "access_token", "openid", "expires_in", "encrytoken", "page_type", "auth_time", "state" })
        params.erase(key);
    passData_ = params;
}

bool TCLoginViewKit::webViewKitShouldStartLoadWithRequest(const std::shared_ptr<ZDWebViewKit>& /*kit*/,
    const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType /*type*/)
{
    // Keeps the kit alive while the handlers below run, since they may close it.
    const auto keep = self();
    const auto url = request ? request->URL() : nullptr;
    const std::string address = url ? url->absoluteString() : std::string();
    if (address.empty())
        return false;
    // The page's own request URL is let through before any check below, so it is never taken for a
    // redirect.
    if (requestUrl() == std::optional<std::string>(address))
        return true;
    // The app's scheme is "zodoruz" plus the app id: with id "123" it is "zodoruz123", and with no
    // id it is just "zodoruz".
    const std::string app = "zodoruz" + appId_.value_or("");
    // On a redirect, the token is taken only when the address carries access_token. Either way the
    // window closes and the load is refused.
    if (platform::NSString::containsString(address, "auth://" + redirectHost())) {
        if (platform::NSString::containsString(address, "access_token"))
            takeRedirectToken(address);
        doClose();
        return false;
    }
    if (platform::NSString::containsString(address, app + "://" + TCOSDKEndpoints::kCallbackHost + "/")) {
        handleOpenURL(address);
        return false;
    }
    // Exact match only. isUseSafari_ is cleared and isUserCancel_ is set so that
    // webViewKitDidFinishedWithError reports a failure with no error.
    if (address == app + "://cancel") {
        isUseSafari_ = false;
        isUserCancel_ = true;
        doClose();
        return false;
    }
    if (!platform::NSString::containsString(address, "auth://browser"))
        return true;

    const auto params = URLExtend::dictionaryByParseUrlFromSeparator(address, "?");
    // A redir parameter replaces the stored error page. If the address contains "redir" but has no
    // text value for it, errorUrl_ ends empty.
    if (platform::NSString::containsString(address, "redir")) {
        errorUrl_.reset();
        errorUrl_ = textOf(params, "redir");
    }
    // When openWithSafariAndExtraParams answers true, nothing more is done. Otherwise fall_to_wv=1
    // reopens the login in the web window, marked as a browser failure, and failing that the
    // stored error page is loaded.
    if (openWithSafariAndExtraParams(extraParams_))
        return false;
    if (textOf(params, "fall_to_wv") == std::optional<std::string>("1")) {
        isBrowserError_ = true;
        openWithExtraParams(extraParams_);
    } else if (errorUrl_) {
        loadReqURL(errorUrl_, std::string("错误"), std::weak_ptr<ZDWebViewKitDelegate>(keep));
    }
    return false;
}

// Settles the web login as the window finishes. A token with an expiry is a success, unless the
// login went to the browser, in which case the flag is only cleared. Without a token a failure is
// reported, again except for a browser login. The window closes in every case.
void TCLoginViewKit::webViewKitDidFinishedWithError(const std::shared_ptr<ZDWebViewKit>& /*kit*/,
    const std::optional<platform::NSError>& error)
{
    const auto keep = self();
    if (accessToken_ && !accessToken_->empty() && expirationDate_) {
        if (isUseSafari_)
            isUseSafari_ = false;
        else
            reportSuccess(serial_);
    } else if (!isUseSafari_) {
        std::optional<platform::NSError> reported = error;
        // A user cancel is reported with no error. The flag is cleared so that a later finish is
        // not taken for a cancel.
        if (isUserCancel_) {
            isUserCancel_ = false;
            reported.reset();
        }
        reportFailure(reported, serial_);
    }
    doClose();
}

// Network errors are reported at once, except while the login is in the browser.
void TCLoginViewKit::webViewKitDidLoadWithNetworkError(const std::shared_ptr<ZDWebViewKit>& /*kit*/,
    const platform::NSError& error)
{
    if (!isUseSafari_)
        reportFailure(error, serial_);
}

// Acts on a return to the app's callback address. The serial it carries must match a pending login
// in loginDict_, and that entry is removed so the same return is not acted on twice. The page's
// callback script then runs (or the window closes), and a token, a browser fallback or an error is
// reported under that serial. Answers true once a pending login has been matched.
bool TCLoginViewKit::handleOpenURL(const std::string& address)
{
    const auto keep = self();
    if (!canHandleOpenURL(address) || loginDict_.empty())
        return false;
    const auto fragment = partAfter(address, '#');
    const auto query = partAfter(address, '?');
    const auto params = parseURLParams(fragment && !fragment->empty() ? *fragment : query.value_or(""));
    if (!params || !params->is_object())
        return false;

    // The return must name a login under way, with its key, before anything in it is acted on.
    const auto serial = textOf(*params, "serial");
    const auto entry = serial ? loginDict_.find(*serial) : loginDict_.end();
    if (entry == loginDict_.end())
        return false;
    // The key is copied before the erase, because the entry is gone afterwards and the key is
    // still needed to decode the token.
    const std::string tokenKey = entry->second.tokenKey;
    loginDict_.erase(entry);

    const auto cb = textOf(*params, "cb");
    // The script runs later on the main queue, and only if the kit still exists then. It receives
    // all the return's parameters as indented JSON; for cb "done" it is done({...}).
    if (cb && isPlainCallbackName(*cb)) {
        const std::string script = *cb + "(" + params->dump(4) + ")";
        platform::DispatchQueue::mainQueue()->async(platform::bindWeak(std::weak_ptr<ZDWebViewKit>(keep),
            [script](ZDWebViewKit& kit) { static_cast<TCLoginViewKit&>(kit).doJsFun(script); }));
    } else {
        doClose();
    }

    const auto cipher = textOf(*params, "access_token");
    if (cipher) {
        // The cipher's own decoder reads any character as some digit; a token that is not
        // hexadecimal is damaged, not a token.
        const bool hex = std::all_of(cipher->begin(), cipher->end(), [](unsigned char c) { return std::isxdigit(c); });
        // An empty cipher passes the hex test, because all_of over no characters is true, and so
        // it goes to the decoder.
        accessToken_ = hex ? TcApiTool::decodeAccessToken(cipher, tokenKey) : std::nullopt;
        // openid replaces the stored value only when the return carries one.
        if (const auto openid = textOf(*params, "openid"))
            openId_ = openid;
        const long expiresIn = platform::NSString::integerValue(textOf(*params, "expires_in").value_or(""));
        // An expires_in of 0 keeps the earlier expiry, but the success test below still requires
        // it to be nonzero.
        if (expiresIn != 0)
            expirationDate_ = platform::NSDate::dateWithTimeIntervalSinceNow(static_cast<double>(expiresIn));
        if (accessToken_ && !accessToken_->empty() && expiresIn != 0 && expirationDate_)
            reportSuccess(serial);
        else
            // A token that decodes empty, or one that lasts no time, is no login: the facade
            // hears of it as a failure rather than waiting for a report that never comes.
            reportFailure(platform::NSError(std::string(), 0), serial);
        return true;
    }
    const auto error = textOf(*params, "error");
    // This error sends the login to the browser instead of reporting it; the answer is still true,
    // since the return was used.
    if (error == std::optional<std::string>("service_disabled_use_browser")) {
        openWithSafari();
        return true;
    }
    // A return with no error_code, whose error is absent or access_denied, is a decline and is
    // reported with no error. Any other return is reported as an empty error with code 0.
    const bool declined
        = !params->contains("error_code") && (!error || error == std::optional<std::string>("access_denied"));
    if (declined)
        reportFailure(std::nullopt, serial);
    else
        reportFailure(platform::NSError(std::string(), 0), serial);
    return true;
}

// This and the next two answers go to the login delegate. When it has gone they default to yes,
// and to all orientations.
bool TCLoginViewKit::webViewKitShouldAutorotateToInterfaceOrientation(const std::shared_ptr<ZDWebViewKit>& /*kit*/,
    platform::UIInterfaceOrientation orientation)
{
    const auto delegate = loginDelegate_.lock();
    return delegate ? delegate->loginViewKitShouldAutorotateToInterfaceOrientation(self(), orientation) : true;
}

platform::UIInterfaceOrientationMask TCLoginViewKit::supportedInterfaceOrientationsWithWebkit(
    const std::shared_ptr<ZDWebViewKit>& /*kit*/)
{
    const auto delegate = loginDelegate_.lock();
    return delegate ? delegate->supportedInterfaceOrientationsWithLoginWebkit(self())
                    : platform::UIInterfaceOrientationMaskAll;
}

bool TCLoginViewKit::shouldAutorotateWithWebkit(const std::shared_ptr<ZDWebViewKit>& /*kit*/)
{
    const auto delegate = loginDelegate_.lock();
    return delegate ? delegate->shouldAutorotateWithLoginWebkit(self()) : true;
}
