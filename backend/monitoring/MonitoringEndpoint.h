#pragma once

// The monitoring endpoint of the login library: `POST /login_report` and `POST /online_report`
// over plain HTTP. A report's body is the Base64 (one line) of an unenciphered frame: the header
// (the reported request's command pair for a login report, (0, 2) for an online report) and the
// TLVs 0x04, 0x08, 0x10, then 0x13 (elapsed milliseconds and reply code) or 0x14 (report type),
// then 0x18. Each readable report is recorded (MonitoringRecords) and answered with the Base64 of
// a header that echoes its sequence number, which the client decodes and drops. A body that is no
// frame is answered with HTTP 400 and recorded nowhere but the request log. Thread-safe.

#include "backend/monitoring/MonitoringRecords.h"

#include <memory>
#include <optional>
#include <string>

namespace backend {

class ServerClock;
class ServiceHost;

class MonitoringEndpoint {
public:
    MonitoringEndpoint(std::shared_ptr<MonitoringRecords> records, std::shared_ptr<ServerClock> clock)
        : records_(std::move(records))
        , clock_(std::move(clock))
    {
    }

    struct Reply {
        int httpStatus = 200;
        std::string body;
        std::optional<MonitoringRecord> record;
    };
    Reply receive(const std::string& body, MonitoringRecord::Kind kind) const;
    void install(ServiceHost& host) const;

    static constexpr char kLoginReportPath[] = "/login_report";
    static constexpr char kOnlineReportPath[] = "/online_report";

private:
    std::shared_ptr<MonitoringRecords> records_;
    std::shared_ptr<ServerClock> clock_;
};

} // namespace backend
