/*
 * Accepts statistics uploads, stores them in two database tables and answers each with a scripted
 * or default reply. receiveUpload caps the body size, decodes the body by its Content-Encoding and
 * requires a JSON array of objects. store then writes one upload row and one event row per element
 * in a single transaction, and nextReply chooses the answer. Scripted replies wait in a deque
 * behind a mutex and are posted, listed and cleared over the control port. Uploads and events are
 * listed by seq with ListingPage paging, and reset empties both the queue and the tables.
 */
#include "backend/natterstats/NatterStatsCollector.h"

#include "backend/control/ControlPort.h"
#include "backend/core/FormDecoding.h"
#include "backend/core/ListingPage.h"
#include "backend/core/ServiceHost.h"
#include "backend/natterstats/NatterStatsDecoding.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace backend {

namespace {

// The collector keeps its own tables, made when it starts; the seed and the wipe of the other
// stores do not know them.
constexpr char kNatterStatsCreateUploads[]
    = "CREATE TABLE IF NOT EXISTS natter_stats_uploads (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
      "atMs INTEGER NOT NULL, encoding TEXT NOT NULL, bytes INTEGER NOT NULL, count INTEGER NOT NULL)";
// The event columns copy chosen fields out of the JSON for filtering, and the full event text is
// kept too. upload holds the seq of the upload row.
constexpr char kNatterStatsCreateEvents[]
    = "CREATE TABLE IF NOT EXISTS natter_stats_events (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
      "upload INTEGER NOT NULL, et INTEGER, ky TEXT, si INTEGER, idx INTEGER, ts INTEGER, event TEXT NOT NULL)";

// Wall-clock milliseconds since the epoch; upload rows use this, not the injected clock that other
// stores use.
int64_t natterStatsNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A refusal is plain JSON with ret 1 and the reason, neither enciphered nor compressed.
HttpReply natterStatsRefusal(int status, const std::string& why)
{
    return HttpReply { status, Envelope::dump({ { "ret", 1 }, { "msg", why } }), "application/json;charset=UTF-8", {} };
}

std::string natterStatsLower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One gzip member of `text`, for a reply scripted as "gzip".
std::string natterStatsGzip(const std::string& text)
{
    z_stream stream {};
    // Window bits 16 + MAX_WBITS make zlib write a gzip header and trailer instead of a zlib
    // wrapper. An init failure returns empty text.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound plus a margin sizes the buffer for one Z_FINISH call. If the output still did
    // not fit, status is not Z_STREAM_END and empty text comes back.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : std::string();
}

// Only JSON integers count. A float or numeric string gives nothing, which store binds as NULL.
std::optional<int64_t> natterStatsInteger(const nlohmann::json& event, const char* key)
{
    const auto found = event.find(key);
    if (found == event.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<int64_t>();
}

} // namespace

NatterStatsCollector::NatterStatsCollector(std::shared_ptr<Database> database)
    : db_(std::move(database))
{
    // A failure here shows on the first upload, which then answers why.
    (void)db_->run([](SQLite::Database& db) {
        // IF NOT EXISTS lets this run against a database that already holds the tables.
        db.exec(kNatterStatsCreateUploads);
        db.exec(kNatterStatsCreateEvents);
        return Done {};
    });
}

std::optional<BackendError> NatterStatsCollector::reset()
{
    {
        std::lock_guard lock(mutex_);
        // The queue is cleared before the database wipe, so it ends empty even when the wipe
        // fails.
        replies_.clear();
    }
    auto wiped = db_->transaction([](SQLite::Database& db) {
        // The tables are created first so the wipe also works when the constructor's creation
        // failed. Events are deleted before uploads within one transaction.
        db.exec(kNatterStatsCreateUploads);
        db.exec(kNatterStatsCreateEvents);
        db.exec("DELETE FROM natter_stats_events");
        db.exec("DELETE FROM natter_stats_uploads");
        return Done {};
    });
    if (!wiped.hasValue())
        return wiped.error();
    return std::nullopt;
}

void NatterStatsCollector::install(ServiceHost& host)
{
    // The server stops its hosts before it destroys the collector, so `this` outlives the route.
    host.post(kReportPath, [this](ServiceCall& call) {
        // call.decoded is filled with the parsed array before storing, so the request log shows it
        // even when the store fails.
        return receiveUpload(call.body(), call.header("Content-Encoding"), call.decoded);
    });
}

NatterStatsCollector::ScriptedReply NatterStatsCollector::defaultReply()
{
    ScriptedReply reply;
    // The default reply is {"ret":0} run through rc4, with status and encoding left at the
    // ScriptedReply defaults and marked default in its description.
    reply.body = NatterStatsDecoding::rc4(Envelope::dump({ { "ret", 0 } }));
    reply.description = { { "default", true } };
    return reply;
}

NatterStatsCollector::ScriptedReply NatterStatsCollector::nextReply()
{
    std::lock_guard lock(mutex_);
    if (replies_.empty())
        return defaultReply();
    ScriptedReply reply = replies_.front();
    // A positive times is decremented and the entry popped at zero; -1 never reaches zero, so that
    // reply repeats until cleared. Example: times 2 serves two uploads, then the next queued reply
    // takes over. The returned copy was taken before the decrement.
    if (replies_.front().times > 0 && --replies_.front().times == 0)
        replies_.pop_front();
    return reply;
}

HttpReply NatterStatsCollector::receiveUpload(const std::string& body, const std::string& contentEncoding,
    nlohmann::json& decoded)
{
    // The limit applies to the body as received, before decoding.
    if (body.size() > kMaxUploadBytes)
        return natterStatsRefusal(413, "body over 16 MiB");
    const auto text = NatterStatsDecoding::decodeBody(body, contentEncoding);
    if (!text.text)
        return natterStatsRefusal(400, text.why);
    // Parsing with exceptions off gives a discarded value instead of throwing.
    auto events = nlohmann::json::parse(*text.text, nullptr, false);
    if (events.is_discarded())
        return natterStatsRefusal(400, "not JSON");
    if (!events.is_array())
        return natterStatsRefusal(400, "not a JSON array");
    // One element that is not an object refuses the whole upload, and nothing is stored.
    for (const auto& event : events)
        if (!event.is_object())
            return natterStatsRefusal(400, "an element is not an object");
    decoded = events;
    // Storing comes before a scripted reply is taken, so a failed store answers 500 and leaves the
    // queue as it was.
    if (const auto stored = store(contentEncoding, body.size(), events); !stored.hasValue())
        return natterStatsRefusal(500, stored.error().message);
    const ScriptedReply reply = nextReply();
    HttpReply answer { reply.status, reply.body, "json", {} };
    // A Content-Encoding header is added only when the reply names one; the body goes out exactly
    // as scriptedReply prepared it.
    if (!reply.contentEncoding.empty())
        answer.headers.emplace_back("Content-Encoding", reply.contentEncoding);
    return answer;
}

BackendResult<int64_t> NatterStatsCollector::store(const std::string& encoding, size_t bytes,
    const nlohmann::json& events)
{
    // One transaction holds the upload row, its events and the pruning, so either all of them land
    // or none do.
    return db_->transaction([&](SQLite::Database& db) {
        SQLite::Statement upload(db,
            "INSERT INTO natter_stats_uploads (atMs, encoding, bytes, count) VALUES (?, ?, ?, ?)");
        upload.bind(1, natterStatsNowMs());
        upload.bind(2, encoding);
        upload.bind(3, static_cast<int64_t>(bytes));
        upload.bind(4, static_cast<int64_t>(events.size()));
        upload.exec();
        // The upload's row id links each event to its upload and is the value returned.
        const int64_t uploadSeq = db.getLastInsertRowid();
        SQLite::Statement insert(db,
            "INSERT INTO natter_stats_events (upload, et, ky, si, idx, ts, event) VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (const auto& event : events) {
            insert.bind(1, uploadSeq);
            if (const auto et = natterStatsInteger(event, "et"))
                insert.bind(2, *et);
            else
                insert.bind(2);
            const auto ky = event.find("ky");
            // A ky that is not a string binds NULL, the same as an absent one.
            if (ky != event.end() && ky->is_string())
                insert.bind(3, FormDecoding::sanitizeUtf8(ky->get<std::string>()));
            else
                insert.bind(3);
            int column = 4;
            // Columns 4 to 6 take si, idx and ts in this order, which must match the INSERT's
            // column list.
            for (const char* key : { "si", "idx", "ts" }) {
                if (const auto value = natterStatsInteger(event, key))
                    insert.bind(column, *value);
                else
                    insert.bind(column);
                ++column;
            }
            insert.bind(7, Envelope::dump(event));
            insert.exec();
            // Every column is bound again on each pass, so no value carries over from the previous
            // event when the statement is reused.
            insert.reset();
        }
        // keepNewestUploads is given both tables and kMaxStoredUploads inside the same
        // transaction.
        keepNewestUploads(db, "natter_stats_uploads", "natter_stats_events", kMaxStoredUploads);
        return uploadSeq;
    });
}

BackendResult<nlohmann::json> NatterStatsCollector::uploadsSince(const ListingPage& page) const
{
    // Returns rows after page.since, oldest first, at most page.limit. A caller passes the last
    // seq it saw to get the next page.
    return db_->run([&](SQLite::Database& db) {
        nlohmann::json uploads = nlohmann::json::array();
        SQLite::Statement query(db,
            "SELECT seq, atMs, encoding, bytes, count FROM natter_stats_uploads WHERE seq > ? ORDER BY seq LIMIT ?");
        query.bind(1, page.since);
        query.bind(2, page.limit);
        while (query.executeStep())
            uploads.push_back({ { "seq", query.getColumn(0).getInt64() }, { "atMs", query.getColumn(1).getInt64() },
                { "encoding", query.getColumn(2).getString() }, { "bytes", query.getColumn(3).getInt64() },
                { "count", query.getColumn(4).getInt64() } });
        return uploads;
    });
}

BackendResult<nlohmann::json> NatterStatsCollector::eventsSince(const ListingPage& page,
    const std::optional<int64_t>& et, const std::optional<std::string>& ky) const
{
    return db_->run([&](SQLite::Database& db) {
        nlohmann::json events = nlohmann::json::array();
        SQLite::Statement query(db,
            "SELECT seq, upload, et, ky, si, idx, ts, event FROM natter_stats_events WHERE seq > ? AND (? IS NULL OR "
            "et = ?) AND (? IS NULL OR ky = ?) ORDER BY seq LIMIT ?");
        query.bind(1, page.since);
        if (et) {
            query.bind(2, *et);
            query.bind(3, *et);
        } else {
            query.bind(2);
            query.bind(3);
        }
        if (ky) {
            query.bind(4, *ky);
            query.bind(5, *ky);
        } else {
            query.bind(4);
            query.bind(5);
        }
        query.bind(6, page.limit);
        const auto column = [&](int index) {
            // An integer column comes back as JSON null when the stored value is NULL.
            return query.getColumn(index).isNull() ? nlohmann::json()
                                                   : nlohmann::json(query.getColumn(index).getInt64());
        };
        while (query.executeStep())
            events.push_back({ { "seq", query.getColumn(0).getInt64() }, { "upload", query.getColumn(1).getInt64() },
                { "et", column(2) },
                { "ky",
                    query.getColumn(3).isNull() ? nlohmann::json() : nlohmann::json(query.getColumn(3).getString()) },
                { "si", column(4) }, { "idx", column(5) }, { "ts", column(6) },
                { "event", nlohmann::json::parse(query.getColumn(7).getString(), nullptr, false) } });
        return events;
    });
}

std::optional<NatterStatsCollector::ScriptedReply> NatterStatsCollector::scriptedReply(const nlohmann::json& form,
    std::string& why)
{
    // Checks run in order, and the first failure sets why and returns nothing. raw wins over
    // rawBase64; either is taken as it is and skips the body, cfg and mid handling.
    if (!form.is_object()) {
        why = "a reply must be a JSON object";
        return std::nullopt;
    }
    ScriptedReply reply;
    reply.description = form;
    if (const auto status = form.find("status"); status != form.end()) {
        if (!status->is_number_integer() || status->get<int>() < 100 || status->get<int>() > 599) {
            why = "status must be an HTTP status";
            return std::nullopt;
        }
        reply.status = status->get<int>();
    }
    if (const auto times = form.find("times"); times != form.end()) {
        // times must be 1 or more, or -1 for a reply that repeats; 0 is refused.
        if (!times->is_number_integer() || (times->get<int>() < 1 && times->get<int>() != -1)) {
            why = "times must be a positive count or -1";
            return std::nullopt;
        }
        reply.times = times->get<int>();
    }
    if (const auto encoding = form.find("contentEncoding"); encoding != form.end()) {
        if (!encoding->is_string()) {
            why = "contentEncoding must be a text";
            return std::nullopt;
        }
        reply.contentEncoding = encoding->get<std::string>();
    }
    if (const auto raw = form.find("raw"); raw != form.end()) {
        // The body as it goes on the wire: neither enciphered nor compressed.
        if (!raw->is_string()) {
            why = "raw must be a text";
            return std::nullopt;
        }
        reply.body = raw->get<std::string>();
        return reply;
    }
    if (const auto raw = form.find("rawBase64"); raw != form.end()) {
        // A value that is not a string fails the same way as bad Base64.
        const auto bytes = raw->is_string() ? FormDecoding::base64UrlDecode(raw->get<std::string>()) : std::nullopt;
        if (!bytes) {
            why = "rawBase64 must be Base64";
            return std::nullopt;
        }
        reply.body = *bytes;
        return reply;
    }
    // Without body the reply is {"ret":0}. cfg and mid are merged only into an object body, so
    // they are ignored when body is any other JSON.
    nlohmann::json body = { { "ret", 0 } };
    if (const auto whole = form.find("body"); whole != form.end())
        body = *whole;
    if (const auto cfg = form.find("cfg"); cfg != form.end() && body.is_object())
        body["cfg"] = *cfg;
    if (const auto mid = form.find("mid"); mid != form.end() && body.is_object())
        body["mid"] = *mid;
    std::string bytes = Envelope::dump(body);
    // The encoding is matched case-insensitively by substring. With both names, gzip runs first
    // and rc4 enciphers the compressed bytes. Example: "GZIP, RC4" gives rc4(gzip(json)), while
    // the header keeps the text as written.
    const std::string encoding = natterStatsLower(reply.contentEncoding);
    if (encoding.find("gzip") != std::string::npos)
        bytes = natterStatsGzip(bytes);
    if (encoding.find("rc4") != std::string::npos)
        bytes = NatterStatsDecoding::rc4(bytes);
    reply.body = std::move(bytes);
    return reply;
}

void NatterStatsCollector::installControl(ServiceHost& control)
{
    control.get("/control/natter/stats/uploads", [this](ServiceCall& call) {
        std::string why;
        const auto page = ListingPage::fromCall(call, why);
        if (!page)
            return controlError(400, why);
        auto uploads = uploadsSince(*page);
        if (!uploads.hasValue())
            return controlError(500, uploads.error().message);
        return controlOk({ { "uploads", uploads.value() } });
    });
    control.get("/control/natter/stats/events", [this](ServiceCall& call) {
        std::string why;
        const auto page = ListingPage::fromCall(call, why);
        if (!page)
            return controlError(400, why);
        std::optional<int64_t> et;
        // An empty et or ky means no filter; an et that is not a number is refused with 400.
        if (call.request.has_param("et") && !call.request.get_param_value("et").empty()) {
            et = FormDecoding::parseInteger(call.request.get_param_value("et"));
            if (!et)
                return controlError(400, "et must be a number");
        }
        std::optional<std::string> ky;
        if (call.request.has_param("ky") && !call.request.get_param_value("ky").empty())
            ky = call.request.get_param_value("ky");
        auto events = eventsSince(*page, et, ky);
        if (!events.hasValue())
            return controlError(500, events.error().message);
        return controlOk({ { "events", events.value() } });
    });
    control.get("/control/natter/stats/reply", [this](ServiceCall&) {
        nlohmann::json list = nlohmann::json::array();
        std::lock_guard lock(mutex_);
        for (const auto& reply : replies_) {
            nlohmann::json item = reply.description;
            // Each queued reply's description is listed with its remaining times, which nextReply
            // decrements.
            item["times"] = reply.times;
            list.push_back(std::move(item));
        }
        return controlOk({ { "replies", list } });
    });
    control.post("/control/natter/stats/reply", [this](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body)
            return controlError(400, "body must be a JSON object");
        std::string why;
        auto reply = scriptedReply(*body, why);
        if (!reply)
            return controlError(400, why);
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(*reply));
        // Answers the queue length after the push, so the first post answers 1.
        return controlOk({ { "queued", replies_.size() } });
    });
    control.del("/control/natter/stats/reply", [this](ServiceCall&) {
        std::lock_guard lock(mutex_);
        replies_.clear();
        return controlOk();
    });
    control.del("/control/natter/stats", [this](ServiceCall&) {
        // Wipes both tables and the reply queue through reset.
        if (auto error = reset())
            return controlError(500, error->message);
        return controlOk();
    });
}

} // namespace backend
