#pragma once

// Forward declarations of the phone layer, so headers can name its types cheaply.
namespace platform {
class NSHTTPCookie;
class NSHTTPCookieStorage;
class NSURLCache;
class SimulatedPhone;
class UIApplication;
class UIApplicationDelegate;
class UIWebView;
class UIWebViewDelegate;
struct NSCachedURLResponse;
struct PhoneApplication;
struct SystemURLRequest;
} // namespace platform
