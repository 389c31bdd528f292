#pragma once

// The analytics collector: the two hosts the phone's analytics library talks to. The strategy
// host answers each table's upload strategy (type 0 "/m/sys/v1" for network-abnormal reports,
// type 1 "/m/log/v1" for page views and clicks); the data host takes uploads on the same two
// paths: library Base64 of a gzip stream of a JSON envelope whose `data` is a list of events.
// Uploads and their events go into the back-end's database, each page view or click beside the
// pin its `pid` deciphers to and whether that equals its `pin` (flagged, never refused).
//
// Handlers run on the hosts' worker threads; the scripted strategy answers sit behind a lock and
// the database has its own.

#include "backend/analytics/AnalyticsDecoding.h"
#include "backend/core/Database.h"
#include "backend/core/Envelope.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace backend {

struct ListingPage;
struct ServiceCall;
class ServiceHost;

class AnalyticsCollector {
public:
    // Bodies past this are refused (413) before they are decoded.
    static constexpr size_t kMaxUploadBytes = 16 * 1024 * 1024;
    // What the data host's HTTP layer reads at most, so a body just over the limit still gets
    // the collector's own answer.
    static constexpr size_t kTransportBodyLimit = 32 * 1024 * 1024;
    // An upload inflates to at most this many times its gzip bytes (real event batches compress
    // some tenfold; a run of empty events a thousandfold), and never past the decoder's own cap.
    static constexpr size_t kMaxInflateRatio = 64;
    static constexpr size_t kMinInflateCap = 1024 * 1024;
    static constexpr size_t kMaxEventsPerUpload = 5000;
    // The collector keeps the latest uploads (and their events) only.
    static constexpr int64_t kMaxStoredUploads = 5000;
    static constexpr char kTokenKey[] = "k7R#mQ24&x9Lw!Tz";
    static constexpr char kPinKey[] = "3C5E7A9B";

    explicit AnalyticsCollector(std::shared_ptr<Database> database);
    AnalyticsCollector(const AnalyticsCollector&) = delete;
    AnalyticsCollector& operator=(const AnalyticsCollector&) = delete;

    void installStrategy(ServiceHost& host);
    void installData(ServiceHost& host);
    void installControl(ServiceHost& control);

    // The default strategy answer, the same for both types.
    static nlohmann::json defaultStrategyAnswer();
    // Forgets uploads and events and restores the default strategy answers.
    std::optional<BackendError> reset();

    // Uploads stored after `since`, each with its envelope (without `data`) and event count.
    BackendResult<nlohmann::json> uploadsSince(const ListingPage& page) const;

    // The answer to one upload of `type` (0 or 1): status and the reply, storing it when valid.
    HttpReply receiveUpload(int type, const std::string& body, nlohmann::json& decoded);

private:
    struct ScriptedStrategy {
        std::optional<nlohmann::json> answer; // a JSON answer with status 200
        std::optional<std::string> raw; // or a raw body
        int status = 200;
    };

    HttpReply answerStrategy(int type, const std::string& body, nlohmann::json& decoded) const;
    BackendResult<int64_t> store(int type, const nlohmann::json& envelope);
    BackendResult<nlohmann::json> listEvents(const std::string& table, const ListingPage& page) const;

    std::shared_ptr<Database> db_;
    AnalyticsPinCipher pinCipher_;
    mutable std::mutex mutex_;
    std::array<ScriptedStrategy, 2> strategies_;
};

} // namespace backend
