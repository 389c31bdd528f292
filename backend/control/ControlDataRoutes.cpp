/*
 * Registers the control host's JSON routes for accounts and tickets, the push channel, notices,
 * delivery and pickup tasks, and the feedback and crash listings. Each handler parses its body
 * with controlBody, checks the fields it needs, calls one store or the push channel taken from the
 * ControlTargets, and answers through controlOk or controlError. Handlers capture copies of the
 * context and push pointers rather than `this`, because ControlPort builds this object as a
 * temporary that ends once install returns. Store errors become status 500, except when adding
 * tasks, where they become 409.
 */
#include "backend/control/ControlDataRoutes.h"

#include "backend/core/FormDecoding.h"
#include "backend/core/ListingPage.h"
#include "backend/core/ServiceHost.h"
#include "backend/push/PickupPushes.h"
#include "backend/push/PushChannel.h"

#include <httplib.h>

namespace backend {
namespace {

// Builds an account's control JSON. Alongside the raw pin it gives pinEscaped, which is the pin
// passed through FormDecoding::percentEncode, ready to go into form-encoded text as is.
nlohmann::json accountJson(const Account& a)
{
    return { { "id", a.id }, { "account", a.account }, { "pin", a.pin }, { "phone", a.phone }, { "roles", a.roles },
        { "displayName", a.displayName }, { "locked", a.locked },
        { "pinEscaped", FormDecoding::percentEncode(a.pin) } };
}

std::optional<TaskState> stateOf(const nlohmann::json& body)
{
    // Only an integer from 0 to 3 is taken as a TaskState. A missing key, text such as "1", or the
    // number 4 gives nullopt, which the state routes answer with 400.
    if (!body.contains("state") || !body["state"].is_number_integer())
        return std::nullopt;
    const int s = body["state"].get<int>();
    if (s < 0 || s > 3)
        return std::nullopt;
    return static_cast<TaskState>(s);
}

} // namespace

void ControlDataRoutes::install(ServiceHost& host)
{
    installAccounts(host);
    installPush(host);
    installTasks(host);
    // Listings of rows that phones add; each answers one page (see ListingPage).
    const auto listing = [&host](const char* path, const char* key, auto list) {
        host.get(path, [key, list](ServiceCall& call) {
            std::string why;
            const auto page = ListingPage::fromCall(call, why);
            if (!page)
                return controlError(400, why);
            auto rows = list(*page);
            // Rows are answered under `key`, e.g. {"feedback": [...], "ok": true}. A failed read
            // answers 500 with the store's message.
            return rows.hasValue() ? controlOk({ { key, rows.value() } }) : controlError(500, rows.error().message);
        });
    };
    listing("/control/feedback", "feedback",
        [ctx = targets_.context](const ListingPage& page) { return ctx->reports->feedback(page); });
    listing("/control/crashes", "crashes",
        [ctx = targets_.context](const ListingPage& page) { return ctx->reports->crashes(page); });
}

void ControlDataRoutes::installAccounts(ServiceHost& host)
{
    auto ctx = targets_.context;
    host.get("/control/accounts", [ctx](ServiceCall&) {
        auto list = ctx->accounts->list();
        if (!list.hasValue())
            return controlError(500, list.error().message);
        nlohmann::json accounts = nlohmann::json::array();
        for (const auto& a : list.value())
            accounts.push_back(accountJson(a));
        return controlOk({ { "accounts", accounts } });
    });
    host.post("/control/ticket", [ctx](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body || !body->contains("account") || !(*body)["account"].is_string())
            return controlError(400, "body must be {\"account\": \"...\"}");
        const std::string name = (*body)["account"].get<std::string>();
        auto account = ctx->accounts->findByAccount(name);
        // The name is tried as an account name first. Only when that finds no row and no error is
        // it tried as a pin. An error from either lookup answers 500, and no match answers 404.
        if (account.hasValue() && !account.value())
            account = ctx->accounts->findByPin(name);
        if (!account.hasValue())
            return controlError(500, account.error().message);
        if (!account.value())
            return controlError(404, "no such account");
        int64_t expired = TicketStore::kDefaultExpiredIntervalS;
        int64_t refresh = TicketStore::kDefaultRefreshIntervalS;
        // Each optional interval is written through its pointer only when it is present and a
        // positive integer. For example, {"expiredInterval": 0} or 60.5 answers 400, while leaving
        // the key out keeps TicketStore's default.
        for (auto [key, target] : { std::pair<const char*, int64_t*> { "expiredInterval", &expired },
                 std::pair<const char*, int64_t*> { "refreshInterval", &refresh } }) {
            if (!body->contains(key))
                continue;
            if (!(*body)[key].is_number_integer() || (*body)[key].get<int64_t>() <= 0)
                return controlError(400, std::string(key) + " must be a positive number of seconds");
            *target = (*body)[key].get<int64_t>();
        }
        auto ticket = ctx->tickets->issue(account.value()->id, "control", expired, refresh);
        if (!ticket.hasValue())
            return controlError(500, ticket.error().message);
        // The reply is the account's JSON with the new ticket's tgt, id, creation time and
        // intervals added, so one answer carries both the account and its ticket.
        nlohmann::json reply = accountJson(*account.value());
        reply["tgt"] = ticket.value().tgt();
        reply["ticketId"] = ticket.value().id;
        reply["createdAtMs"] = ticket.value().createdAtMs;
        reply["expiredInterval"] = ticket.value().expiredIntervalS;
        reply["refreshInterval"] = ticket.value().refreshIntervalS;
        return controlOk(reply);
    });
    host.post("/control/ticket/revoke", [ctx](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body || !body->contains("tgt") || !(*body)["tgt"].is_string())
            return controlError(400, "body must be {\"tgt\": \"...\"}");
        auto ticket = ctx->tickets->findByTgt((*body)["tgt"].get<std::string>());
        if (!ticket.hasValue())
            return controlError(500, ticket.error().message);
        if (!ticket.value())
            return controlError(404, "no such ticket");
        // The revoke call's result is not checked, so a tgt that was found always answers ok.
        ctx->tickets->revoke(ticket.value()->id);
        return controlOk();
    });
}

void ControlDataRoutes::installPush(ServiceHost& host)
{
    PushChannel* push = targets_.push;
    host.post("/control/push", [push](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body || !body->contains("registerId") || !(*body)["registerId"].is_string())
            return controlError(400, "registerId (text) is required");
        if (body->contains("socketCategory") && !(*body)["socketCategory"].is_number_integer())
            return controlError(400, "socketCategory must be an integer");
        std::optional<std::string> uuid;
        if (body->contains("uuid")) {
            if (!(*body)["uuid"].is_string())
                return controlError(400, "uuid must be text");
            uuid = (*body)["uuid"].get<std::string>();
        }
        // socketCategory defaults to 0 and jsonData to an empty object. A uuid is passed only when
        // given; otherwise nullopt goes to send. The reply carries the result's uuid, delivered
        // flag and line.
        const auto result = push->send((*body)["registerId"].get<std::string>(),
            body->value("socketCategory", int64_t { 0 }), body->value("jsonData", nlohmann::json::object()), uuid);
        return controlOk({ { "uuid", result.uuid }, { "delivered", result.delivered }, { "line", result.line } });
    });
    host.post("/control/push/disconnect", [push](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body || !body->contains("registerId") || !(*body)["registerId"].is_string())
            return controlError(400, "registerId (text) is required");
        return controlOk({ { "closed", push->disconnect((*body)["registerId"].get<std::string>()) } });
    });
    host.post("/control/push/raw", [push](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body || !body->contains("registerId") || !(*body)["registerId"].is_string())
            return controlError(400, "registerId (text) is required");
        const bool hasText = body->contains("text");
        const bool hasBase64 = body->contains("base64");
        // Equal flags cover both refused cases: neither key is present, or both are.
        if (hasText == hasBase64)
            return controlError(400, "one of text or base64 is required");
        std::string bytes;
        if (hasText) {
            if (!(*body)["text"].is_string())
                return controlError(400, "text must be text");
            bytes = (*body)["text"].get<std::string>();
        } else {
            // The base64 value is decoded by base64UrlDecode. A non-string value takes the nullopt
            // branch and gets the same 400 as text that does not decode.
            const auto decoded = (*body)["base64"].is_string()
                ? FormDecoding::base64UrlDecode((*body)["base64"].get<std::string>())
                : std::nullopt;
            if (!decoded)
                return controlError(400, "base64 must be Base64 text");
            bytes = *decoded;
        }
        // The length is read before the bytes are moved into sendRaw, after which `bytes` can no
        // longer be relied on to hold them.
        const size_t length = bytes.size();
        const bool delivered = push->sendRaw((*body)["registerId"].get<std::string>(), std::move(bytes));
        return controlOk({ { "delivered", delivered }, { "bytes", length } });
    });
    host.get("/control/push/listening", [push](ServiceCall&) {
        return controlOk({ { "listening", push->isListening() } });
    });
    host.post("/control/push/listening", [push](ServiceCall& call) {
        auto refuse = controlRefuseFlag(call.body());
        if (auto* reply = std::get_if<HttpReply>(&refuse))
            return std::move(*reply);
        // The body says whether to refuse, so refuse true turns listening off. A failed change
        // answers 500; a successful one answers with the state read back from the channel.
        if (auto error = push->setListening(!std::get<bool>(refuse)))
            return controlError(500, error->message);
        return controlOk({ { "listening", push->isListening() } });
    });
    host.get("/control/push/sessions", [push](ServiceCall&) {
        return controlOk({ { "sessions", push->sessions() } });
    });
    const std::vector<std::pair<std::string, PushRecords::Kind>> lists
        = { { "received", PushRecords::Kind::Received }, { "sent", PushRecords::Kind::Sent },
              { "acks", PushRecords::Kind::Ack }, { "events", PushRecords::Kind::Event } };
    // Each record kind gets GET /control/push/<name>, which answers its list under that same name.
    // The init-captures copy the loop's bindings, so every handler keeps its own name and kind
    // after the loop ends.
    for (const auto& [name, kind] : lists)
        host.get("/control/push/" + name, [push, name = name, kind = kind](ServiceCall&) {
            return controlOk({ { name, push->records().list(kind) } });
        });
}

void ControlDataRoutes::installTasks(ServiceHost& host)
{
    auto ctx = targets_.context;
    host.post("/control/notices", [ctx](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body)
            return controlError(400, "body must be a JSON object");
        std::string why;
        // Notice::fromJson is given the server clock's current time, so a notice is stamped by the
        // clock that the control port can set or freeze.
        auto notice = Notice::fromJson(*body, ctx->clock->nowMs(), why);
        if (!notice)
            return controlError(400, why);
        auto id = ctx->notices->add(*notice);
        return id.hasValue() ? controlOk({ { "id", id.value() } }) : controlError(500, id.error().message);
    });
    host.post("/control/deliveries", [ctx](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body)
            return controlError(400, "body must be a JSON object");
        std::string why;
        auto task = DeliveryTask::fromJson(*body, why);
        if (!task)
            return controlError(400, why);
        // assignedAtMs falls back to the server clock only when the body leaves it out. Any
        // failure to add the delivery answers 409 with the store's message.
        if (!body->contains("assignedAtMs"))
            task->assignedAtMs = ctx->clock->nowMs();
        auto done = ctx->tasks->addDelivery(*task);
        return done.hasValue() ? controlOk({ { "waybillCode", task->waybillCode } })
                               : controlError(409, done.error().message);
    });
    host.post("/control/deliveries/state", [ctx](ServiceCall& call) {
        const auto body = controlBody(call.body());
        const auto state = body ? stateOf(*body) : std::nullopt;
        if (!body || !state || !body->contains("waybillCode") || !(*body)["waybillCode"].is_string())
            return controlError(400, "body must be {\"waybillCode\": \"...\", \"state\": 0..3}");
        auto changed = ctx->tasks->setDeliveryState((*body)["waybillCode"].get<std::string>(), *state);
        if (!changed.hasValue())
            return controlError(500, changed.error().message);
        // A false result from setDeliveryState means no task has that waybill code, which answers
        // 404; a store error answers 500.
        return changed.value() ? controlOk() : controlError(404, "no such waybill");
    });
    PickupPushes* pickupPushes = targets_.pickupPushes;
    host.post("/control/pickups", [ctx, pickupPushes](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body)
            return controlError(400, "body must be a JSON object");
        std::string why;
        auto task = PickupTask::fromJson(*body, why);
        if (!task)
            return controlError(400, why);
        // createdAtMs is always set to the server clock's time, whatever the body holds.
        task->createdAtMs = ctx->clock->nowMs();
        auto done = ctx->tasks->addPickup(*task);
        if (!done.hasValue())
            return controlError(409, done.error().message);
        nlohmann::json reply = { { "waybillCode", task->waybillCode } };
        // The new task goes to the promoter's phone as a push message of category 60.
        if (body->value("push", false)) {
            auto account = ctx->accounts->findById(task->promoterId);
            if (!account.hasValue() || !account.value())
                return controlError(404, "no account for promoterId");
            const auto sent = pickupPushes->send(account.value()->pin, *task);
            reply["uuid"] = sent.uuid;
            reply["delivered"] = sent.delivered;
        }
        return controlOk(reply);
    });
    host.post("/control/pickups/state", [ctx](ServiceCall& call) {
        const auto body = controlBody(call.body());
        const auto state = body ? stateOf(*body) : std::nullopt;
        if (!body || !state || !body->contains("waybillCode") || !(*body)["waybillCode"].is_string())
            return controlError(400, "body must be {\"waybillCode\": \"...\", \"state\": 0..3}");
        // Follows the same rules as the delivery state route: an integer state from 0 to 3 and a
        // text waybillCode, with 404 when no pickup has that code.
        auto changed = ctx->tasks->setPickupState((*body)["waybillCode"].get<std::string>(), *state);
        if (!changed.hasValue())
            return controlError(500, changed.error().message);
        return changed.value() ? controlOk() : controlError(404, "no such waybill");
    });
}

} // namespace backend
