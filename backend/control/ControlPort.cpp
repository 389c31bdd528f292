/*
 * Holds the control port's shared JSON helpers and installs its routes: health and reset, the
 * request log, the fault table, the server clock and the update settings, followed by the data
 * routes of ControlDataRoutes. controlBody parses request bodies, controlOk and controlError build
 * every reply's envelope around an "ok" flag, and controlRefuseFlag reads the refuse switch that
 * some routes share. install first sets a request filter, so each request to the control host must
 * pass refusalOfControlRequest before its handler runs.
 */
#include "backend/control/ControlPort.h"

#include "backend/control/ControlDataRoutes.h"
#include "backend/control/ControlRequestGuard.h"
#include "backend/control/FaultTable.h"
#include "backend/core/FormDecoding.h"
#include "backend/core/ListingPage.h"
#include "backend/core/RequestLog.h"
#include "backend/core/ServiceHost.h"
#include "backend/fieldtools/UpdateHost.h"

#include <httplib.h>

namespace backend {

std::optional<nlohmann::json> controlBody(const std::string& body)
{
    // An empty body parses as "{}", so routes that need no fields accept a bare POST. Parsing runs
    // with exceptions off, so bad JSON comes back discarded instead of throwing.
    auto value = nlohmann::json::parse(body.empty() ? std::string("{}") : body, nullptr, false);
    // Valid JSON that is not an object, such as [1] or 3, is refused the same way as broken JSON.
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

// Returns either the flag or a ready 400 reply to send, and callers test for HttpReply first.
std::variant<bool, HttpReply> controlRefuseFlag(const std::string& body)
{
    const auto value = controlBody(body);
    if (!value)
        return controlError(400, "body must be a JSON object");
    const auto refuse = value->find("refuse");
    if (refuse == value->end() || !refuse->is_boolean())
        return controlError(400, "refuse (true or false) is required");
    return refuse->get<bool>();
}

HttpReply controlOk(nlohmann::json value)
{
    // Non-object values are wrapped, e.g. controlOk(5) gives {"value": 5, "ok": true}. An object
    // gains "ok": true, replacing any "ok" it already held.
    if (!value.is_object())
        value = { { "value", std::move(value) } };
    value["ok"] = true;
    return Envelope::fromJson(value);
}

HttpReply controlError(int status, const std::string& why)
{
    // Errors share one shape, {"ok": false, "error": why}, sent with the given status.
    return Envelope::fromJson({ { "ok", false }, { "error", why } }, status);
}

void ControlPort::install(ServiceHost& host)
{
    // Every route of the control host, the ones other services add to it included, stands behind
    // the guard: the port mints tickets and reads the request log.
    host.setRequestFilter([](const ServiceCall& call) -> std::optional<HttpReply> {
        const httplib::Request& request = call.request;
        // Origin is nullopt only when the header is absent, so an empty Origin header is treated
        // differently from none. The body counts only as present or absent, and the local port
        // tells which port the request arrived on.
        ControlRequest asked { request.method, call.header("Host"),
            call.hasHeader("Origin") ? std::optional(call.header("Origin")) : std::nullopt, call.header("Content-Type"),
            !request.body.empty(), static_cast<std::uint16_t>(request.local_port) };
        // A refusal answers with its own status and text before any handler runs, while nullopt
        // lets the request through.
        if (const std::optional<ControlRefusal> refusal = refusalOfControlRequest(asked))
            return controlError(refusal->status, refusal->error);
        return std::nullopt;
    });
    // The server stops the control host before it destroys this port, so `this` outlives it.
    host.get("/control/health", [this](ServiceCall&) { return controlOk(targets_.describe()); });
    host.post("/control/reset", [this](ServiceCall&) {
        // reset returns an error only on failure, which answers 500.
        if (auto error = targets_.reset())
            return controlError(500, error->message);
        return controlOk();
    });
    installLogAndFaults(host);
    installClockAndUpdate(host);
    ControlDataRoutes(targets_).install(host);
}

void ControlPort::installLogAndFaults(ServiceHost& host)
{
    // One page, oldest first: "more" says that entries past the page's last `seq` are left.
    host.get("/control/requests", [this](ServiceCall& call) {
        std::string why;
        const auto page = ListingPage::fromCall(call, why);
        if (!page)
            return controlError(400, why);
        const std::string path = call.request.get_param_value("path");
        // One entry past the limit is fetched to learn whether more remain. For example, with
        // limit 50, finding 51 entries sets `more` and drops the 51st. An absent path parameter
        // reads as empty text, as httplib returns for a missing parameter.
        auto found
            = targets_.log->since(static_cast<uint64_t>(page->since), path, static_cast<size_t>(page->limit) + 1);
        const bool more = found.size() > static_cast<size_t>(page->limit);
        if (more)
            found.pop_back();
        nlohmann::json entries = nlohmann::json::array();
        for (const auto& e : found)
            entries.push_back(e.toJson());
        return controlOk({ { "entries", entries }, { "more", more }, { "lastSeq", targets_.log->lastSeq() } });
    });
    host.del("/control/requests", [this](ServiceCall&) {
        targets_.log->clear();
        return controlOk();
    });
    host.get("/control/faults", [this](ServiceCall&) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& f : targets_.faults->list())
            list.push_back(f.toJson());
        return controlOk({ { "faults", list } });
    });
    host.post("/control/faults", [this](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body)
            return controlError(400, "body must be a JSON object");
        std::string why;
        auto fault = Fault::fromJson(*body, why);
        if (!fault)
            return controlError(400, why);
        return controlOk({ { "id", targets_.faults->add(std::move(*fault)) } });
    });
    host.del("/control/faults", [this](ServiceCall&) {
        targets_.faults->clear();
        return controlOk();
    });
    host.del(R"(/control/faults/(\d+))", [this](ServiceCall& call) {
        // The pattern allows only digits, but a number that parseInteger cannot parse gives no id
        // and answers 404, the same as an unknown fault.
        const auto id = FormDecoding::parseInteger(call.request.matches[1].str());
        if (!id || !targets_.faults->remove(*id))
            return controlError(404, "no such fault");
        return controlOk();
    });
    host.get(R"(/control/faults/(\d+)/hold)", [this](ServiceCall& call) {
        const auto id = FormDecoding::parseInteger(call.request.matches[1].str());
        // An unparsable id reports 0 as the waiting count rather than an error.
        return controlOk({ { "waiting", id ? targets_.faults->waiting(*id) : 0 } });
    });
    host.post(R"(/control/faults/(\d+)/release)", [this](ServiceCall& call) {
        const auto id = FormDecoding::parseInteger(call.request.matches[1].str());
        // A missing id, or nullopt from release, answers 404; otherwise the count released is
        // returned.
        const std::optional<int64_t> released = id ? targets_.faults->release(*id) : std::nullopt;
        if (!released)
            return controlError(404, "no such held fault");
        return controlOk({ { "released", *released } });
    });
}

void ControlPort::installClockAndUpdate(ServiceHost& host)
{
    // Builds the clock state that all three clock routes send as their reply.
    const auto clockJson = [this] {
        return nlohmann::json { { "nowMs", targets_.context->clock->nowMs() },
            { "offsetMs", targets_.context->clock->offsetMs() }, { "frozen", targets_.context->clock->isFrozen() } };
    };
    host.get("/control/clock", [clockJson](ServiceCall&) { return controlOk(clockJson()); });
    host.post("/control/clock", [this, clockJson](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body)
            return controlError(400, "body must be a JSON object");
        // frozen matters only together with nowMs and defaults to false, so setting a time without
        // it leaves the clock running. If both nowMs and advanceMs are given, nowMs wins and
        // advanceMs is ignored.
        const bool frozen = body->value("frozen", false);
        if (body->contains("nowMs")) {
            if (!(*body)["nowMs"].is_number_integer())
                return controlError(400, "nowMs must be an integer");
            targets_.context->clock->set((*body)["nowMs"].get<int64_t>(),
                frozen ? ServerClock::Frozen::Yes : ServerClock::Frozen::No);
        } else if (body->contains("advanceMs")) {
            if (!(*body)["advanceMs"].is_number_integer())
                return controlError(400, "advanceMs must be an integer");
            targets_.context->clock->advance((*body)["advanceMs"].get<int64_t>());
        } else {
            return controlError(400, "give nowMs or advanceMs");
        }
        return controlOk(clockJson());
    });
    host.del("/control/clock", [this, clockJson](ServiceCall&) {
        targets_.context->clock->reset();
        return controlOk(clockJson());
    });
    host.get("/control/update", [this](ServiceCall&) { return controlOk(targets_.update->settings().toJson()); });
    host.post("/control/update", [this](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body)
            return controlError(400, "body must be a JSON object");
        std::string why;
        // updateSettings reports a refusal through `why`, which answers 400. On success the reply
        // is the settings as they are now stored.
        if (!targets_.update->updateSettings(*body, why))
            return controlError(400, why);
        return controlOk(targets_.update->settings().toJson());
    });
}

} // namespace backend
