#pragma once

// What the field-tools service receives from the phones: feedback and crash reports, kept as they
// arrived (the raw crash body too) for the control port to show.
//
// Bounded, so that a phone (or anyone) sending reports in a loop cannot fill the disk: a device
// (a crash report's `deviceId`; for feedback, the signed-in account) may send a few reports an
// hour and keeps its latest rows only, and each table keeps its latest rows overall.

#include "backend/core/BackendError.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace backend {

class Database;
struct ListingPage;

class ReportStore {
public:
    explicit ReportStore(std::shared_ptr<Database> db)
        : db_(std::move(db))
    {
    }

    static constexpr int64_t kReportsPerDevicePerHour = 30;
    static constexpr int64_t kRowsPerDevice = 100;
    static constexpr int64_t kRowsInAll = 5000;

    // The row id; nothing when the device sent its reports of the hour already.
    BackendResult<std::optional<int64_t>> addFeedback(std::optional<int64_t> accountId, const std::string& userAccount,
        const std::string& content, const std::string& type, const nlohmann::json& fields, int64_t nowMs);
    BackendResult<nlohmann::json> feedback(const ListingPage& page) const;
    BackendResult<std::optional<int64_t>> addCrash(const nlohmann::json& fields, const std::string& rawBody,
        int64_t nowMs);
    BackendResult<nlohmann::json> crashes(const ListingPage& page) const;

private:
    std::shared_ptr<Database> db_;
};

} // namespace backend
