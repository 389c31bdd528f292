#include "platform/net/NSURLError.h"

#include <string>

namespace platform::detail {

namespace {

std::string descriptionFor(long code, std::string_view host)
{
    switch (code) {
    case NSURLErrorCancelled:
        return "cancelled";
    case NSURLErrorBadURL:
        return "bad URL";
    case NSURLErrorTimedOut:
        return "The request timed out.";
    case NSURLErrorUnsupportedURL:
        return "unsupported URL";
    case NSURLErrorCannotFindHost:
        return "A server with the specified hostname could not be found.";
    case NSURLErrorCannotConnectToHost:
        return "Could not connect to the server.";
    case NSURLErrorNetworkConnectionLost:
        return "The network connection was lost.";
    case NSURLErrorNotConnectedToInternet:
        return "The Internet connection appears to be offline.";
    case NSURLErrorBadServerResponse:
        return "The server returned a bad response.";
    case NSURLErrorSecureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case NSURLErrorServerCertificateUntrusted:
        return "The certificate for this server is invalid. You might be connecting to a server that is pretending to "
               "be \u201C"
            + std::string(host) + "\u201D which could put your confidential information at risk.";
    default:
        return "unknown error";
    }
}

} // namespace

NSError makeURLError(long code, std::string_view failingURL, std::string_view host, std::string_view debugDescription)
{
    nlohmann::json userInfo = nlohmann::json::object();
    userInfo[NSLocalizedDescriptionKey] = descriptionFor(code, host);
    if (!failingURL.empty()) {
        userInfo[NSURLErrorFailingURLErrorKey] = std::string(failingURL);
        userInfo[NSURLErrorFailingURLStringErrorKey] = std::string(failingURL);
    }
    if (!debugDescription.empty())
        userInfo[NSDebugDescriptionErrorKey] = std::string(debugDescription);
    return NSError(NSURLErrorDomain, code, std::move(userInfo));
}

} // namespace platform::detail
