/*
 * Registers control-port handlers that read and change the account service's AccountPolicy and
 * look up captcha answers in AccountCaptcha. Each handler reaches the security object through the
 * role at call time, not at install time. JSON bodies are checked field by field into int64
 * values, and nothing changes until every check passes; the first failing field answers 400 with
 * its message. Every successful change answers with the policy's JSON as it stands after the
 * change.
 */
#include "backend/account/AccountPolicyRoutes.h"

#include "backend/account/AccountCaptcha.h"
#include "backend/account/AccountPolicy.h"
#include "backend/account/AccountRole.h"
#include "backend/account/AccountService.h"
#include "backend/account/AccountSessions.h"
#include "backend/control/ControlPort.h"

#include <httplib.h>

namespace backend {
namespace {

// A whole number within [low, high] at `key`, when present.
std::optional<std::string> readPolicyInteger(const nlohmann::json& body, const char* key, int64_t low, int64_t high,
    int64_t& target)
{
    const auto found = body.find(key);
    if (found == body.end())
        return std::nullopt;
    if (!found->is_number_integer() || found->get<int64_t>() < low || found->get<int64_t>() > high)
        return std::string(key) + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    target = found->get<int64_t>();
    return std::nullopt;
}

std::optional<std::string> readAccountName(const nlohmann::json& body)
{
    const auto found = body.find("account");
    // An empty name is treated as no name.
    if (found == body.end() || !found->is_string() || found->get<std::string>().empty())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace

void AccountPolicyRoutes::install(ServiceHost& host)
{
    AccountRole* role = &role_;
    // The lambda captures the role pointer and asks it for the security object on every call.
    auto security = [role]() -> AccountSecurity& { return role->service().security(); };

    host.get("/control/account/policy", [security](ServiceCall&) { return controlOk(security().policy->toJson()); });
    host.post("/control/account/policy", [security](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body)
            return controlError(400, "body must be a JSON object");
        // Starts from the current settings, so fields left out of the body keep their values.
        AccountPolicy::Settings settings = security().policy->settings();
        int64_t captcha = settings.captchaAfterFailures, limit = settings.limitAfterFailures;
        int64_t seconds = settings.limitSeconds, attempts = settings.maxAttemptsPerMinute;
        // All four fields are read before anything is stored. The first error, in this order, is
        // the one returned.
        for (auto why : { readPolicyInteger(*body, "captchaAfterFailures", 1, 1000, captcha),
                 readPolicyInteger(*body, "limitAfterFailures", 1, 1000, limit),
                 readPolicyInteger(*body, "limitSeconds", 1, 0x7fffffff, seconds),
                 readPolicyInteger(*body, "maxAttemptsPerMinute", 1, 100000, attempts) })
            if (why)
                return controlError(400, *why);
        // The ranges checked above fit in int, so these casts keep each value unchanged.
        settings.captchaAfterFailures = static_cast<int>(captcha);
        settings.limitAfterFailures = static_cast<int>(limit);
        settings.limitSeconds = seconds;
        settings.maxAttemptsPerMinute = static_cast<int>(attempts);
        security().policy->setSettings(settings);
        return controlOk(security().policy->toJson());
    });
    host.del("/control/account/policy", [security](ServiceCall&) {
        security().resetLoginRules();
        return controlOk(security().policy->toJson());
    });

    host.post("/control/account/captcha", [security](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body)
            return controlError(400, "body must be a JSON object");
        const auto account = readAccountName(*body);
        const auto forced = body->find("forced");
        // forced must be a JSON boolean; 1 or "true" is refused.
        if (!account || forced == body->end() || !forced->is_boolean())
            return controlError(400, "account (text) and forced (true or false) are required");
        security().policy->setCaptchaForced(*account, forced->get<bool>());
        return controlOk(security().policy->toJson());
    });
    host.get("/control/account/captcha", [security](ServiceCall& call) {
        const auto answer = security().captcha->answerFor(call.request.get_param_value("key"));
        if (!answer)
            return controlError(404, "no such captcha key");
        return controlOk({ { "answer", *answer } });
    });

    host.post("/control/account/status", [security](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body)
            return controlError(400, "body must be a JSON object");
        const auto account = readAccountName(*body);
        if (!account)
            return controlError(400, "account (text) is required");
        const auto status = body->find("status");
        // Only an explicit null clears the status. An absent status falls through to the
        // required-field check below.
        if (status != body->end() && status->is_null()) {
            security().policy->clearForcedStatus(*account);
            return controlOk(security().policy->toJson());
        }
        // value stays -1 only when status is absent, because any value that passes the check is at
        // least 0. times defaults to -1, meaning until cleared.
        int64_t value = -1, times = -1;
        if (auto why = readPolicyInteger(*body, "status", 0, 255, value))
            return controlError(400, *why);
        if (value < 0)
            return controlError(400, "status (0 to 255, or null) is required");
        // times of 0 is refused, even though it lies within the checked range.
        if (auto why = readPolicyInteger(*body, "times", -1, 1000000, times); why || times == 0)
            return controlError(400, why.value_or("times must not be 0"));
        AccountPolicy::Forced forced;
        forced.status = static_cast<uint8_t>(value);
        forced.remaining = times;
        // An errorMessage that is not text is ignored rather than refused.
        if (const auto text = body->find("errorMessage"); text != body->end() && text->is_string())
            forced.errorMessage = text->get<std::string>();
        security().policy->forceStatus(*account, forced);
        return controlOk(security().policy->toJson());
    });

    host.post("/control/account/omit", [security](ServiceCall& call) {
        const auto body = controlBody(call.body());
        if (!body)
            return controlError(400, "body must be a JSON object");
        // main and sub stay -1 when absent, which the check below refuses. times defaults to one
        // answer.
        int64_t main = -1, sub = -1, times = 1;
        for (auto why :
            { readPolicyInteger(*body, "mainCmd", 0, 0x7fff, main), readPolicyInteger(*body, "subCmd", 0, 0x7fff, sub),
                readPolicyInteger(*body, "times", -1, 1000000, times) })
            if (why)
                return controlError(400, *why);
        const auto types = body->find("types");
        // An empty types array is accepted. For example, {mainCmd: 4, subCmd: 1, types: [27]}
        // drops TLV 27 from the next (4, 1) answer.
        if (main < 0 || sub < 0 || times == 0 || types == body->end() || !types->is_array())
            return controlError(400, "mainCmd, subCmd and types (an array of TLV types) are required");
        AccountPolicy::Omission omission;
        omission.mainCmd = static_cast<int16_t>(main);
        omission.subCmd = static_cast<int16_t>(sub);
        omission.remaining = times;
        for (const auto& type : *types) {
            // One bad element refuses the whole request, and no omission is added.
            if (!type.is_number_integer() || type.get<int64_t>() < 0 || type.get<int64_t>() > 0x7fff)
                return controlError(400, "types must be TLV types");
            omission.types.push_back(static_cast<int16_t>(type.get<int64_t>()));
        }
        security().policy->addOmission(std::move(omission));
        return controlOk(security().policy->toJson());
    });
}

} // namespace backend
