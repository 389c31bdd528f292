#pragma once

// The statistics module's uploads: one event, or a batch of stored event texts, joined into one
// JSON array, gzip-compressed from 256 bytes on behind a 4-byte big-endian length, enciphered with
// RC4 and posted synchronously on the dispatcher's serial queue "HttpDispatcher", one upload at a
// time. Only status 200 is success. A reply whose "Content-Encoding" names rc4 is deciphered (never
// inflated) and, when it decodes as a JSON object, handed to the online configuration. One
// dispatcher per application process; it keeps nothing between uploads.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class DispatchQueue;
} // namespace platform
class STANTOEvent;

class STANTODispatcher : public std::enable_shared_from_this<STANTODispatcher> {
public:
    // A reply body past this is not decoded; the upload still counts as accepted.
    static constexpr size_t kMaxDecodedReplyBytes = 1024 * 1024;
    static constexpr double kTimeoutSeconds = 10;

    static std::shared_ptr<STANTODispatcher> getInstance();

    STANTODispatcher(const STANTODispatcher&) = delete;
    STANTODispatcher& operator=(const STANTODispatcher&) = delete;

    // A text past `maxReportEventLength` (not an error event) or an empty one is not sent and
    // answers YES, so the caller drops it as sent.
    void sendEvent(const std::shared_ptr<STANTOEvent>& event, std::function<void(bool)> callback);
    // An empty batch is ignored and its completion never called. The completion runs on the
    // dispatcher's queue.
    void send(std::vector<std::string> texts, std::function<void(bool)> callback);
    // One synchronous upload of `body` (the JSON array's bytes): YES with the deciphered reply (or
    // nothing for an empty one), NO on a failure.
    bool nsRequest(const std::string& body, std::optional<std::string>* responseData);
    void close() { }
    // The local time as "yyyy/MM/dd HH:mm:ss:SSS".
    std::string GetCurTime() const;
    // "h1,80;h2,81" → {"http://h1:80", "http://h2:81"}.
    static std::vector<std::string> splitSpeedString(const std::string& text);

    const std::shared_ptr<platform::DispatchQueue>& queue() const { return queue_; }
    // The report address: `statReportURL` when set, else the module's default.
    static std::string reportAddress();

private:
    STANTODispatcher();
    void upload(const std::vector<std::string>& texts, const std::function<void(bool)>& callback);

    std::shared_ptr<platform::DispatchQueue> queue_;
};
