#pragma once

// What the field-tools service receives from the phones: feedback and crash reports, kept as they
// arrived (the raw crash body too) for the control port to show.

#include "backend/core/BackendError.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace backend {

class Database;

class ReportStore {
public:
    explicit ReportStore(std::shared_ptr<Database> db)
        : db_(std::move(db))
    {
    }

    BackendResult<int64_t> addFeedback(std::optional<int64_t> accountId, const std::string& userAccount,
        const std::string& content, const std::string& type, const nlohmann::json& fields, int64_t nowMs);
    BackendResult<nlohmann::json> feedback() const;
    BackendResult<int64_t> addCrash(const nlohmann::json& fields, const std::string& rawBody, int64_t nowMs);
    BackendResult<nlohmann::json> crashes() const;

private:
    std::shared_ptr<Database> db_;
};

} // namespace backend
