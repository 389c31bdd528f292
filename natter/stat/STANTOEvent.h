#pragma once

// The events of the statistics module and their JSON form. An event is made and filled by the
// facade (`STANTO`), then owned by the report path, which stores it or sends it; both write it with
// `toJsonString`: the common keys every event carries (time, session, counter, device, key...) and
// the keys of its type. The type classes are a small family of one pattern each, so they live
// together here.
//
// The event counter is one per application process, 1 when the process starts; a counting
// serialisation raises it first and writes it as `idx`.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "natter/stat/STANTOAppMonitorStat.h"

// The two operations each event type gives.
class STANTOEventProtocol {
public:
    virtual ~STANTOEventProtocol() = default;
    virtual std::int32_t getType() const = 0;
    virtual void encode(nlohmann::json& dictionary) = 0;
};

class STANTOEvent : public STANTOEventProtocol {
public:
    STANTOEvent();

    std::int32_t getType() const override { return 0; }
    void encode(nlohmann::json&) override { }

    // The event's JSON object as compact text; "" when it cannot be written.
    std::string toJsonString(bool count);
    std::string toJsonString() { return toJsonString(true); }

    std::uint32_t sid = 0;
    std::uint32_t ts = 0;
    std::optional<std::string> appkey;
    bool isRealTime = false;

    // The process's event counter, as the next non-counting serialisation writes it.
    static std::uint64_t currentCounterForTesting();

protected:
    // "WIFI", "CellNetwork", or nothing while unreachable.
    static std::optional<std::string> networkKind();
    // The user type of the user record at this moment (0 without one).
    static std::int32_t userType();
};

class STANTOPageView : public STANTOEvent {
public:
    std::int32_t getType() const override { return 1; }
    void encode(nlohmann::json& dictionary) override;

    std::uint32_t duration = 0;
    std::string page;
    std::optional<std::string> refer;
};

class STANTOSessionEnv : public STANTOEvent {
public:
    std::int32_t getType() const override { return 2; }
    void encode(nlohmann::json& dictionary) override;
};

class STANTOErrorEvent : public STANTOEvent {
public:
    std::int32_t getType() const override { return 3; }
    void encode(nlohmann::json& dictionary) override;

    std::string error;
    std::uint32_t attr = 0;
    std::optional<std::string> availableMemory;
    std::optional<std::string> freeDiskSpace;
    std::optional<std::string> processName;
};

class STANTOCustomEvent : public STANTOEvent {
public:
    std::int32_t getType() const override { return 1000; }
    void encode(nlohmann::json& dictionary) override;

    std::string eventID;
    std::optional<nlohmann::json> args; // an array
    std::optional<nlohmann::json> kvs; // a dictionary
    std::uint32_t duration = 0;
};

class STANTOAdditionEvent : public STANTOEvent {
public:
    std::int32_t getType() const override { return 1001; }
    void encode(nlohmann::json& dictionary) override;
};

class STANTOAccountEvent : public STANTOEvent {
public:
    std::int32_t getType() const override { return 1001; }
    void encode(nlohmann::json& dictionary) override;
};

class STANTOMonitorStatEvent : public STANTOEvent {
public:
    std::int32_t getType() const override { return 1002; }
    void encode(nlohmann::json& dictionary) override;

    std::shared_ptr<STANTOAppMonitorStat> stat;
};

class STANTOGameUserEvent : public STANTOEvent {
public:
    std::int32_t getType() const override { return 1003; }
    void encode(nlohmann::json& dictionary) override;

    std::optional<std::string> uid;
    std::optional<std::string> world;
    std::optional<std::string> level;
};

class STANTOTestSpeedEvent : public STANTOEvent {
public:
    std::int32_t getType() const override { return 1004; }
    void encode(nlohmann::json& dictionary) override;

    std::optional<std::string> sp;
    std::optional<std::string> op;
    std::optional<std::string> cn;
};
