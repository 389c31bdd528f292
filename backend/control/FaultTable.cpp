/*
 * Converts scripted faults to and from the control port's JSON and picks the fault a request
 * meets. fromJson checks each field and refuses a fault that would change nothing, and toJson
 * writes the stored form back for listing. take gives ScriptedFaults::takeFirst a matcher over
 * path, method and service, so the hit is counted under that class's lock.
 */
#include "backend/control/FaultTable.h"

#include <chrono>

namespace backend {
namespace {

bool pathMatches(const std::string& pattern, const std::string& path)
{
    if (!pattern.empty() && pattern.back() == '*')
        return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == path;
}

} // namespace

nlohmann::json Fault::toJson() const
{
    // Optional members appear only when set, and the count is written as "remaining", the live
    // countdown, not as the "times" fromJson reads.
    nlohmann::json j
        = { { "id", id }, { "path", path }, { "method", method }, { "service", service }, { "delayMs", delayMs },
              { "drop", drop }, { "hold", hold }, { "remaining", remaining }, { "contentType", contentType } };
    if (status)
        j["status"] = *status;
    if (body)
        j["body"] = *body;
    if (envelope)
        j["envelope"] = *envelope;
    return j;
}

std::optional<Fault> Fault::fromJson(const nlohmann::json& value, std::string& why)
{
    if (!value.is_object()) {
        why = "a fault is a JSON object";
        return std::nullopt;
    }
    Fault fault;
    if (!value.contains("path") || !value["path"].is_string() || value["path"].get<std::string>().empty()) {
        why = "path (text) is required";
        return std::nullopt;
    }
    fault.path = value["path"].get<std::string>();
    if (value.contains("method")) {
        if (!value["method"].is_string()) {
            why = "method must be text";
            return std::nullopt;
        }
        fault.method = value["method"].get<std::string>();
    }
    if (value.contains("service")) {
        if (!value["service"].is_string()) {
            why = "service must be text";
            return std::nullopt;
        }
        fault.service = value["service"].get<std::string>();
    }
    // Statuses outside 100 to 599, such as 42 or 600, are refused.
    if (value.contains("status")) {
        if (!value["status"].is_number_integer() || value["status"].get<int>() < 100
            || value["status"].get<int>() > 599) {
            why = "status must be an HTTP status";
            return std::nullopt;
        }
        fault.status = value["status"].get<int>();
    }
    if (value.contains("body")) {
        if (!value["body"].is_string()) {
            why = "body must be text";
            return std::nullopt;
        }
        fault.body = value["body"].get<std::string>();
    }
    if (value.contains("contentType")) {
        if (!value["contentType"].is_string()) {
            why = "contentType must be text";
            return std::nullopt;
        }
        fault.contentType = value["contentType"].get<std::string>();
    }
    // The envelope is taken as any JSON value, without a type check.
    if (value.contains("envelope"))
        fault.envelope = value["envelope"];
    if (value.contains("delayMs")) {
        // The bound is the shared kMaxDelayMs, which the message's 120000 repeats.
        if (!value["delayMs"].is_number_integer() || value["delayMs"].get<int64_t>() < 0
            || value["delayMs"].get<int64_t>() > FaultTable::kMaxDelayMs) {
            why = "delayMs must be 0 to 120000";
            return std::nullopt;
        }
        fault.delayMs = value["delayMs"].get<int64_t>();
    }
    if (value.contains("drop")) {
        if (!value["drop"].is_boolean()) {
            why = "drop must be true or false";
            return std::nullopt;
        }
        fault.drop = value["drop"].get<bool>();
    }
    if (value.contains("hold")) {
        if (!value["hold"].is_boolean()) {
            why = "hold must be true or false";
            return std::nullopt;
        }
        fault.hold = value["hold"].get<bool>();
    }
    // 0 and counts below -1 are refused. With 3, three requests hit the fault before takeFirst
    // drops it; -1, also the default, keeps it until removed.
    if (value.contains("times")) {
        if (!value["times"].is_number_integer() || value["times"].get<int64_t>() == 0
            || value["times"].get<int64_t>() < -1) {
            why = "times must be a positive count or -1";
            return std::nullopt;
        }
        fault.remaining = value["times"].get<int64_t>();
    }
    // Path, method or service alone would change nothing, but a hold or a delay alone is enough
    // because it affects the real answer.
    if (!fault.answers() && fault.delayMs == 0 && !fault.hold) {
        why = "a fault needs status, body, envelope, drop, delayMs or hold";
        return std::nullopt;
    }
    return fault;
}

std::optional<Fault> FaultTable::take(const std::string& method, const std::string& path, const std::string& service)
{
    // The first match in the order the faults were added wins, and an empty method or service in
    // the fault matches any request's.
    return takeFirst([&](const Fault& fault) {
        return pathMatches(fault.path, path) && (fault.method.empty() || fault.method == method)
            && (fault.service.empty() || fault.service == service);
    });
}

} // namespace backend
