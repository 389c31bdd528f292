#include "platform/net/NSURLRequest.h"

#include <algorithm>
#include <cstring>

#include "platform/net/NSMutableURLRequest.h"

namespace platform {

NSURLRequestBody::NSURLRequestBody(std::string bytes)
    : size_(bytes.size())
    , joined_(std::move(bytes))
{
}

NSURLRequestBody::NSURLRequestBody(std::vector<std::shared_ptr<const std::string>> pieces)
{
    for (auto& piece : pieces) {
        if (!piece)
            continue;
        size_ += piece->size();
        pieces_.push_back(std::move(piece));
    }
    if (pieces_.empty())
        joined_.emplace();
}

std::size_t NSURLRequestBody::read(std::size_t offset, char* out, std::size_t length) const
{
    if (pieces_.empty()) {
        if (offset >= joined_->size())
            return 0;
        const std::size_t count = std::min(length, joined_->size() - offset);
        std::memcpy(out, joined_->data() + offset, count);
        return count;
    }
    std::size_t copied = 0;
    std::size_t start = 0;
    for (const auto& piece : pieces_) {
        if (copied == length)
            break;
        const std::size_t end = start + piece->size();
        if (offset + copied < end) {
            const std::size_t from = offset + copied - start;
            const std::size_t count = std::min(length - copied, piece->size() - from);
            std::memcpy(out + copied, piece->data() + from, count);
            copied += count;
        }
        start = end;
    }
    return copied;
}

const std::optional<std::string>& NSURLRequestBody::joined() const
{
    if (!pieces_.empty()) {
        std::call_once(joinOnce_, [this] {
            std::string bytes;
            bytes.reserve(size_);
            for (const auto& piece : pieces_)
                bytes += *piece;
            joined_ = std::move(bytes);
        });
    }
    return joined_;
}

std::shared_ptr<NSURLRequest> NSURLRequest::requestWithURL(std::shared_ptr<NSURL> URL)
{
    std::shared_ptr<NSURLRequest> request(new NSURLRequest());
    request->URL_ = std::move(URL);
    return request;
}

std::shared_ptr<NSURLRequest> NSURLRequest::requestWithURLCachePolicyTimeoutInterval(std::shared_ptr<NSURL> URL,
    NSURLRequestCachePolicy cachePolicy, double timeoutInterval)
{
    return NSMutableURLRequest::requestWithURLCachePolicyTimeoutInterval(std::move(URL), cachePolicy, timeoutInterval)
        ->copy();
}

std::shared_ptr<NSURLRequest> NSURLRequest::copy() const
{
    return std::shared_ptr<NSURLRequest>(new NSURLRequest(*this));
}

std::shared_ptr<NSMutableURLRequest> NSURLRequest::mutableCopy() const
{
    return std::shared_ptr<NSMutableURLRequest>(new NSMutableURLRequest(*this));
}

const std::optional<std::string>& NSURLRequest::HTTPBody() const
{
    static const std::optional<std::string> noBody;
    return HTTPBody_ ? HTTPBody_->joined() : noBody;
}

std::optional<std::string> NSURLRequest::valueForHTTPHeaderField(std::string_view field) const
{
    const auto found = headerFields_.find(field);
    if (found == headerFields_.end())
        return std::nullopt;
    return found->second;
}

} // namespace platform
