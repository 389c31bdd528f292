/*
 * Installs the control port's HTTP routes over the account service's phone, social and QR-code
 * login state. Each handler captures the role's address and reaches the phone codes, social
 * identities or QR sessions through role->service().security() on every call, so no state is held
 * by the routes themselves. Bodies go through controlBody. A missing or mistyped member answers
 * 400, an unknown target 404, and a storage failure or a failed key draw 500.
 */
#include "backend/account/AccountLoginRoutes.h"

#include "backend/account/AccountPhoneCodes.h"
#include "backend/account/AccountQRSessions.h"
#include "backend/account/AccountRole.h"
#include "backend/account/AccountService.h"
#include "backend/account/AccountSessions.h"
#include "backend/account/AccountSocial.h"
#include "backend/control/ControlPort.h"
#include "backend/core/BackendContext.h"

#include <httplib.h>

namespace backend {
namespace {

// A non-empty text member, when there is one.
std::optional<std::string> loginRouteText(const nlohmann::json& body, const char* key)
{
    // Uses find so that a missing key is never read. A member that is not a string, or is the
    // empty string, counts as absent, so callers answer the same 400 for all three cases.
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string() || found->get<std::string>().empty())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace

void AccountLoginRoutes::install(ServiceHost& host)
{
    installPhone(host);
    installSocial(host);
    installQR(host);
}

void AccountLoginRoutes::installPhone(ServiceHost& host)
{
    // The lambdas capture the role's address rather than this, so they rely only on the role
    // outliving the host.
    AccountRole* role = &role_;
    host.get("/control/account/sms", [role](ServiceCall& call) {
        std::optional<std::string> phone;
        // Without a phone parameter the optional stays empty and every number's SMS are listed. A
        // bare phone= still filters, by the empty string.
        if (call.request.has_param("phone"))
            phone = call.request.get_param_value("phone");
        nlohmann::json list = nlohmann::json::array();
        for (const auto& sms : role->service().security().phone->outbox(phone))
            list.push_back(sms.toJson());
        return controlOk({ { "sms", list } });
    });
    host.post("/control/account/phone/captcha", [role](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body)
            return controlError(400, "body must be a JSON object");
        const auto forced = body->find("forced");
        // Anything but a JSON boolean is refused, including 0, 1 or the string "true".
        if (forced == body->end() || !forced->is_boolean())
            return controlError(400, "forced (true or false) is required");
        role->service().security().phone->setCaptchaForced(forced->get<bool>());
        return controlOk({ { "forced", forced->get<bool>() } });
    });
}

void AccountLoginRoutes::installSocial(ServiceHost& host)
{
    AccountRole* role = &role_;
    host.get("/control/account/social",
        [role](ServiceCall&) { return controlOk(role->service().security().social->toJson()); });
    host.post("/control/account/social/code", [role](ServiceCall& call) {
        const auto body = controlBody(call.body());
        // A body that is not an object and an object without a usable openID fall into the same
        // 400.
        const auto openID = body ? loginRouteText(*body, "openID") : std::nullopt;
        if (!openID)
            return controlError(400, "openID (text) is required");
        // issueNatterCode answers nothing when no Natter identity has that open id, which is why
        // this answers 404.
        const auto code = role->service().security().social->issueNatterCode(*openID);
        if (!code)
            return controlError(404, "no Natter identity with that open id");
        return controlOk({ { "code", *code } });
    });
    host.post("/control/account/social/bind", [role](ServiceCall& call) {
        const auto body = controlBody(call.body());
        const auto token = body ? loginRouteText(*body, "token") : std::nullopt;
        const auto account = body ? loginRouteText(*body, "account") : std::nullopt;
        if (!token || !account)
            return controlError(400, "token and account (texts) are required");
        // The account is looked up first, so that a storage failure (500) and an unknown account
        // (404) are told apart before bind is ever called.
        auto found = role->context().accounts->findByAccount(*account);
        if (!found.hasValue())
            return controlError(500, found.error().message);
        if (!found.value())
            return controlError(404, "no such account");
        // Any BindOutcome other than Bound folds into this one 404.
        if (role->service().security().social->bind(*token, *account) != AccountSocial::BindOutcome::Bound)
            return controlError(404, "unknown, used or expired bind token");
        return controlOk({ { "account", *account } });
    });
}

void AccountLoginRoutes::installQR(ServiceHost& host)
{
    AccountRole* role = &role_;
    host.post("/control/account/qr", [role](ServiceCall&) {
        // open answers nothing only when no random bytes could be drawn. The address is
        // kAddressPrefix followed directly by the key.
        const auto key = role->service().security().qr->open();
        if (!key)
            return controlError(500, "no random bytes for a key");
        return controlOk({ { "key", *key }, { "address", std::string(AccountQRSessions::kAddressPrefix) + *key } });
    });
    // The pattern admits only lowercase hexadecimal keys. matches[1] is the captured key, and
    // other paths never reach this handler.
    host.get(R"(/control/account/qr/([0-9a-f]+))", [role](ServiceCall& call) {
        const auto state = role->service().security().qr->stateJson(call.request.matches[1].str());
        if (!state)
            return controlError(404, "no such QR-code login");
        return controlOk(*state);
    });
}

} // namespace backend
