/*
 * Turns events and stored texts into report uploads for the statistics module. sendEvent writes
 * one event with toJsonString and filters it by size. send takes a batch, keeps the dispatcher
 * alive through shared_from_this and moves the work onto queue_. upload joins the texts into a
 * JSON array and calls nsRequest on that queue. nsRequest frames, compresses and enciphers the
 * body, waits for the reply and returns its deciphered bytes; upload tells the caller the outcome
 * before it decodes that reply and hands an object reply to STANTODataConfigHolder.
 */
#include "natter/stat/STANTODispatcher.h"

#include <cctype>

#include "natter/NTEndpoints.h"
#include "natter/stat/STANTOConfig.h"
#include "natter/stat/STANTODataConfigHolder.h"
#include "natter/stat/STANTOEvent.h"
#include "natter/stat/STANTOHelper.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/Process.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLConnection.h"

namespace {

// Bodies shorter than this go out uncompressed and are gzipped from 256 bytes on, so a 255-byte
// body is sent plain and a 256-byte one is zipped.
constexpr size_t kGzipThreshold = 256;

// Matches "rc4" anywhere in the header, ignoring case: "RC4,gzip" and "rc4" match, while "gzip" or
// a missing header do not.
bool stantoNamesRC4(const std::optional<std::string>& header)
{
    if (!header)
        return false;
    std::string lower = *header;
    for (auto& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("rc4") != std::string::npos;
}

} // namespace

STANTODispatcher::STANTODispatcher()
    : queue_(platform::DispatchQueue::create("HttpDispatcher"))
{
}

std::shared_ptr<STANTODispatcher> STANTODispatcher::getInstance()
{
    // The instance is shared per process through Process::shared; the factory lambda can reach the
    // private constructor because it is written inside a member.
    return platform::Process::current()->shared<STANTODispatcher>(
        [] { return std::shared_ptr<STANTODispatcher>(new STANTODispatcher()); });
}

std::string STANTODispatcher::reportAddress()
{
    return STANTOConfig::getInstance()->statReportURL().value_or(NTEndpoints::statReportURL);
}

void STANTODispatcher::sendEvent(const std::shared_ptr<STANTOEvent>& event, std::function<void(bool)> callback)
{
    // A null event gives empty text, which is answered YES below. toJsonString() counts, so the
    // process's event counter rises even for an event that is then dropped here.
    std::string text = event ? event->toJsonString() : std::string();
    const size_t length = platform::NSString::length(text);
    // The length is the one platform::NSString::length reports, not the byte size. Text is
    // non-empty only when event is set, so getType is reached only with an event, and type 3 skips
    // the length cap.
    if (text.empty() || (length > STANTOConfig::getInstance()->maxReportEventLength() && event->getType() != 3)) {
        if (!text.empty())
            stantoDebugLog("[ERROR]Too large event content length to report:%lu", static_cast<unsigned long>(length));
        if (callback)
            callback(true);
        return;
    }
    send({ std::move(text) }, std::move(callback));
}

void STANTODispatcher::send(std::vector<std::string> texts, std::function<void(bool)> callback)
{
    if (texts.empty())
        return;
    // The queued upload holds the dispatcher; it belongs to the process and goes with it.
    queue_->async([self = shared_from_this(), texts = std::move(texts), callback = std::move(callback)] {
        self->upload(texts, callback);
    });
}

void STANTODispatcher::upload(const std::vector<std::string>& texts, const std::function<void(bool)>& callback)
{
    // Two bytes for the brackets plus each text and one separator: for {"{a}", "{b}"} it reserves
    // 10 bytes, and the body is "[{a},{b}]", 9 bytes.
    size_t size = 2;
    for (const auto& text : texts)
        size += text.size() + 1;
    std::string body;
    body.reserve(size);
    body += '[';
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            body += ',';
        body += texts[i];
    }
    body += ']';
    std::optional<std::string> reply;
    // A failed request reports NO and leaves the reply unread.
    if (!nsRequest(body, &reply)) {
        if (callback)
            callback(false);
        return;
    }
    stantoDebugLog("Send stat request success");
    // The caller hears YES before the reply is decoded, so the online configuration can change
    // after the completion has run.
    if (callback)
        callback(true);
    // No reply, or one longer than kMaxDecodedReplyBytes, ends the upload here.
    if (!reply || reply->size() > kMaxDecodedReplyBytes)
        return;
    // The platform's reader refuses a body nested past its limit before building any of it.
    const auto parsed = platform::NSJSONSerialization::JSONObjectWithData(*reply, platform::NSJSONReadingMutableLeaves);
    if (!parsed.hasValue()) {
        stantoDebugLog("Decode JSON error :%@", parsed.error().localizedDescription());
        return;
    }
    const auto& decoded = parsed.value();
    // An array or scalar reply is ignored; only an object reaches updateOnlineConfig.
    if (!decoded.is_object())
        return;
    stantoDebugLog("online cfg is %@", decoded);
    if (const auto holder = STANTODataConfigHolder::getInstance())
        holder->updateOnlineConfig(decoded);
}

bool STANTODispatcher::nsRequest(const std::string& body, std::optional<std::string>* responseData)
{
    stantoDebugLog("Send stat events to access server.");
    // The address is read on every request, so a changed statReportURL takes effect on the next
    // upload.
    const auto url = platform::NSURL::URLWithString(reportAddress());
    auto request = platform::NSMutableURLRequest::requestWithURLCachePolicyTimeoutInterval(url,
        platform::NSURLRequestUseProtocolCachePolicy, kTimeoutSeconds);
    request->setHTTPMethod("POST");
    request->setValue(std::string("keep-alive"), "Connection");
    request->setValue(std::string("json"), "Content-Type");
    // The reply's encoding names the cipher, which the loader must leave to this module.
    request->setValue(std::string("identity"), "Accept-Encoding");
    std::string payload;
    if (body.size() < kGzipThreshold) {
        payload = body;
        request->setValue(std::string("rc4"), "Content-Encoding");
    } else {
        std::string zipped;
        // A compression failure ends the request before anything is sent.
        if (STANTOHelper::GZip(body, &zipped) != 0) {
            stantoDebugLog("Failed to gzip data.");
            return false;
        }
        // The uncompressed length goes first as four big-endian bytes: a 1000-byte body is
        // prefixed with 00 00 03 E8 before the gzip data.
        const auto length = static_cast<std::uint32_t>(body.size());
        payload.reserve(zipped.size() + 4);
        payload += static_cast<char>((length >> 24) & 0xff);
        payload += static_cast<char>((length >> 16) & 0xff);
        payload += static_cast<char>((length >> 8) & 0xff);
        payload += static_cast<char>(length & 0xff);
        payload += zipped;
        request->setValue(std::string("rc4,gzip"), "Content-Encoding");
    }
    // The whole payload, length prefix included, is enciphered in place; ChiperRC4 restarts its
    // keystream on every call, so each body is enciphered independently.
    STANTOHelper::ChiperRC4(payload);
    request->setHTTPBody(std::move(payload));

    std::shared_ptr<platform::NSHTTPURLResponse> response;
    std::optional<platform::NSError> error;
    // Blocks the dispatcher's queue until the reply arrives or kTimeoutSeconds passes, which is
    // what keeps uploads one at a time.
    auto data = platform::NSURLConnection::sendSynchronousRequest(request, &response, &error);
    if (error || !response) {
        stantoDebugLog("Failed to send request for reason:%@",
            error ? error->localizedDescription() : std::string("no response"));
        return false;
    }
    // Any status but 200, other 2xx codes included, is a failure; the body is logged with invalid
    // UTF-8 replaced.
    if (response->statusCode() != 200) {
        stantoDebugLog("Receive invalid response:%ld", response->statusCode());
        if (data)
            stantoDebugLog("[ERROR]%@", platform::NSString::stringWithUTF8BytesLossy(*data));
        return false;
    }
    // Cleared first so that an empty reply comes back as nothing rather than as a stale value.
    if (responseData)
        responseData->reset();
    if (data && !data->empty()) {
        // Deciphered only when the server's Content-Encoding names rc4; otherwise the bytes are
        // passed on as received.
        if (stantoNamesRC4(response->valueForHTTPHeaderField("Content-Encoding")))
            STANTOHelper::ChiperRC4(*data);
        stantoDebugLog("Report response content is %@ with length:%lu",
            platform::NSString::stringWithUTF8BytesLossy(*data), static_cast<unsigned long>(data->size()));
        if (responseData)
            *responseData = std::move(*data);
    }
    return true;
}

std::string STANTODispatcher::GetCurTime() const
{
    platform::NSDateFormatter formatter;
    formatter.setDateFormat("yyyy/MM/dd HH:mm:ss:SSS");
    return formatter.stringFromDate(platform::NSDate::date());
}

std::vector<std::string> STANTODispatcher::splitSpeedString(const std::string& text)
{
    std::vector<std::string> addresses;
    size_t start = 0;
    // The <= lets the piece after the last ';' be read: "h1,80;;h2,81;" gives two addresses
    // because empty pieces are skipped, and "" gives none.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (!part.empty()) {
            for (auto& c : part)
                if (c == ',')
                    c = ':';
            addresses.push_back("http://" + part);
        }
        start = end + 1;
    }
    return addresses;
}
