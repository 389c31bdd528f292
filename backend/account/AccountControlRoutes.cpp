#include "backend/account/AccountControlRoutes.h"

#include "backend/account/AccountRole.h"
#include "backend/account/AccountService.h"
#include "backend/control/ControlPort.h"
#include "backend/core/FormDecoding.h"

#include <httplib.h>

namespace backend {

void AccountControlRoutes::install(ServiceHost& host)
{
    installFaults(host);
    installTickets(host);
    installReports(host);
}

void AccountControlRoutes::installTickets(ServiceHost& host)
{
    AccountRole* role = &role_;
    const auto lifetimesJson = [role] {
        const auto lifetimes = role->service().ticketLifetimes().get();
        return nlohmann::json { { "expiredInterval", lifetimes.expiredIntervalS },
            { "refreshInterval", lifetimes.refreshIntervalS } };
    };
    host.get("/control/account/tickets", [lifetimesJson](ServiceCall&) { return controlOk(lifetimesJson()); });
    host.post("/control/account/tickets", [role, lifetimesJson](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body)
            return controlError(400, "body must be a JSON object");
        auto lifetimes = role->service().ticketLifetimes().get();
        for (auto [key, target] : { std::pair<const char*, int64_t*> { "expiredInterval", &lifetimes.expiredIntervalS },
                 std::pair<const char*, int64_t*> { "refreshInterval", &lifetimes.refreshIntervalS } }) {
            if (!body->contains(key))
                continue;
            const auto& value = (*body)[key];
            if (!value.is_number_integer() || value.get<int64_t>() <= 0
                || value.get<int64_t>() > AccountTicketLifetimes::kMaxIntervalS)
                return controlError(400, std::string(key) + " must be a positive number of seconds below 2^31");
            *target = value.get<int64_t>();
        }
        role->service().ticketLifetimes().set(lifetimes);
        return controlOk(lifetimesJson());
    });
    host.del("/control/account/tickets", [role, lifetimesJson](ServiceCall&) {
        role->service().ticketLifetimes().reset();
        return controlOk(lifetimesJson());
    });
}

void AccountControlRoutes::installFaults(ServiceHost& host)
{
    // The routes hold the role by reference: the server stops the control host before the role.
    AccountRole* role = &role_;
    host.get("/control/account/faults", [role](ServiceCall&) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& fault : role->faults().list())
            list.push_back(fault.toJson());
        return controlOk({ { "faults", list } });
    });
    host.post("/control/account/faults", [role](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body)
            return controlError(400, "body must be a JSON object");
        std::string why;
        auto fault = AccountFault::fromJson(*body, why);
        if (!fault)
            return controlError(400, why);
        return controlOk({ { "id", role->faults().add(std::move(*fault)) } });
    });
    host.del("/control/account/faults", [role](ServiceCall&) {
        role->faults().clear();
        return controlOk();
    });
    host.del(R"(/control/account/faults/(\d+))", [role](ServiceCall& call) {
        const auto id = FormDecoding::parseInteger(call.request.matches[1].str());
        if (!id || !role->faults().remove(*id))
            return controlError(404, "no such fault");
        return controlOk();
    });
    host.get(R"(/control/account/faults/(\d+)/hold)", [role](ServiceCall& call) {
        const auto id = FormDecoding::parseInteger(call.request.matches[1].str());
        return controlOk({ { "waiting", id ? role->faults().waiting(*id) : 0 } });
    });
    host.post(R"(/control/account/faults/(\d+)/release)", [role](ServiceCall& call) {
        const auto id = FormDecoding::parseInteger(call.request.matches[1].str());
        const std::optional<int64_t> released = id ? role->faults().release(*id) : std::nullopt;
        if (!released)
            return controlError(404, "no such held fault");
        return controlOk({ { "released", *released } });
    });
    host.get("/control/account/https", [role](ServiceCall&) {
        return controlOk({ { "refused", role->isHttpsRefused() } });
    });
    host.post("/control/account/https", [role](ServiceCall& call) {
        auto refuse = controlRefuseFlag(call.body());
        if (auto* reply = std::get_if<HttpReply>(&refuse))
            return std::move(*reply);
        if (auto error = role->setHttpsRefused(std::get<bool>(refuse)))
            return controlError(500, error->message);
        return controlOk({ { "refused", role->isHttpsRefused() } });
    });
}

void AccountControlRoutes::installReports(ServiceHost& host)
{
    AccountRole* role = &role_;
    host.get("/control/reports", [role](ServiceCall& call) {
        std::optional<MonitoringRecord::Kind> kind;
        const std::string kindText = call.request.get_param_value("kind");
        if (kindText == "login")
            kind = MonitoringRecord::Kind::LoginReport;
        else if (kindText == "online")
            kind = MonitoringRecord::Kind::OnlineReport;
        else if (!kindText.empty())
            return controlError(400, "kind must be login or online");
        uint64_t since = 0;
        if (call.request.has_param("since")) {
            const auto parsed = FormDecoding::parseInteger(call.request.get_param_value("since"));
            if (!parsed || *parsed < 0)
                return controlError(400, "since must be a sequence number");
            since = static_cast<uint64_t>(*parsed);
        }
        nlohmann::json list = nlohmann::json::array();
        for (const auto& record : role->records().since(since, kind))
            list.push_back(record.toJson());
        return controlOk({ { "reports", list } });
    });
    host.del("/control/reports", [role](ServiceCall&) {
        role->records().clear();
        return controlOk();
    });
}

} // namespace backend
