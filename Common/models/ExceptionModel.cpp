/*
 * Turns a crash report into an ordered JSON object of its thirteen properties, with absent ones as
 * null, and copies nested values recursively.
 */
#include "Common/models/ExceptionModel.h"

namespace {

template <class T>
nlohmann::ordered_json exceptionModelValue(const std::optional<T>& value)
{
    // An engaged optional becomes its string or 64-bit number; an empty one becomes JSON null.
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace

nlohmann::ordered_json ExceptionModel::getObjectData(const ExceptionModel& model)
{
    // This array fixes the key order; ordered_json keeps insertion order, so the output is not
    // sorted alphabetically.
    const std::pair<const char*, nlohmann::ordered_json> properties[] = {
        { "totalexceptionMsg", exceptionModelValue(model.totalexceptionMsg) },
        { "exceptionMsg", exceptionModelValue(model.exceptionMsg) },
        { "packageName", exceptionModelValue(model.packageName) },
        { "deviceId", exceptionModelValue(model.deviceId) },
        { "exceptionType", exceptionModelValue(model.exceptionType) },
        { "deviceName", exceptionModelValue(model.deviceName) },
        { "osName", exceptionModelValue(model.osName) },
        { "osVersion", exceptionModelValue(model.osVersion) },
        { "appName", exceptionModelValue(model.appName) },
        { "appVersion", exceptionModelValue(model.appVersion) },
        { "deviceScreen", exceptionModelValue(model.deviceScreen) },
        { "createTimeL", exceptionModelValue(model.createTimeL) },
        { "userName", exceptionModelValue(model.userName) },
    };
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    // The values here are only strings, numbers or null, so getObjectInternal returns each one
    // unchanged.
    for (const auto& [key, value] : properties)
        data[key] = getObjectInternal(value);
    return data;
}

nlohmann::ordered_json ExceptionModel::getObjectInternal(const nlohmann::ordered_json& value)
{
    // Arrays and objects are rebuilt element by element through the same call, so [1, {"a": null}]
    // comes back equal to its input.
    if (value.is_array()) {
        nlohmann::ordered_json elements = nlohmann::ordered_json::array();
        for (const auto& element : value)
            elements.push_back(getObjectInternal(element));
        return elements;
    }
    if (value.is_object()) {
        nlohmann::ordered_json entries = nlohmann::ordered_json::object();
        for (const auto& [key, element] : value.items())
            entries[key] = getObjectInternal(element);
        return entries;
    }
    // Scalars, null included, end the recursion and are returned as they are.
    return value;
}
