/*
 * Serves two analytics paths, a system path and a log path, in two roles: a strategy host that
 * answers upload-interval settings and a data host that takes compressed event uploads. An upload
 * is Base64-decoded, inflated under a cap and checked as a JSON envelope. A system upload must
 * also pass a token check. store then writes one upload row and one row per event in a single
 * transaction and trims old uploads. Strategy answers can be scripted per path through the control
 * port, under a mutex that guards the shared strategy array. The control routes also page through
 * stored uploads and events and wipe everything.
 */
#include "backend/analytics/AnalyticsCollector.h"

#include "backend/control/ControlPort.h"
#include "backend/core/FormDecoding.h"
#include "backend/core/ListingPage.h"
#include "backend/core/ServiceHost.h"
#include "backend/demo/DemoSeed.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>

namespace backend {

namespace {

// Type 0 is the system path and type 1 the log path; the type is also the strategy array index and
// the stored upload type.
constexpr char kAnalyticsSystemPath[] = "/m/sys/v1";
constexpr char kAnalyticsLogPath[] = "/m/log/v1";

// The collector keeps its own tables, made when it starts; the seed and the wipe of the other
// stores do not know them.
constexpr char kAnalyticsCreateUploads[]
    = "CREATE TABLE IF NOT EXISTS analytics_uploads (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
      "type INTEGER NOT NULL, atMs INTEGER NOT NULL, count INTEGER NOT NULL, envelope TEXT NOT NULL)";
constexpr char kAnalyticsCreateEvents[]
    = "CREATE TABLE IF NOT EXISTS analytics_events (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
      "upload INTEGER NOT NULL, tbl TEXT NOT NULL, event TEXT NOT NULL, pin TEXT, pinMatches INTEGER)";

// Upload times come from the system clock in milliseconds since the epoch.
int64_t analyticsNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

HttpReply analyticsReply(int status, const nlohmann::json& body)
{
    return HttpReply { status, Envelope::dump(body), "application/json;charset=UTF-8", {} };
}

// Refusals answer HTTP 400 with c "1" and the reason in m.
HttpReply analyticsRefusal(const std::string& why) { return analyticsReply(400, { { "c", "1" }, { "m", why } }); }

// "os=i&item=HL0731_201506&v=0.0" split on "&" and "=", nothing unescaped.
nlohmann::json analyticsStrategyFields(const std::string& body)
{
    nlohmann::json fields = nlohmann::json::object();
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const size_t equals = pair.find('=');
            // A pair without '=' maps its whole text to an empty value, a repeated key keeps its
            // last value, and empty pairs from "&&" are skipped. Keys and values both pass through
            // sanitizeUtf8.
            fields[FormDecoding::sanitizeUtf8(pair.substr(0, equals))]
                = equals == std::string::npos ? std::string() : FormDecoding::sanitizeUtf8(pair.substr(equals + 1));
        }
        start = end + 1;
    }
    return fields;
}

} // namespace

AnalyticsCollector::AnalyticsCollector(std::shared_ptr<Database> database)
    : db_(std::move(database))
{
    // A failure here shows on the first upload, which then answers why.
    (void)db_->run([](SQLite::Database& db) {
        db.exec(kAnalyticsCreateUploads);
        db.exec(kAnalyticsCreateEvents);
        return Done {};
    });
}

// Every value is a text. This answer is given for a path that has neither a raw text nor a
// scripted answer.
nlohmann::json AnalyticsCollector::defaultStrategyAnswer()
{
    return { { "code", "0" }, { "ret", "1" }, { "wifiSz", "20" }, { "wifiInt", "60" }, { "g4Sz", "30" },
        { "g4Int", "120" }, { "g3Sz", "40" }, { "g3Int", "300" }, { "g2Sz", "50" }, { "g2Int", "600" },
        { "v", "1.0" } };
}

// Clears the scripted strategies first. Then, in one transaction, it makes the tables if absent
// and deletes events before uploads. A database failure is returned, but the strategies stay
// cleared.
std::optional<BackendError> AnalyticsCollector::reset()
{
    {
        std::lock_guard lock(mutex_);
        strategies_ = {};
    }
    auto wiped = db_->transaction([](SQLite::Database& db) {
        db.exec(kAnalyticsCreateUploads);
        db.exec(kAnalyticsCreateEvents);
        db.exec("DELETE FROM analytics_events");
        db.exec("DELETE FROM analytics_uploads");
        return Done {};
    });
    if (!wiped.hasValue())
        return wiped.error();
    return std::nullopt;
}

void AnalyticsCollector::installStrategy(ServiceHost& host)
{
    // The server stops its hosts before it destroys the collector, so `this` outlives the routes.
    host.post(kAnalyticsSystemPath, [this](ServiceCall& call) { return answerStrategy(0, call.body(), call.decoded); });
    host.post(kAnalyticsLogPath, [this](ServiceCall& call) { return answerStrategy(1, call.body(), call.decoded); });
}

// The data host routes the same two paths to upload handling instead of strategy answers.
void AnalyticsCollector::installData(ServiceHost& host)
{
    host.post(kAnalyticsSystemPath, [this](ServiceCall& call) { return receiveUpload(0, call.body(), call.decoded); });
    host.post(kAnalyticsLogPath, [this](ServiceCall& call) { return receiveUpload(1, call.body(), call.decoded); });
}

// Without os=i and an item field, the answer is still HTTP 200, but with code "1". The scripted
// strategy is copied under the lock so that the reply is built without holding it. A raw script is
// sent verbatim with its own status; otherwise the scripted JSON or the default is sent.
HttpReply AnalyticsCollector::answerStrategy(int type, const std::string& body, nlohmann::json& decoded) const
{
    decoded = analyticsStrategyFields(body);
    if (decoded.value("os", "") != "i" || !decoded.contains("item"))
        return analyticsReply(200, { { "code", "1" }, { "msg", "os=i and item are required" } });
    ScriptedStrategy scripted;
    {
        std::lock_guard lock(mutex_);
        scripted = strategies_[static_cast<size_t>(type)];
    }
    if (scripted.raw)
        return HttpReply { scripted.status, *scripted.raw, "application/json;charset=UTF-8", {} };
    return analyticsReply(200, scripted.answer.value_or(defaultStrategyAnswer()));
}

HttpReply AnalyticsCollector::receiveUpload(int type, const std::string& body, nlohmann::json& decoded)
{
    // The size limit is checked on the raw body before any decoding or inflating.
    if (body.size() > kMaxUploadBytes)
        return analyticsReply(413, { { "c", "1" }, { "m", "body over 16 MiB" } });
    const auto zipped = AnalyticsDecoding::decodeLibraryBase64(body);
    if (!zipped)
        return analyticsRefusal("not Base64");
    // The inflate cap grows with the compressed size: a zipped size of n allows n times
    // kMaxInflateRatio bytes, but never fewer than kMinInflateCap nor more than kMaxInflatedBytes.
    const size_t cap
        = std::clamp(zipped->size() * kMaxInflateRatio, kMinInflateCap, AnalyticsDecoding::kMaxInflatedBytes);
    const auto inflated = AnalyticsDecoding::gunzip(*zipped, cap);
    if (!inflated.bytes) {
        // OverCap and Truncated have their own reasons; NotGzip breaks out to the general "not
        // gzip" refusal.
        switch (inflated.error) {
        case AnalyticsDecoding::InflateError::OverCap:
            return analyticsRefusal("inflates past its cap");
        case AnalyticsDecoding::InflateError::Truncated:
            return analyticsRefusal("not gzip: truncated");
        case AnalyticsDecoding::InflateError::NotGzip:
            break;
        }
        return analyticsRefusal("not gzip");
    }
    // Parsing is done without exceptions, so bad JSON gives a discarded value. The envelope needs
    // a data array of at most kMaxEventsPerUpload entries, and one non-object event refuses the
    // whole upload.
    auto envelope = nlohmann::json::parse(*inflated.bytes, nullptr, false);
    if (envelope.is_discarded() || !envelope.is_object() || !envelope.contains("data") || !envelope["data"].is_array())
        return analyticsRefusal("no envelope");
    if (envelope["data"].size() > kMaxEventsPerUpload)
        return analyticsRefusal("more than " + std::to_string(kMaxEventsPerUpload) + " events");
    for (const auto& event : envelope["data"])
        if (!event.is_object())
            return analyticsRefusal("no envelope: an event is not an object");
    // decoded is replaced only once the envelope has passed its checks; a refusal before this
    // leaves it as it was.
    decoded = envelope;
    // A system upload must carry curTime and token as texts, with the token equal to
    // DemoSeed::md5Hex of curTime followed by kTokenKey. A mismatch answers 403 and nothing is
    // stored. Log uploads skip this check.
    if (type == 0) {
        const auto curTime = envelope.find("curTime");
        const auto token = envelope.find("token");
        if (curTime == envelope.end() || !curTime->is_string() || token == envelope.end() || !token->is_string()
            || *token != DemoSeed::md5Hex(curTime->get<std::string>() + kTokenKey))
            return analyticsReply(403, { { "c", "2" }, { "m", "token" } });
    }
    const auto stored = store(type, envelope);
    if (!stored.hasValue())
        return analyticsReply(500, { { "c", "3" }, { "m", stored.error().message } });
    return analyticsReply(200, { { "c", "0" }, { "n", envelope["data"].size() } });
}

BackendResult<int64_t> AnalyticsCollector::store(int type, const nlohmann::json& envelope)
{
    // Pins are deciphered before the transaction, so the database lock is held for writes only.
    struct Row {
        std::string event;
        std::optional<std::string> pin;
        std::optional<bool> matches;
    };
    std::vector<Row> rows;
    // For a log event, a text pid is deciphered into a pin. matches is true only when a pin was
    // deciphered and the event's own pin text equals it; it is false, not empty, when nothing
    // could be deciphered. System events leave both pin and matches empty, and they are stored as
    // NULL.
    for (const auto& event : envelope["data"]) {
        Row row { Envelope::dump(event), std::nullopt, std::nullopt };
        if (type == 1) {
            const auto pid = event.find("pid");
            if (pid != event.end() && pid->is_string())
                if (auto pin = pinCipher_.decipher(pid->get<std::string>(), kPinKey))
                    row.pin = FormDecoding::sanitizeUtf8(*pin);
            const auto pin = event.find("pin");
            row.matches = row.pin && pin != event.end() && pin->is_string() && *pin == *row.pin;
        }
        rows.push_back(std::move(row));
    }
    // The upload row keeps the envelope without its data array, since each event gets a row of its
    // own.
    nlohmann::json head = envelope;
    head.erase("data");
    const std::string headText = Envelope::dump(head);
    const int64_t count = static_cast<int64_t>(rows.size());
    // The upload row and every event row share one transaction, so a failure stores none of them.
    // The event statement is reset after each exec so that it can be bound again for the next row.
    return db_->transaction([&](SQLite::Database& db) {
        SQLite::Statement upload(db, "INSERT INTO analytics_uploads (type, atMs, count, envelope) VALUES (?, ?, ?, ?)");
        upload.bind(1, type);
        upload.bind(2, analyticsNowMs());
        upload.bind(3, count);
        upload.bind(4, headText);
        upload.exec();
        const int64_t uploadSeq = db.getLastInsertRowid();
        SQLite::Statement insert(db,
            "INSERT INTO analytics_events (upload, tbl, event, pin, pinMatches) VALUES (?, ?, ?, ?, ?)");
        for (const auto& row : rows) {
            insert.bind(1, uploadSeq);
            // tbl is "pv" for log uploads and "network" for system uploads; the control events
            // route filters on these two names.
            insert.bind(2, type == 1 ? "pv" : "network");
            insert.bind(3, row.event);
            if (row.pin)
                insert.bind(4, *row.pin);
            else
                insert.bind(4);
            if (row.matches)
                insert.bind(5, *row.matches ? 1 : 0);
            else
                insert.bind(5);
            insert.exec();
            insert.reset();
        }
        // keepNewestUploads runs inside the same transaction, after the new rows are inserted,
        // with kMaxStoredUploads as its bound.
        keepNewestUploads(db, "analytics_uploads", "analytics_events", kMaxStoredUploads);
        return uploadSeq;
    });
}

BackendResult<nlohmann::json> AnalyticsCollector::uploadsSince(const ListingPage& page) const
{
    return db_->run([&](SQLite::Database& db) {
        nlohmann::json uploads = nlohmann::json::array();
        SQLite::Statement query(db,
            "SELECT seq, type, atMs, count, envelope FROM analytics_uploads WHERE seq > ? ORDER BY seq LIMIT ?");
        query.bind(1, page.since);
        query.bind(2, page.limit);
        while (query.executeStep()) {
            const int type = query.getColumn(1).getInt();
            uploads.push_back({ { "seq", query.getColumn(0).getInt64() }, { "type", type },
                { "path", type == 0 ? kAnalyticsSystemPath : kAnalyticsLogPath },
                { "atMs", query.getColumn(2).getInt64() }, { "count", query.getColumn(3).getInt64() },
                { "envelope", nlohmann::json::parse(query.getColumn(4).getString(), nullptr, false) } });
        }
        return uploads;
    });
}

// Uses the same paging per table, joining each event to its upload's envelope. For pv rows,
// flagged is true when the pin check was never made or failed (NULL or 0), and false only when the
// deciphered pin matched.
BackendResult<nlohmann::json> AnalyticsCollector::listEvents(const std::string& table, const ListingPage& page) const
{
    return db_->run([&](SQLite::Database& db) {
        nlohmann::json events = nlohmann::json::array();
        SQLite::Statement query(db,
            "SELECT e.seq, e.upload, e.event, e.pin, e.pinMatches, u.envelope FROM analytics_events e "
            "JOIN analytics_uploads u ON u.seq = e.upload WHERE e.tbl = ? AND e.seq > ? ORDER BY e.seq LIMIT ?");
        query.bind(1, table);
        query.bind(2, page.since);
        query.bind(3, page.limit);
        while (query.executeStep()) {
            nlohmann::json item
                = { { "seq", query.getColumn(0).getInt64() }, { "upload", query.getColumn(1).getInt64() },
                      { "event", nlohmann::json::parse(query.getColumn(2).getString(), nullptr, false) },
                      { "envelope", nlohmann::json::parse(query.getColumn(5).getString(), nullptr, false) } };
            item["pin"]
                = query.getColumn(3).isNull() ? nlohmann::json() : nlohmann::json(query.getColumn(3).getString());
            if (table == "pv")
                item["flagged"] = query.getColumn(4).isNull() || query.getColumn(4).getInt() == 0;
            events.push_back(std::move(item));
        }
        return events;
    });
}

void AnalyticsCollector::installControl(ServiceHost& control)
{
    control.get("/control/analytics/uploads", [this](ServiceCall& call) {
        std::string why;
        const auto page = ListingPage::fromCall(call, why);
        if (!page)
            return controlError(400, why);
        auto uploads = uploadsSince(*page);
        if (!uploads.hasValue())
            return controlError(500, uploads.error().message);
        return controlOk({ { "uploads", uploads.value() } });
    });
    control.get("/control/analytics/events", [this](ServiceCall& call) {
        std::string why;
        const auto page = ListingPage::fromCall(call, why);
        if (!page)
            return controlError(400, why);
        // table defaults to pv when absent; anything but pv or network is refused before the query
        // runs.
        const std::string table = call.request.has_param("table") ? call.request.get_param_value("table") : "pv";
        if (table != "pv" && table != "network")
            return controlError(400, "table must be pv or network");
        auto events = listEvents(table, *page);
        if (!events.hasValue())
            return controlError(500, events.error().message);
        return controlOk({ { "events", events.value() } });
    });
    control.get("/control/analytics/strategy", [this](ServiceCall&) {
        nlohmann::json list = nlohmann::json::array();
        std::lock_guard lock(mutex_);
        for (size_t type = 0; type < strategies_.size(); ++type) {
            const auto& s = strategies_[type];
            nlohmann::json item = { { "type", type } };
            if (s.raw) {
                item["raw"] = FormDecoding::sanitizeUtf8(*s.raw);
                item["status"] = s.status;
            } else {
                item["answer"] = s.answer.value_or(defaultStrategyAnswer());
            }
            list.push_back(std::move(item));
        }
        return controlOk({ { "strategies", list } });
    });
    control.post("/control/analytics/strategy", [this](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body)
            return controlError(400, "body must be a JSON object");
        const auto type = body->find("type");
        // The type must be checked as 0 or 1 before it is used, because it becomes the index into
        // strategies_ below.
        if (type == body->end() || !type->is_number_integer() || (*type != 0 && *type != 1))
            return controlError(400, "type must be 0 or 1");
        ScriptedStrategy scripted;
        // When answer is present it is stored as given, whatever its JSON type, and any raw is
        // ignored. Otherwise raw must be a text, with an optional status from 100 to 599; without
        // a status, ScriptedStrategy's own default stays.
        if (body->contains("answer")) {
            scripted.answer = (*body)["answer"];
        } else if (body->contains("raw") && (*body)["raw"].is_string()) {
            scripted.raw = (*body)["raw"].get<std::string>();
            if (body->contains("status")) {
                const auto& status = (*body)["status"];
                if (!status.is_number_integer() || status.get<int>() < 100 || status.get<int>() > 599)
                    return controlError(400, "status must be an HTTP status");
                scripted.status = status.get<int>();
            }
        } else {
            return controlError(400, "answer (JSON) or raw (text) is required");
        }
        std::lock_guard lock(mutex_);
        strategies_[type->get<size_t>()] = std::move(scripted);
        return controlOk();
    });
    // Drops both scripted strategies so that each path answers the default again; stored uploads
    // and events are kept.
    control.del("/control/analytics/strategy", [this](ServiceCall&) {
        std::lock_guard lock(mutex_);
        strategies_ = {};
        return controlOk();
    });
    // Wipes everything through reset, which clears the strategies as well as the stored rows.
    control.del("/control/analytics", [this](ServiceCall&) {
        if (auto error = reset())
            return controlError(500, error->message);
        return controlOk();
    });
}

} // namespace backend
