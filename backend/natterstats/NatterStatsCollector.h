#pragma once

// The Natter statistics collector: the report host the Natter library's statistics module
// uploads to ("POST /mstat/report"). An upload is deciphered and inflated by the collector's own
// code (NatterStatsDecoding); its text must be a JSON array of objects. Uploads and their events
// go into the back-end's database; the answer is the scripted reply at the head of the queue, by
// default RC4 of {"ret":0} with "Content-Encoding: rc4". A refusal is 400 (413 past 16 MiB), a
// plain {"ret":1,"msg":why}, and nothing is stored.
//
// Handlers run on the host's worker threads; the scripted replies sit behind a lock and the
// database has its own.

#include "backend/core/BackendError.h"
#include "backend/core/Database.h"
#include "backend/core/Envelope.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace backend {

struct ListingPage;
class ServiceHost;

class NatterStatsCollector {
public:
    static constexpr char kReportPath[] = "/mstat/report";
    static constexpr size_t kMaxUploadBytes = 16 * 1024 * 1024;
    // What the host's HTTP layer reads at most, so a body just over the limit still gets the
    // collector's own answer.
    static constexpr size_t kTransportBodyLimit = 32 * 1024 * 1024;
    static constexpr int64_t kMaxStoredUploads = 5000;

    explicit NatterStatsCollector(std::shared_ptr<Database> database);
    NatterStatsCollector(const NatterStatsCollector&) = delete;
    NatterStatsCollector& operator=(const NatterStatsCollector&) = delete;

    void install(ServiceHost& host);
    void installControl(ServiceHost& control);

    // Forgets uploads and events and the scripted replies.
    std::optional<BackendError> reset();
    BackendResult<nlohmann::json> uploadsSince(const ListingPage& page) const;
    // `et` and `ky` filter when given.
    BackendResult<nlohmann::json> eventsSince(const ListingPage& page, const std::optional<int64_t>& et,
        const std::optional<std::string>& ky) const;

    HttpReply receiveUpload(const std::string& body, const std::string& contentEncoding, nlohmann::json& decoded);

private:
    struct ScriptedReply {
        int status = 200;
        std::string body; // as it goes on the wire
        std::string contentEncoding = "rc4";
        int times = 1; // -1: until removed
        nlohmann::json description;
    };

    // A reply from its control form; nothing (with `why`) when it is malformed.
    static std::optional<ScriptedReply> scriptedReply(const nlohmann::json& form, std::string& why);
    static ScriptedReply defaultReply();
    ScriptedReply nextReply();
    BackendResult<int64_t> store(const std::string& encoding, size_t bytes, const nlohmann::json& events);

    std::shared_ptr<Database> db_;
    mutable std::mutex mutex_;
    std::deque<ScriptedReply> replies_;
};

} // namespace backend
