#include "platform/net/CurlTransfer.h"

#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NetworkHostMap.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace platform::detail {

namespace {

std::string loweredField(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
        [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

std::string_view trimmedLine(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

bool isLoopbackAddress(const sockaddr* address)
{
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr))
            return true;
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            return v6->sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

// Fields the loader sets itself: the body length is always the body's, and "Expect" is sent
// empty so that curl does not hold a body back waiting for "100 Continue", which the platform
// never asks for.
bool isManagedField(std::string_view name)
{
    const std::string field = loweredField(name);
    return field == "content-length" || field == "expect";
}

} // namespace

Result<std::shared_ptr<CurlTransfer>> CurlTransfer::create(const NSURLRequest& request, double timeoutInterval,
    std::shared_ptr<TransferObserver> observer)
{
    const auto& url = request.URL();
    if (!url)
        return makeURLError(NSURLErrorBadURL, "", "", "the request has no URL");
    const std::string& text = url->absoluteString();
    const std::string scheme = loweredField(url->scheme().value_or(""));
    if (scheme != "http" && scheme != "https")
        return makeURLError(NSURLErrorUnsupportedURL, text, "", "only http and https are loaded");
    if (!url->host() || url->host()->empty())
        return makeURLError(NSURLErrorBadURL, text, "", "the URL has no host");

    std::shared_ptr<CurlTransfer> transfer(new CurlTransfer());
    transfer->host_ = *url->host();
    const long port = url->port().value_or(scheme == "https" ? 443 : 80);
    auto& hosts = NetworkHostMap::shared();
    if (auto loopbackPort = hosts.loopbackPortForHost(transfer->host_, port)) {
        const bool literal6 = transfer->host_.find(':') != std::string::npos;
        const std::string host = literal6 ? "[" + transfer->host_ + "]" : transfer->host_;
        transfer->connectTo_ = host + ":" + std::to_string(port) + ":127.0.0.1:" + std::to_string(*loopbackPort);
    } else if (!NetworkHostMap::isLoopbackHost(transfer->host_)) {
        // No lookup is made: the simulated phone reaches nothing outside this machine.
        return makeURLError(NSURLErrorCannotFindHost, text, transfer->host_, "the host is neither mapped nor loopback");
    }

    transfer->observer_ = std::move(observer);
    transfer->url_ = url;
    transfer->urlText_ = url->absoluteStringWithoutFragment();
    transfer->method_ = request.HTTPMethod();
    transfer->body_ = request.sharedHTTPBody();
    transfer->certificateFile_ = hosts.trustedCertificateFile();
    transfer->timeoutInterval_ = timeoutInterval > 0 ? timeoutInterval : 60;
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        if (isManagedField(name) || name.empty())
            continue;
        if (loweredField(name) == "accept-encoding")
            transfer->inflatesBody_ = false;
        // "Name;" is curl's way of sending a field with an empty value.
        transfer->headerLines_.push_back(value.empty() ? name + ";" : name + ": " + value);
    }
    transfer->headerLines_.push_back("Expect:");
    return transfer;
}

CurlTransfer::~CurlTransfer()
{
    if (easy_)
        curl_easy_cleanup(easy_);
    curl_slist_free_all(headerList_);
    curl_slist_free_all(connectToList_);
}

CURL* CurlTransfer::open(CURL* easy)
{
    easy_ = easy;
    if (!easy_)
        return nullptr;
    for (const auto& line : headerLines_)
        headerList_ = curl_slist_append(headerList_, line.c_str());
    if (!connectTo_.empty())
        connectToList_ = curl_slist_append(connectToList_, connectTo_.c_str());

    const long safetySeconds = static_cast<long>(timeoutInterval_ + kSafetyMarginSeconds);
    curl_easy_setopt(easy_, CURLOPT_URL, urlText_.c_str());
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Proxy settings of the environment would send loopback traffic elsewhere.
    curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    curl_easy_setopt(easy_, CURLOPT_NOPROXY, "*");
    // Redirects are handed to the caller as they are: a followed redirect could name a host the
    // map does not know, and no service of the simulated network redirects.
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    // A request that names the encodings it accepts takes the body as it came: its own encoding
    // may be one the loader cannot undo.
    if (inflatesBody_)
        curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, safetySeconds);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, safetySeconds);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (certificateFile_)
        curl_easy_setopt(easy_, CURLOPT_CAINFO, certificateFile_->c_str());
    if (connectToList_)
        curl_easy_setopt(easy_, CURLOPT_CONNECT_TO, connectToList_);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
    curl_easy_setopt(easy_, CURLOPT_OPENSOCKETFUNCTION, &CurlTransfer::onOpenSocket);
    curl_easy_setopt(easy_, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);

    if (method_ == "GET") {
        // The platform sends no body with a GET.
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    } else if (method_ == "HEAD") {
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    } else {
        if (method_ != "POST")
            curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method_.c_str());
        const std::string* whole = body_ ? body_->contiguous() : nullptr;
        if (body_ && !whole) {
            // Pieces go out as curl reads them: no joined copy of the body is made.
            bodyOffset_ = 0;
            curl_easy_setopt(easy_, CURLOPT_POST, 1L);
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_->size()));
            curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &CurlTransfer::onReadBody);
            curl_easy_setopt(easy_, CURLOPT_READDATA, this);
            curl_easy_setopt(easy_, CURLOPT_SEEKFUNCTION, &CurlTransfer::onSeekBody);
            curl_easy_setopt(easy_, CURLOPT_SEEKDATA, this);
        } else if (whole || method_ == "POST") {
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(whole ? whole->size() : 0));
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, whole ? whole->data() : "");
        }
    }
    return easy_;
}

CURL* CurlTransfer::release()
{
    CURL* easy = easy_;
    easy_ = nullptr;
    return easy;
}

size_t CurlTransfer::onHeader(char* buffer, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    const size_t length = size * count;
    if (transfer->abortRequested_)
        return 0;
    if (transfer->activity_++ == 0)
        transfer->observer_->trace().mark(LoadTrace::Mark::FirstByte);
    // No exception may unwind through libcurl; one here fails the transfer instead.
    try {
        transfer->headerLine(std::string_view(buffer, length));
    } catch (...) {
        transfer->callbackFailed_ = true;
        return 0;
    }
    return length;
}

void CurlTransfer::headerLine(std::string_view line)
{
    if (responseDelivered_)
        return; // trailers of a chunked body
    if (line.starts_with("HTTP/")) {
        // A status line starts a reply; an interim "1xx" reply is followed by the real one.
        inHeaders_ = true;
        responseHeaders_.clear();
        statusCode_ = 0;
        const auto space = line.find(' ');
        httpVersion_ = std::string(line.substr(0, space));
        if (space != std::string_view::npos) {
            const std::string_view code = trimmedLine(line.substr(space + 1)).substr(0, 3);
            std::from_chars(code.data(), code.data() + code.size(), statusCode_);
        }
        return;
    }
    if (!inHeaders_)
        return;
    if (trimmedLine(line).empty()) {
        inHeaders_ = false;
        if (statusCode_ >= 200 || statusCode_ < 100)
            deliverResponseIfPending();
        return;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    const std::string name(trimmedLine(line.substr(0, colon)));
    const std::string value(trimmedLine(line.substr(colon + 1)));
    if (name.empty())
        return;
    auto found = responseHeaders_.find(name);
    if (found == responseHeaders_.end())
        responseHeaders_.emplace(name, value);
    else
        found->second += ", " + value;
}

void CurlTransfer::deliverResponseIfPending()
{
    if (responseDelivered_)
        return;
    responseDelivered_ = true;
    observer_->transferDidReceiveResponse(
        NSHTTPURLResponse::initWithURL(url_, statusCode_, httpVersion_, responseHeaders_));
}

size_t CurlTransfer::onReadBody(char* buffer, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    if (transfer->abortRequested_)
        return CURL_READFUNC_ABORT;
    const size_t copied = transfer->body_->read(transfer->bodyOffset_, buffer, size * count);
    transfer->bodyOffset_ += copied;
    return copied;
}

// Curl rewinds the body when it sends the request again on a fresh connection.
int CurlTransfer::onSeekBody(void* self, curl_off_t offset, int origin)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    if (origin != SEEK_SET || offset < 0 || static_cast<std::size_t>(offset) > transfer->body_->size())
        return CURL_SEEKFUNC_CANTSEEK;
    transfer->bodyOffset_ = static_cast<std::size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

size_t CurlTransfer::onBody(char* buffer, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    const size_t length = size * count;
    if (transfer->abortRequested_)
        return 0;
    ++transfer->activity_;
    try {
        transfer->deliverResponseIfPending();
        if (length > 0)
            transfer->observer_->transferDidReceiveData(std::string_view(buffer, length));
    } catch (...) {
        transfer->callbackFailed_ = true;
        return 0;
    }
    return length;
}

int CurlTransfer::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<CurlTransfer*>(self)->abortRequested_ ? 1 : 0;
}

curl_socket_t CurlTransfer::onOpenSocket(void*, curlsocktype, curl_sockaddr* address)
{
    // The last guard of the loopback-only rule: whatever the route, no socket leaves the machine.
    if (!isLoopbackAddress(&address->addr))
        return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype, address->protocol);
}

void CurlTransfer::finish(CURLcode result)
{
    observer_->trace().mark(LoadTrace::Mark::Finished);
    if (result == CURLE_OK) {
        if (!responseDelivered_) {
            observer_->transferDidFinish(
                makeURLError(NSURLErrorBadServerResponse, urlText_, host_, "no reply was read"));
            return;
        }
        observer_->transferDidFinish(std::nullopt);
        return;
    }
    observer_->transferDidFinish(errorFor(result));
}

NSError CurlTransfer::errorFor(CURLcode result) const
{
    const std::string detail = errorBuffer_[0] ? std::string(errorBuffer_) : std::string(curl_easy_strerror(result));
    long code = NSURLErrorUnknown;
    switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        code = NSURLErrorUnsupportedURL;
        break;
    case CURLE_URL_MALFORMAT:
        code = NSURLErrorBadURL;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        code = NSURLErrorCannotFindHost;
        break;
    case CURLE_COULDNT_CONNECT:
        code = NSURLErrorCannotConnectToHost;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        code = NSURLErrorTimedOut;
        break;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        code = NSURLErrorNetworkConnectionLost;
        break;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        code = NSURLErrorBadServerResponse;
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
        code = NSURLErrorSecureConnectionFailed;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        code = NSURLErrorServerCertificateUntrusted;
        break;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
        // Apart from a failed callback, only an abort stops a transfer this way, and whoever
        // aborted it has decided its outcome already.
        code = callbackFailed_ ? NSURLErrorUnknown : NSURLErrorCancelled;
        break;
    default:
        break;
    }
    return makeURLError(code, urlText_, host_, detail);
}

} // namespace platform::detail
