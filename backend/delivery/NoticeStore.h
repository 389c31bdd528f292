#pragma once

// Notices for the promoters: company announcements (list 1) and system messages (list 2), each
// of a kind (1 notice, 2 broadcast message, 3 sale, 4 dynamic news, 11 and 12 withdrawal markers
// that clients drop), for everyone or for one account. A notice becomes visible at
// `visibleSinceMs`; a poll gets the notices that became visible after its last query time.

#include "backend/core/BackendError.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace SQLite {
class Database;
} // namespace SQLite

namespace backend {

class Database;

struct Notice {
    int64_t id = 0; // 0: assigned on insert
    int channel = 1;
    int noticeType = 1;
    std::string title;
    std::string txtContent;
    std::string noticeContent;
    std::string image;
    int64_t publishAtMs = 0;
    int64_t visibleSinceMs = 0;
    bool isTop = false;
    std::optional<int64_t> accountId;

    static std::optional<Notice> fromJson(const nlohmann::json& value, int64_t nowMs, std::string& why);
};

class NoticeStore {
public:
    explicit NoticeStore(std::shared_ptr<Database> db)
        : db_(std::move(db))
    {
    }

    BackendResult<nlohmann::json> since(int64_t accountId, int channel, int64_t afterMs, int64_t nowMs,
        const std::string& base) const;
    BackendResult<int64_t> add(const Notice& notice);
    static int64_t insertInto(SQLite::Database& db, const Notice& notice);

private:
    std::shared_ptr<Database> db_;
};

} // namespace backend
