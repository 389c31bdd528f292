#pragma once

// The URL-loading errors: domain `NSURLErrorDomain` (declared with `NSError`), the platform's codes,
// and the user-information keys naming the failed address. Every failure of a task or a
// connection reaches its completion as one of these, with an English localized description.

#include <string_view>

#include "platform/foundation/NSError.h"

namespace platform {

enum : long {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorNetworkConnectionLost = -1005,
    NSURLErrorNotConnectedToInternet = -1009,
    NSURLErrorBadServerResponse = -1011,
    NSURLErrorSecureConnectionFailed = -1200,
    NSURLErrorServerCertificateUntrusted = -1202,
};

inline constexpr char NSURLErrorFailingURLErrorKey[] = "NSErrorFailingURLKey";
inline constexpr char NSURLErrorFailingURLStringErrorKey[] = "NSErrorFailingURLStringKey";

namespace detail {

// An error of `NSURLErrorDomain` with the platform's description for `code`, the failing address
// under both failing-URL keys, and, when given, the loader's own explanation as the debug
// description. `host` fills the certificate message.
NSError makeURLError(long code, std::string_view failingURL, std::string_view host = {},
    std::string_view debugDescription = {});

} // namespace detail

} // namespace platform
