#pragma once

// The statistics module's SQLite database in the application's Documents folder
// (".zodoruz_nto_analysis.db"; an older "zodoruz_nto_analysis.db" is moved onto it): the events
// waiting for upload, the one user row and the two online configurations. One store per
// application process, made at the module's start.
//
// Threads: writing work runs on the store's serial queue "StatStore"; every SQLite call runs under
// the store's re-entrant lock, so calls from the queue and from other threads never overlap inside
// SQLite. Inserts waiting together on the queue share one transaction; each completion runs after
// its row is written. Every value goes into its statement bound, never spliced into the text. A
// file that SQLite calls corrupt or no database is removed and made again, so the module keeps
// recording (the events it held are lost).
//
// A row is born waiting (status 1), is marked sending (2) while its batch is with the dispatcher,
// and is then deleted (accepted, capped, or its last allowed attempt failed) or waits again with
// one more failed send counted. Rows left sending by an ended process wait again at `launch`.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "natter/stat/STANTODataConfig.h"
#include "natter/stat/STANTOStoreEvent.h"
#include "natter/stat/STANTOUser.h"

struct sqlite3;
struct sqlite3_stmt;
namespace platform {
class DispatchQueue;
} // namespace platform
class STANTOEvent;

class STANTOStore : public std::enable_shared_from_this<STANTOStore> {
public:
    static constexpr char kDatabaseFileName[] = ".zodoruz_nto_analysis.db";
    static constexpr char kOldDatabaseFileName[] = "zodoruz_nto_analysis.db";
    static constexpr char kSchemaVersionKey[] = "STANTO_SDK_DB_VER";

    // A bound value of a statement.
    using Value = std::variant<std::int64_t, std::string>;
    using Row = std::vector<std::optional<std::string>>;

    static std::shared_ptr<STANTOStore> getInstance();

    ~STANTOStore();
    STANTOStore(const STANTOStore&) = delete;
    STANTOStore& operator=(const STANTOStore&) = delete;

    void launch();
    // The store owns the event from the call on; the completion runs once, on the queue.
    void storeEvent(std::shared_ptr<STANTOEvent> event, std::function<void()> CB);
    // Batches of `maxLoadEventCount` waiting rows: -1 all of them, a positive limit while at least
    // that many wait.
    void sendCachedEvents(std::int32_t limit);
    std::uint32_t storedEventCount() const { return numStoredEvents_; }
    // On the queue: up to `maxLoadEventCount` waiting rows, oldest first.
    void loadCachedEvents(std::vector<STANTOStoreEvent>& events);
    void updateEvents(std::vector<STANTOStoreEvent> events, std::uint32_t status);
    void deleteEvents(std::vector<STANTOStoreEvent> events, std::function<void()> callback);
    void updateSendFailedEvents(std::vector<STANTOStoreEvent> events);
    void storeUser(const STANTOUser& user);
    // The user row, made on first use; nothing when the table cannot be read. Waits for the queue,
    // or runs in place on it.
    std::optional<STANTOUser> loadUser();
    std::string getSTANTOOpenUDID();
    void storeConfig(const STANTODataConfig& config);
    // Calls `block` once per stored configuration, on the caller's thread.
    void loadConfig(const std::function<void(const STANTODataConfig&)>& block);
    std::uint32_t getStoredEventsNum();
    // Runs one statement with its values bound; SQLite's result, -1 without a database.
    int updateDatabase(const std::string& statement, const std::vector<Value>& values = {});
    // Opens the database on first use; false when it cannot be opened.
    bool getDB();
    void initDB();
    void closeDB();
    void close();
    void deleteDB();

    const std::shared_ptr<platform::DispatchQueue>& queue() const { return queue_; }
    // The database file's path.
    static std::string databasePath();

private:
    struct PendingInsert {
        std::shared_ptr<STANTOEvent> event;
        std::function<void()> completion;
    };

    STANTOStore();
    // Runs `work` on the queue with this store held.
    void enqueue(std::function<void(STANTOStore&)> work);
    std::optional<std::vector<Row>> query(const std::string& statement, const std::vector<Value>& values = {});
    // Recounts the waiting rows.
    void recount();
    // Runs `change` for each row, inside one transaction when there are several; false when one
    // failed (and the transaction was rolled back).
    bool changeRows(const std::vector<STANTOStoreEvent>& events,
        const std::function<int(const STANTOStoreEvent&)>& change);
    void writePendingInserts();
    int insertEvent(const std::string& content, std::uint32_t ts);
    int replaceConfig(const STANTODataConfig& config);
    std::optional<STANTOUser> loadUserOnQueue();
    void sendBatch(std::int32_t limit);
    void recoverFrom(int result);
    static bool isDamaged(int result);

    std::shared_ptr<platform::DispatchQueue> queue_;
    mutable std::recursive_mutex lock_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insertStatement_ = nullptr;
    sqlite3_stmt* configStatement_ = nullptr;
    std::atomic<std::uint32_t> numStoredEvents_ { 0 };
    bool recovering_ = false;

    std::mutex pendingMutex_;
    std::vector<PendingInsert> pendingInserts_;
    bool insertsScheduled_ = false;
};
