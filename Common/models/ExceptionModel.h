#pragma once

// The record a crash report is uploaded as: the report text with a description of the
// application, the device and the user. The property names are the wire keys, and
// `getObjectData` lists them in their declared order, which is the order of the upload's pairs.
// An absent value is sent as the null object's text ("<null>").
//
// A plain value; any thread.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class ExceptionModel {
public:
    // +[ExceptionModel getObjectData:]: key = property name, value = the property's value (texts,
    // the 64-bit number) or null when it holds nothing, in declared order.
    static nlohmann::ordered_json getObjectData(const ExceptionModel& model);
    // +[ExceptionModel getObjectInternal:]: a value as the dictionary holds it; arrays and
    // dictionaries are rebuilt from their elements the same way.
    static nlohmann::ordered_json getObjectInternal(const nlohmann::ordered_json& value);

    std::optional<std::string> totalexceptionMsg;
    std::optional<std::string> exceptionMsg;
    std::optional<std::string> packageName;
    std::optional<std::string> deviceId;
    std::optional<std::string> exceptionType;
    std::optional<std::string> deviceName;
    std::optional<std::string> osName;
    std::optional<std::string> osVersion;
    std::optional<std::string> appName;
    std::optional<std::string> appVersion;
    std::optional<std::string> deviceScreen;
    std::optional<std::int64_t> createTimeL;
    std::optional<std::string> userName;
};
