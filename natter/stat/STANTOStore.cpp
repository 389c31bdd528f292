/*
 * Persists the module's events, user record and configuration in a SQLite database and drives the
 * upload of stored events. Writes and uploads are queued on the store's "StatStore" queue through
 * enqueue; every database call also takes lock_, and nested helpers take it again. An event row
 * starts waiting and becomes sending when a batch loads it. It is deleted when the upload succeeds
 * and goes back to waiting, or is dropped after enough tries, when it fails; numStoredEvents_ is
 * recounted from the waiting rows after each change. A result reporting a corrupt or non-database
 * file replaces the file with a fresh empty database.
 */
#include "natter/stat/STANTOStore.h"

#include <sqlite3.h>

#include "natter/stat/STANTOConfig.h"
#include "natter/stat/STANTODispatcher.h"
#include "natter/stat/STANTOEvent.h"
#include "natter/stat/STANTOHelper.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/Process.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

// Row status values: waiting to be loaded, and taken by a batch in flight.
constexpr std::uint32_t kWaiting = 1;
constexpr std::uint32_t kSending = 2;

constexpr const char* kCreateStatements[] = {
    "create table if not exists events(event_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, content TEXT, status "
    "INTEGER, send_count INTEGER, ts INTEGER)",
    "create table if not exists user(uid TEXT, user_type INTEGER, app_ver TEXT, ts INTEGER, PRIMARY KEY(uid))",
    "create table if not exists config(type INTEGER, content TEXT, md5sum TEXT, version INTEGER, PRIMARY KEY(type))",
};
constexpr char kInsertEvent[]
    = "insert into events(content, status, send_count,ts) values(@CONTENT, @STATUS, @SENDCOUNT, @TS)";
constexpr char kReplaceConfig[]
    = "replace into config(type, content, md5sum, version) values(@TYPE, @CONTENT, @MD5, @VER)";

std::uint32_t storeNow()
{
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(platform::NSDate::date().timeIntervalSince1970()));
}

// SQLITE_TRANSIENT makes SQLite copy the text at bind time, so the string need not outlive the
// statement.
void stantoBind(sqlite3_stmt* statement, int index, const STANTOStore::Value& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value))
        sqlite3_bind_int64(statement, index, *number);
    else
        sqlite3_bind_text(statement, index, std::get<std::string>(value).data(),
            static_cast<int>(std::get<std::string>(value).size()), SQLITE_TRANSIENT);
}

// Reads a text column as an integer: missing or unparsable text gives 0, and std::stoll takes a
// leading number, so "12x" gives 12.
long long stantoColumnInteger(const std::optional<std::string>& text)
{
    if (!text)
        return 0;
    try {
        return std::stoll(*text);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

STANTOStore::STANTOStore()
    : queue_(platform::DispatchQueue::create("StatStore"))
{
}

STANTOStore::~STANTOStore() { closeDB(); }

std::shared_ptr<STANTOStore> STANTOStore::getInstance()
{
    // The first call opens the database and runs the create statements before any caller sees the
    // store.
    return platform::Process::current()->shared<STANTOStore>([] {
        std::shared_ptr<STANTOStore> store(new STANTOStore());
        store->getDB();
        store->initDB();
        return store;
    });
}

std::string STANTOStore::databasePath()
{
    const auto folders = platform::NSSearchPathForDirectoriesInDomains(platform::NSDocumentDirectory,
        platform::NSUserDomainMask, true);
    // Falls back to the working directory when the platform lists no documents folder.
    const std::string documents = folders.empty() ? std::string(".") : folders.front();
    return platform::NSString::stringByAppendingPathComponent(documents, kDatabaseFileName);
}

void STANTOStore::enqueue(std::function<void(STANTOStore&)> work)
{
    // Queued work keeps the store: it belongs to the process, which drops the work unrun when it
    // ends, and the store then goes with it.
    queue_->async([self = shared_from_this(), work = std::move(work)] { work(*self); });
}

bool STANTOStore::getDB()
{
    std::lock_guard lock(lock_);
    if (db_)
        return true;
    auto& files = platform::NSFileManager::defaultManager();
    const std::string path = databasePath();
    // Swaps the file name for the old one: sizeof counts the terminator, so the +1 strips exactly
    // the name's characters; a file at the old path then replaces any file at the new one.
    const std::string oldPath = path.substr(0, path.size() - sizeof(kDatabaseFileName) + 1) + kOldDatabaseFileName;
    if (files.fileExistsAtPath(oldPath)) {
        if (files.fileExistsAtPath(path))
            (void)files.removeItemAtPath(path);
        if (auto moved = files.moveItemAtPath(oldPath, path); !moved.hasValue())
            stantoDebugLog("Unable to move file: %@", moved.error().localizedDescription());
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        stantoDebugLog("open sqlite db failed.");
        // A failed open can still hand back a handle, which is closed here; db_ stays null and the
        // next call tries again.
        sqlite3_close(db);
        return false;
    }
    // Waits up to 2000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(db, 2000);
    db_ = db;
    return true;
}

void STANTOStore::initDB()
{
    std::lock_guard lock(lock_);
    if (!db_) {
        stantoDebugLog("NULL database to init table.");
        return;
    }
    auto defaults = platform::NSUserDefaults::standardUserDefaults();
    // Records schema version 1 only when no version is recorded yet.
    if (defaults->integerForKey(kSchemaVersionKey) == 0) {
        defaults->setInteger(1, kSchemaVersionKey);
        defaults->synchronize();
    }
    // Stops early only when a failure has left no open database, such as a recovery that could not
    // reopen it.
    for (const char* statement : kCreateStatements)
        if (updateDatabase(statement) != SQLITE_OK && !db_)
            return;
}

void STANTOStore::closeDB()
{
    std::lock_guard lock(lock_);
    // Finalizing a null statement does nothing, so this runs whether or not either statement was
    // ever prepared.
    sqlite3_finalize(insertStatement_);
    sqlite3_finalize(configStatement_);
    insertStatement_ = nullptr;
    configStatement_ = nullptr;
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
}

void STANTOStore::close() { closeDB(); }

void STANTOStore::deleteDB()
{
    std::lock_guard lock(lock_);
    closeDB();
    const std::string path = databasePath();
    auto& files = platform::NSFileManager::defaultManager();
    if (files.fileExistsAtPath(path))
        if (auto removed = files.removeItemAtPath(path); !removed.hasValue())
            stantoDebugLog("Delete database failed reason:%@", removed.error().localizedDescription());
    // SQLite's side files go too, so a fresh database never meets a stale journal.
    for (const char* suffix : { "-journal", "-wal", "-shm" })
        if (files.fileExistsAtPath(path + suffix))
            (void)files.removeItemAtPath(path + suffix);
}

bool STANTOStore::isDamaged(int result) { return result == SQLITE_CORRUPT || result == SQLITE_NOTADB; }

void STANTOStore::recoverFrom(int result)
{
    // A damaged file is replaced by an empty database; recovering runs the create statements,
    // which must not start a second recovery.
    if (!isDamaged(result) || recovering_)
        return;
    recovering_ = true;
    deleteDB();
    if (getDB())
        initDB();
    recovering_ = false;
}

// Runs one statement to completion, stepping past any rows; gives SQLITE_OK when it finishes, the
// SQLite code on failure, or -1 with no database. Values bind in order to parameters 1, 2 and on.
int STANTOStore::updateDatabase(const std::string& statement, const std::vector<Value>& values)
{
    std::lock_guard lock(lock_);
    if (!getDB())
        return -1;
    sqlite3_stmt* prepared = nullptr;
    int result = sqlite3_prepare_v2(db_, statement.c_str(), static_cast<int>(statement.size()), &prepared, nullptr);
    if (result == SQLITE_OK) {
        for (size_t i = 0; i < values.size(); ++i)
            stantoBind(prepared, static_cast<int>(i + 1), values[i]);
        do
            result = sqlite3_step(prepared);
        while (result == SQLITE_ROW);
        if (result == SQLITE_DONE)
            result = SQLITE_OK;
    }
    sqlite3_finalize(prepared);
    if (result != SQLITE_OK) {
        stantoDebugLog("Failed to execute sql:%s for reason:%s", statement, std::string(sqlite3_errmsg(db_)));
        recoverFrom(result);
    }
    return result;
}

std::optional<std::vector<STANTOStore::Row>> STANTOStore::query(const std::string& statement,
    const std::vector<Value>& values)
{
    std::lock_guard lock(lock_);
    if (!getDB())
        return std::nullopt;
    sqlite3_stmt* prepared = nullptr;
    int result = sqlite3_prepare_v2(db_, statement.c_str(), static_cast<int>(statement.size()), &prepared, nullptr);
    std::vector<Row> rows;
    if (result == SQLITE_OK) {
        for (size_t i = 0; i < values.size(); ++i)
            stantoBind(prepared, static_cast<int>(i + 1), values[i]);
        while ((result = sqlite3_step(prepared)) == SQLITE_ROW) {
            // Rows whose first column is NULL are left out whole.
            if (sqlite3_column_type(prepared, 0) == SQLITE_NULL)
                continue;
            Row row;
            for (int column = 0; column < sqlite3_column_count(prepared); ++column) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(prepared, column));
                if (text)
                    row.emplace_back(std::string(text, static_cast<size_t>(sqlite3_column_bytes(prepared, column))));
                else
                    row.emplace_back(std::nullopt);
            }
            rows.push_back(std::move(row));
        }
    }
    sqlite3_finalize(prepared);
    // Any result but SQLITE_DONE, a failed prepare included, yields nothing; a query with no rows
    // yields an empty vector.
    if (result != SQLITE_DONE) {
        stantoDebugLog("Failed to execute sql:%s for reason:%s", statement, std::string(sqlite3_errmsg(db_)));
        recoverFrom(result);
        return std::nullopt;
    }
    return rows;
}

void STANTOStore::recount()
{
    numStoredEvents_ = getStoredEventsNum();
    stantoDebugLog("%d unsent events.", numStoredEvents_.load());
}

std::uint32_t STANTOStore::getStoredEventsNum()
{
    // Counts waiting rows only; rows taken by a batch in flight are not included.
    const auto rows = query("select count(*) from events where status=?", { std::int64_t { kWaiting } });
    if (!rows || rows->empty() || rows->front().empty())
        return 0;
    return static_cast<std::uint32_t>(stantoColumnInteger(rows->front().front()));
}

void STANTOStore::launch()
{
    enqueue([](STANTOStore& self) {
        std::lock_guard lock(self.lock_);
        if (!self.getDB())
            return;
        // Rows still marked sending when the store launches go back to waiting, so a later batch
        // loads them again.
        self.updateDatabase("update events set status=?  where status = ?",
            { std::int64_t { kWaiting }, std::int64_t { kSending } });
        self.recount();
    });
}

void STANTOStore::storeEvent(std::shared_ptr<STANTOEvent> event, std::function<void()> CB)
{
    bool schedule = false;
    {
        std::lock_guard lock(pendingMutex_);
        // The first event since the last write schedules one write and later ones only join the
        // list; three events stored before the queue runs go out in one write and one transaction.
        pendingInserts_.push_back({ std::move(event), std::move(CB) });
        schedule = !insertsScheduled_;
        insertsScheduled_ = true;
    }
    if (schedule)
        enqueue([](STANTOStore& self) { self.writePendingInserts(); });
}

void STANTOStore::writePendingInserts()
{
    std::vector<PendingInsert> inserts;
    {
        std::lock_guard lock(pendingMutex_);
        // The list is taken and the flag cleared together, so an event arriving after this point
        // schedules a new write rather than being left behind.
        inserts.swap(pendingInserts_);
        insertsScheduled_ = false;
    }
    const auto config = STANTOConfig::getInstance();
    {
        std::lock_guard lock(lock_);
        const bool open = getDB();
        // A transaction is opened only for more than one insert and only when none is already
        // open.
        const bool together = open && inserts.size() > 1 && sqlite3_get_autocommit(db_);
        if (together)
            updateDatabase("BEGIN TRANSACTION");
        for (auto& insert : inserts) {
            // At the cap, the rows with the smallest ts are deleted before the insert; several
            // rows sharing that second all go.
            if (numStoredEvents_ >= config->maxStoreEventCount()) {
                stantoDebugLog("Too many events stored in db, erase oldest event");
                updateDatabase("delete from events where ts in (select min(ts) from events)");
            }
            const std::string text = insert.event->toJsonString(false);
            // An empty text is no event: a batch holding it would be no JSON array.
            if (text.empty())
                continue;
            const size_t length = platform::NSString::length(text);
            // Events of type 3 are kept whatever their length; others longer than the limit,
            // counted as the platform string counts characters, are skipped.
            if (length > config->maxReportEventLength() && insert.event->getType() != 3) {
                stantoDebugLog("[ERROR]Too large event content length to report:%lu",
                    static_cast<unsigned long>(length));
                continue;
            }
            if (db_ && insertEvent(text, insert.event->ts) == SQLITE_DONE)
                ++numStoredEvents_;
        }
        // Closed only if the transaction is still open; a recovery in between would have replaced
        // the connection.
        if (together && db_ && !sqlite3_get_autocommit(db_))
            updateDatabase("END TRANSACTION");
    }
    // Completions run after the lock is released and each after its event is released, whether or
    // not the event was stored.
    for (auto& insert : inserts) {
        insert.event.reset();
        if (insert.completion)
            insert.completion();
    }
}

// Reuses one prepared insert across calls; a failed prepare or step discards it so the next call
// prepares afresh. Gives SQLITE_DONE on success, not SQLITE_OK as updateDatabase does.
int STANTOStore::insertEvent(const std::string& content, std::uint32_t ts)
{
    std::lock_guard lock(lock_);
    if (!insertStatement_) {
        const int prepared = sqlite3_prepare_v2(db_, kInsertEvent, -1, &insertStatement_, nullptr);
        if (prepared != SQLITE_OK) {
            stantoDebugLog("Failed to prepare insert events");
            sqlite3_finalize(insertStatement_);
            insertStatement_ = nullptr;
            recoverFrom(prepared);
            return prepared;
        }
    }
    stantoBind(insertStatement_, 1, content);
    sqlite3_bind_int64(insertStatement_, 2, kWaiting);
    sqlite3_bind_int64(insertStatement_, 3, 0);
    sqlite3_bind_int64(insertStatement_, 4, ts);
    const int result = sqlite3_step(insertStatement_);
    if (result != SQLITE_DONE) {
        sqlite3_finalize(insertStatement_);
        insertStatement_ = nullptr;
        stantoDebugLog("Failed to exec satement to insert events.");
        recoverFrom(result);
        return result;
    }
    // Clearing and resetting ready the kept statement for the next bind.
    sqlite3_clear_bindings(insertStatement_);
    sqlite3_reset(insertStatement_);
    return result;
}

int STANTOStore::replaceConfig(const STANTODataConfig& config)
{
    std::lock_guard lock(lock_);
    if (!getDB())
        return -1;
    // Kept and reused like the insert; "replace" keys on type, so a config of the same type
    // overwrites the earlier row.
    if (!configStatement_) {
        const int prepared = sqlite3_prepare_v2(db_, kReplaceConfig, -1, &configStatement_, nullptr);
        if (prepared != SQLITE_OK) {
            stantoDebugLog("Failed to prepare replace configs");
            sqlite3_finalize(configStatement_);
            configStatement_ = nullptr;
            recoverFrom(prepared);
            return prepared;
        }
    }
    sqlite3_bind_int64(configStatement_, 1, config.type);
    stantoBind(configStatement_, 2, config.content);
    stantoBind(configStatement_, 3, config.md5);
    sqlite3_bind_int64(configStatement_, 4, config.version);
    const int result = sqlite3_step(configStatement_);
    if (result != SQLITE_DONE) {
        sqlite3_finalize(configStatement_);
        configStatement_ = nullptr;
        stantoDebugLog("Failed to exec satement to insert configs.");
        recoverFrom(result);
        return result;
    }
    sqlite3_clear_bindings(configStatement_);
    sqlite3_reset(configStatement_);
    return result;
}

void STANTOStore::sendCachedEvents(std::int32_t limit)
{
    enqueue([limit](STANTOStore& self) { self.sendBatch(limit); });
}

void STANTOStore::loadCachedEvents(std::vector<STANTOStoreEvent>& events)
{
    // At most maxLoadEventCount waiting rows, lowest ts first with event_id breaking ties; rows
    // without content or of another column count are skipped.
    const auto rows = query("select event_id, content, status, send_count,ts from events where status = ? order by ts, "
                            "event_id limit ?",
        { std::int64_t { kWaiting }, std::int64_t { STANTOConfig::getInstance()->maxLoadEventCount() } });
    if (!rows)
        return;
    for (const auto& row : *rows) {
        if (row.size() != 5 || !row[1])
            continue;
        events.push_back({ static_cast<std::uint32_t>(stantoColumnInteger(row[0])), *row[1],
            static_cast<std::uint32_t>(stantoColumnInteger(row[2])),
            static_cast<std::uint32_t>(stantoColumnInteger(row[3])),
            static_cast<std::uint32_t>(stantoColumnInteger(row[4])) });
    }
}

void STANTOStore::sendBatch(std::int32_t limit)
{
    // Returns at once while statistics are off or no waiting row is counted, which is also how the
    // repeated sends below come to an end.
    if (!STANTOConfig::getInstance()->statEnable() || numStoredEvents_ == 0)
        return;
    std::vector<STANTOStoreEvent> batch;
    loadCachedEvents(batch);
    // Marked in this same step, so no later load hands the rows out again while they travel.
    changeRows(batch, [this](const STANTOStoreEvent& row) {
        return updateDatabase("update events set status = ? where event_id = ?",
            { std::int64_t { kSending }, std::int64_t { row.eventId } });
    });
    if (batch.empty())
        return;
    recount();
    std::vector<std::string> texts;
    texts.reserve(batch.size());
    for (const auto& row : batch)
        texts.push_back(row.content);
    // The rows' texts go out as one upload; the batch itself travels in the answer so its rows can
    // be deleted or retried.
    STANTODispatcher::getInstance()->send(std::move(texts),
        [self = shared_from_this(), batch = std::move(batch), limit](bool accepted) mutable {
            // The dispatcher answers on its own queue; the rows change on the store's.
            self->enqueue([batch = std::move(batch), limit, accepted](STANTOStore& store) mutable {
                if (!accepted) {
                    store.updateSendFailedEvents(std::move(batch));
                    return;
                }
                const auto size = static_cast<std::int32_t>(batch.size());
                // After the delete, a negative limit keeps sending until nothing waits; with limit
                // 30 and 20 sent the next call asks for 10; a batch that filled its limit sends
                // another only while at least that many still wait; limit 0 stops.
                store.deleteEvents(std::move(batch), [&store, limit, size] {
                    // Runs on the queue inside the deletion, with the store held by it.
                    if (limit < 0)
                        store.sendBatch(-1);
                    else if (limit > 0 && size < limit)
                        store.sendBatch(limit - size);
                    else if (limit > 0 && store.numStoredEvents_ >= static_cast<std::uint32_t>(limit))
                        store.sendBatch(limit);
                });
            });
        });
}

bool STANTOStore::changeRows(const std::vector<STANTOStoreEvent>& events,
    const std::function<int(const STANTOStoreEvent&)>& change)
{
    std::lock_guard lock(lock_);
    if (events.empty() || !getDB())
        return false;
    // Stops at the first change that fails and rolls back any transaction it opened; false for no
    // rows, no database or any failure.
    const bool together = events.size() > 1 && sqlite3_get_autocommit(db_);
    if (together)
        updateDatabase("BEGIN TRANSACTION");
    bool ok = true;
    for (const auto& row : events)
        if (change(row) != SQLITE_OK) {
            ok = false;
            break;
        }
    if (together && db_ && !sqlite3_get_autocommit(db_))
        updateDatabase(ok ? "END TRANSACTION" : "ROLLBACK");
    return ok;
}

void STANTOStore::updateEvents(std::vector<STANTOStoreEvent> events, std::uint32_t status)
{
    enqueue([events = std::move(events), status](STANTOStore& self) {
        self.changeRows(events, [&self, status](const STANTOStoreEvent& row) {
            return self.updateDatabase("update events set status = ? where event_id = ?",
                { std::int64_t { status }, std::int64_t { row.eventId } });
        });
        // Recounted afterwards, as rows set back to waiting change the count.
        self.recount();
    });
}

void STANTOStore::deleteEvents(std::vector<STANTOStoreEvent> events, std::function<void()> callback)
{
    // Called on the queue by the upload's answer, and from anywhere by others: the work is the
    // same, in place on the queue.
    auto work = [events = std::move(events), callback = std::move(callback)](STANTOStore& self) {
        self.changeRows(events, [&self](const STANTOStoreEvent& row) {
            return self.updateDatabase("delete from events where event_id = ?", { std::int64_t { row.eventId } });
        });
        self.recount();
        if (callback)
            callback();
    };
    // Run in place when already on the queue, so the callback follows the deletion in the same
    // step.
    if (queue_->isCurrent())
        work(*this);
    else
        enqueue(std::move(work));
}

void STANTOStore::updateSendFailedEvents(std::vector<STANTOStoreEvent> events)
{
    auto work = [events = std::move(events)](STANTOStore& self) {
        const std::uint32_t retries = STANTOConfig::getInstance()->maxSendRetryCount();
        self.changeRows(events, [&self, retries](const STANTOStoreEvent& row) {
            // With 3 allowed tries, a row sent once before goes back to waiting with send_count 2,
            // and one sent twice before reaches 3 and is deleted.
            const std::uint32_t count = row.sendCount + 1;
            if (count < retries)
                return self.updateDatabase("update events set status=?,send_count=? where event_id = ?",
                    { std::int64_t { kWaiting }, std::int64_t { count }, std::int64_t { row.eventId } });
            return self.updateDatabase("delete from events where event_id = ?", { std::int64_t { row.eventId } });
        });
        self.recount();
    };
    if (queue_->isCurrent())
        work(*this);
    else
        enqueue(std::move(work));
}

void STANTOStore::storeUser(const STANTOUser& user)
{
    enqueue([user](STANTOStore& self) {
        // Only updates an existing row; the row is made by the first loadUserOnQueue.
        self.updateDatabase("update user set user_type=?, app_ver=?, ts=? where uid=?",
            { std::int64_t { user.userType }, user.appVer, std::int64_t { user.tagTime }, user.uid });
    });
}

std::optional<STANTOUser> STANTOStore::loadUser()
{
    // Run in place when already on the queue, so a synchronous call never waits on its own queue.
    if (queue_->isCurrent())
        return loadUserOnQueue();
    std::optional<STANTOUser> user;
    queue_->sync([this, &user] { user = loadUserOnQueue(); });
    return user;
}

std::optional<STANTOUser> STANTOStore::loadUserOnQueue()
{
    const auto rows = query("select uid,user_type,app_ver,ts from user");
    if (!rows)
        return std::nullopt;
    // An empty table gets a first record: the device id, user type 0, the app version and the
    // current second.
    if (rows->empty()) {
        const auto& env = STANTOHelper::getInstance()->getEnv();
        STANTOUser user { env.deviceid, 0, env.app_version, storeNow() };
        updateDatabase("insert into user values(?, ?, ?, ?)",
            { user.uid, std::int64_t { 0 }, user.appVer, std::int64_t { user.tagTime } });
        return user;
    }
    // More than one row, or a row of another shape, gives nothing.
    if (rows->size() != 1 || rows->front().size() != 4)
        return std::nullopt;
    const auto& row = rows->front();
    return STANTOUser { row[0].value_or(""), static_cast<std::int32_t>(stantoColumnInteger(row[1])),
        row[2].value_or(""), static_cast<std::uint32_t>(stantoColumnInteger(row[3])) };
}

std::string STANTOStore::getSTANTOOpenUDID()
{
    const auto rows = query("select uid from user limit 1");
    if (!rows || rows->empty() || rows->front().empty())
        return {};
    // The first stored uid, or empty text when there is none or the query fails.
    return rows->front().front().value_or("");
}

void STANTOStore::storeConfig(const STANTODataConfig& config)
{
    enqueue([config](STANTOStore& self) { self.replaceConfig(config); });
}

void STANTOStore::loadConfig(const std::function<void(const STANTODataConfig&)>& block)
{
    const auto rows = query("select type, content, md5sum, version from config;");
    // Each row goes to the block in turn; missing text becomes "" and unreadable numbers 0, and
    // rows of another shape are skipped.
    if (!rows || !block)
        return;
    for (const auto& row : *rows) {
        if (row.size() != 4)
            continue;
        block({ static_cast<std::uint32_t>(stantoColumnInteger(row[0])), row[1].value_or(""), row[2].value_or(""),
            static_cast<std::uint32_t>(stantoColumnInteger(row[3])) });
    }
}
