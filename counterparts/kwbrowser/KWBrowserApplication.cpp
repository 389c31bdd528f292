/*
 * Runs the simulated KW browser: a delegate builds one window around a view controller, which
 * shows pages in a web view under an address field and hands any address of another scheme to the
 * phone's open-URL. Pages arrive in two ways: from the address the browser was opened with,
 * filtered by kwBrowserPageAddress down to http or https, or from what the person types. The
 * shared KWBrowserLog is written by both the delegate and the controller and outlives them. Its
 * profile picks the registered schemes each time kwBrowserApplication builds the installation,
 * which is why the install record installs again when configure changes the profile.
 */
#include "counterparts/kwbrowser/KWBrowserApplication.h"

#include <algorithm>
#include <cctype>

#include "base/Artwork.h"
#include "platform/foundation/NSDate.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLRequest.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplication.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "platform/phone/UIWebView.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace counterparts {

using namespace platform;

namespace {

constexpr double statusBarHeight = 20;
constexpr double addressBarHeight = 44;

// Milliseconds since 1970, truncated, for the log's "atMs" stamps.
int64_t nowMs() { return static_cast<int64_t>(NSDate::date().timeIntervalSince1970() * 1000); }

std::string lowerCase(std::string text)
{
    // Passes each byte through unsigned char so bytes above 127 never reach tolower as negative
    // values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The schemes a page is shown for; any other is another application's business.
bool isPageScheme(const std::string& scheme)
{
    const auto lower = lowerCase(scheme);
    // The scheme is compared lower-cased, so "HTTPS" also counts as a page scheme.
    return lower == "http" || lower == "https" || lower == "about" || lower == "file";
}

// The browser's one screen: the address bar over the web view. The delegate roles are the
// controller's own: the web view and the field hold it weakly, and it owns both.
class KWBrowserViewController : public UIViewController, public UIWebViewDelegate, public UITextFieldDelegate {
public:
    static std::shared_ptr<KWBrowserViewController> create(std::shared_ptr<KWBrowserLog> log)
    {
        // The constructor is private, so the shared pointer is built with new here;
        // shared_from_this in viewDidLoad needs the controller to be owned by a shared pointer.
        std::shared_ptr<KWBrowserViewController> controller(new KWBrowserViewController());
        controller->initWithNibName({}, nullptr);
        controller->log_ = std::move(log);
        return controller;
    }

    void show(const std::string& address)
    {
        // Touching view() loads it first, so the field and web view made in viewDidLoad exist
        // before they are used. An address the URL parser rejects leaves both the field and the
        // page as they were.
        view();
        const auto url = NSURL::URLWithString(address);
        if (!url)
            return;
        addressField_->setText(address);
        webView_->loadRequest(NSURLRequest::requestWithURL(url));
    }

    void viewDidLoad() override
    {
        const auto self = std::static_pointer_cast<KWBrowserViewController>(shared_from_this());
        const CGRect bounds = view()->bounds();
        view()->setBackgroundColor(UIColor::whiteColor());
        // The bar covers the status bar and the address bar, 64 points in all. On a 320 by 480
        // screen the field sits at y 27 and is 304 wide, and the web view fills y 64 to 480, so it
        // is 416 tall.
        auto bar = UIView::create({ { 0, 0 }, { bounds.size.width, statusBarHeight + addressBarHeight } });
        bar->setBackgroundColor(UIColor::rgb255(238, 240, 244));
        bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        view()->addSubview(bar);
        addressField_ = UITextField::create({ { 8, statusBarHeight + 7 }, { bounds.size.width - 16, 30 } });
        addressField_->setBorderStyle(UITextBorderStyleRoundedRect);
        addressField_->setFont(UIFont::systemFontOfSize(13));
        addressField_->setPlaceholder(std::string("输入网址"));
        addressField_->setKeyboardType(UIKeyboardTypeURL);
        addressField_->setReturnKeyType(UIReturnKeyGo);
        addressField_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        addressField_->setDelegate(self);
        bar->addSubview(addressField_);
        const double top = statusBarHeight + addressBarHeight;
        webView_ = UIWebView::create({ { 0, top }, { bounds.size.width, bounds.size.height - top } });
        webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        webView_->setDelegate(self);
        view()->addSubview(webView_);
    }

    bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>&,
        const std::shared_ptr<NSURLRequest>& request, UIWebViewNavigationType) override
    {
        const auto url = request ? request->URL() : nullptr;
        // A request with no URL is let through, and pages of the page schemes load normally.
        if (!url || isPageScheme(url->scheme().value_or("")))
            return true;
        // Another application's address, from a link or a redirect: the phone opens it and the
        // page stays as it is.
        const bool opened = UIApplication::sharedApplication()->openURL(url);
        log_->handed.push_back({ { "url", url->absoluteString() }, { "atMs", nowMs() }, { "opened", opened } });
        // Returning false keeps the web view from loading the address, so the current page stays.
        return false;
    }

    void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) override
    {
        const auto request = webView->request();
        if (!request || !request->URL())
            return;
        const auto address = request->URL()->absoluteString();
        log_->shown = address;
        // The field is not overwritten while the person is typing in it.
        if (!addressField_->isEditing())
            addressField_->setText(address);
    }

    bool textFieldShouldReturn(const std::shared_ptr<UITextField>& field) override
    {
        field->resignFirstResponder();
        std::string address = field->text();
        if (address.find("://") == std::string::npos)
            address = "http://" + address;
        show(address);
        return true;
    }

private:
    KWBrowserViewController() = default;

    std::shared_ptr<KWBrowserLog> log_;
    std::shared_ptr<UITextField> addressField_;
    std::shared_ptr<UIWebView> webView_;
};

class KWBrowserDelegate : public UIApplicationDelegate {
public:
    explicit KWBrowserDelegate(std::shared_ptr<KWBrowserLog> log)
        : log_(std::move(log))
    {
    }

    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<UIApplication>&, const nlohmann::json&) override
    {
        // The controller is built only here, so applicationOpenURL relies on launching having run
        // first.
        window_ = UIWindow::create(UIScreen::mainScreen().bounds());
        browser_ = KWBrowserViewController::create(log_);
        window_->setRootViewController(browser_);
        window_->makeKeyAndVisible();
        return true;
    }

    bool applicationOpenURL(const std::shared_ptr<UIApplication>&, const std::shared_ptr<NSURL>& url,
        const std::optional<std::string>& sourceApplication, const nlohmann::json&) override
    {
        if (!url)
            return false;
        const auto address = kwBrowserPageAddress(url->absoluteString());
        // Every opening is logged, even a refused one, which then has a null address.
        log_->opened.push_back({ { "url", url->absoluteString() },
            { "source", sourceApplication ? nlohmann::json(*sourceApplication) : nlohmann::json() },
            { "atMs", nowMs() }, { "address", address ? nlohmann::json(*address) : nlohmann::json() } });
        // A refused address leaves the shown page as it is.
        if (!address)
            return false;
        browser_->show(*address);
        return true;
    }
    bool respondsToApplicationOpenURL() const override { return true; }
    std::shared_ptr<UIWindow> window() const override { return window_; }

private:
    std::shared_ptr<KWBrowserLog> log_;
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<KWBrowserViewController> browser_;
};

} // namespace

std::vector<std::string> kwBrowserSchemes(const std::string& profile)
{
    // Any other profile gives no schemes, and configure uses that to reject it.
    if (profile == "new")
        return { "mkwbrowser" };
    if (profile == "old")
        return { "mtbbrowser" };
    if (profile == "both")
        return { "mkwbrowser", "mtbbrowser" };
    return {};
}

nlohmann::json KWBrowserLog::describe(bool installed) const
{
    return { { "installed", installed }, { "profile", profile }, { "opened", opened }, { "handed", handed },
        { "shown", shown } };
}

std::optional<std::string> kwBrowserPageAddress(const std::string& openedWith)
{
    // "<scheme>://url=<address>": the address follows as it stands, its own "://" and query included.
    const auto separator = openedWith.find("://");
    if (separator == std::string::npos)
        return std::nullopt;
    const std::string rest = openedWith.substr(separator + 3);
    // rfind at position 0 only tests whether "url=" is a prefix.
    if (rest.rfind("url=", 0) != 0)
        return std::nullopt;
    std::string address = rest.substr(4);
    const auto url = NSURL::URLWithString(address);
    const auto scheme = url ? lowerCase(url->scheme().value_or("")) : std::string();
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    return address;
}

PhoneApplication kwBrowserApplication(std::shared_ptr<KWBrowserLog> log)
{
    PhoneApplication browser;
    browser.bundleIdentifier = KWBrowserBundleIdentifier;
    browser.displayName = KWBrowserDisplayName;
    browser.shortVersion = "6.2.0";
    // The schemes are read from the log at each call, so an installation made after a profile
    // change registers the new schemes.
    browser.urlSchemes = kwBrowserSchemes(log->profile);
    browser.bundlePath = base::artworkDirectory().string();
    // Each launch makes a fresh delegate, but all of them share the captured log.
    browser.makeDelegate = [log] { return std::make_shared<KWBrowserDelegate>(log); };
    return browser;
}

Counterpart kwBrowserCounterpart(std::string profile, std::shared_ptr<KWBrowserLog> log)
{
    // Without a log a fresh one is made. The profile given here is stored unchecked, and an
    // unknown one registers no schemes.
    if (!log)
        log = std::make_shared<KWBrowserLog>();
    log->profile = std::move(profile);
    // The phone it was last installed on, held weakly: the record must not keep a phone alive.
    auto phone = std::make_shared<std::weak_ptr<SimulatedPhone>>();
    Counterpart record;
    record.name = "kwbrowser";
    record.bundleIdentifier = KWBrowserBundleIdentifier;
    record.install = [log, phone](SimulatedPhone& target) -> Result<void> {
        *phone = target.weak_from_this();
        return target.installApplication(kwBrowserApplication(log));
    };
    record.describe = [log](bool installed) { return log->describe(installed); };
    record.configure = [log, phone](const nlohmann::json& request) -> std::optional<std::string> {
        // All keys are checked before anything changes, so a request with one bad key leaves the
        // profile as it was.
        for (const auto& [key, value] : request.items()) {
            if (key != "profile")
                return "unknown key \"" + key + "\"";
            if (!value.is_string() || kwBrowserSchemes(value.get<std::string>()).empty())
                return "profile must be one of \"new\", \"old\", \"both\"";
        }
        // An empty request, or one naming the current profile, changes nothing and does not
        // reinstall.
        if (!request.contains("profile") || request["profile"] == log->profile)
            return std::nullopt;
        // The profile is stored even when the phone is gone or the browser is not installed, so
        // the next install uses it.
        log->profile = request["profile"].get<std::string>();
        const auto target = phone->lock();
        if (!target || !target->isApplicationInstalled(KWBrowserBundleIdentifier))
            return std::nullopt;
        // The schemes are the installation's: installing again replaces them, the sandbox stays.
        if (auto installed = target->installApplication(kwBrowserApplication(log)); !installed.hasValue())
            return "could not install again: " + installed.error().localizedDescription();
        return std::nullopt;
    };
    return record;
}

} // namespace counterparts
