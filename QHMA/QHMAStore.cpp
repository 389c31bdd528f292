// The facade's local store: ".QHMA.sqlite" in Documents, one table of network-abnormal reports and
// one of page views and clicks, each capped at 10,000 rows, kept until an upload is acknowledged.
//
// An insert makes the event JSON at once and hands it to the store's writer: one operation on
// the operation queue that writes every event waiting by then in one transaction, so a burst of
// events costs one commit. The cap is still tested for each event before its insert, against a
// count read at the start of the transaction and kept in step with the transaction's own inserts.
// A committed row survives the process; an event not yet written when the process ends is lost,
// as one still waiting to be recorded is.

#include "QHMA/QHMA.h"

#include <map>

#include "QHMA/MAStrategy.h"
#include "QHMA/MAUtils.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSStringNumbers.h"

namespace {

constexpr char kQHMAStoreCreateNetworkAbnormal[] = "CREATE TABLE if not exists 'networkabnormal' ('id' INTEGER NOT "
                                                   "NULL PRIMARY KEY AUTOINCREMENT, 'occurTime' integer NOT NULL, "
                                                   "'data' text NULL)";
constexpr char kQHMAStoreCreatePerformancePV[] = "CREATE TABLE if not exists 'performancepv' ('id' INTEGER NOT NULL "
                                                 "PRIMARY KEY AUTOINCREMENT, 'type' varchar(8) not null, 'occurTime' "
                                                 "integer not null, 'data' text NULL)";
constexpr char kQHMAStoreInsertNetworkAbnormal[] = "insert into 'networkabnormal' ('occurTime', 'data') values (?, ?)";
constexpr char kQHMAStoreInsertPerformancePV[]
    = "insert into 'performancepv' ('type', 'occurTime', 'data') values (?, ?, ?)";

bool qhmaStoreIsPerformancePV(const std::string& table) { return table == QHMA::kPerformancePVTable; }

long long qhmaStoreRowCount(MAFMDatabase& db, const std::string& table)
{
    const auto rows = db.executeQuery("SELECT COUNT(*) FROM " + table);
    if (!rows || !rows->next())
        return 0;
    return rows->longLongIntForColumnIndex(0);
}

// Whether a stored text is one JSON object, checked without building it.
bool qhmaStoreIsObjectText(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && text[first] == '{' && nlohmann::json::accept(text);
}

} // namespace

nlohmann::json QHMAStoredEvent::event() const
{
    auto parsed = platform::NSJSONSerialization::JSONObjectWithData(json);
    return parsed.hasValue() && parsed.value().is_object() ? std::move(parsed).value() : nlohmann::json::object();
}

void QHMA::openStore()
{
    // An ended process touches its files no more, so an instance asked for after the end (it
    // lives only as long as its caller) opens nothing.
    if (const auto process = platform::Process::current(); process && process->hasEnded())
        return;
    const auto documents = platform::NSSearchPathForDirectoriesInDomains(platform::NSDocumentDirectory,
        platform::NSUserDomainMask, true);
    if (documents.empty())
        return;
    const std::filesystem::path path = std::filesystem::path(documents.front()) / kDatabaseFileName;
    databaseQueue_ = MAFMDatabaseQueue::databaseQueueWithPath(path);
    debugLog("database path is %@", path.string());
    databaseQueue_->inDatabase([&](MAFMDatabase& db) {
        if (!db.executeUpdate(kQHMAStoreCreateNetworkAbnormal))
            debugLog("error when creating table %@", std::string(kNetworkAbnormalTable));
        if (!db.executeUpdate(kQHMAStoreCreatePerformancePV))
            debugLog("error when creating table %@", std::string(kPerformancePVTable));
    });
}

void QHMA::insertNetworkAbnormalWithData(const nlohmann::json& data)
{
    insertWithData(data, kNetworkAbnormalTable, "");
}

void QHMA::insertPerformancePVWithData(const nlohmann::json& data, const std::string& type)
{
    insertWithData(data, kPerformancePVTable, type);
}

void QHMA::insertWithData(const nlohmann::json& data, const std::string& table, const std::string& type)
{
    if (!data.is_object() || data.empty())
        return;
    const bool performance = qhmaStoreIsPerformancePV(table);
    if (!performance)
        debugLog("insert Network Data start");
    long long occurTime = static_cast<long long>(platform::NSDate::date().timeIntervalSince1970());
    if (data.contains("occurTime"))
        occurTime = platform::NSString::integerValue(wrapString(data["occurTime"]));
    auto json = MAUtils::stringFromJson(data);
    if (!json) {
        debugLog(performance ? "json serialization failed for %@" : "json serialization for %@ failed", data);
        return;
    }
    {
        std::lock_guard lock(writeMutex_);
        pendingWrites_.push_back({ table, type, occurTime, std::move(*json) });
    }
    scheduleWrite();
}

void QHMA::scheduleWrite()
{
    {
        std::lock_guard lock(writeMutex_);
        if (writeScheduled_ || pendingWrites_.empty())
            return;
        writeScheduled_ = true;
    }
    enqueue(operateQueue_, [](QHMA& self) { self.writePending(); });
}

void QHMA::writePending()
{
    std::vector<PendingWrite> writes;
    {
        std::lock_guard lock(writeMutex_);
        writes.swap(pendingWrites_);
        writeScheduled_ = false;
    }
    if (writes.empty() || !databaseQueue_)
        return;
    bool checkAfterwards = false;
    const auto committed = databaseQueue_->inTransaction([&](MAFMDatabase& db, bool&) {
        std::map<std::string, long long> counts;
        for (const auto& write : writes) {
            const bool performance = qhmaStoreIsPerformancePV(write.table);
            auto counted = counts.find(write.table);
            if (counted == counts.end())
                counted = counts.emplace(write.table, qhmaStoreRowCount(db, write.table)).first;
            // A full table drops the event; the send check still runs so an upload can make room.
            if (static_cast<unsigned long long>(counted->second) >= static_cast<unsigned long long>(kMaxRowsPerTable)) {
                checkAfterwards = true;
                continue;
            }
            debugLog(performance ? "insert pv data to db " : "insert network data to db ");
            const bool inserted = performance
                ? db.executeUpdate(kQHMAStoreInsertPerformancePV, { write.type, write.occurTime, write.json })
                : db.executeUpdate(kQHMAStoreInsertNetworkAbnormal, { write.occurTime, write.json });
            if (!inserted) {
                debugLog(performance ? "record data failed with data %@" : "record network failed with data %@",
                    write.json);
                continue;
            }
            ++counted->second;
            checkAfterwards = true;
        }
    });
    if (!committed.hasValue() || !committed.value()) {
        debugLog("record data failed: %@",
            committed.hasValue() ? std::string("rolled back") : committed.error().description());
        return;
    }
    if (checkAfterwards)
        enqueue(operateQueue_, [](QHMA& self) { self.checkAndSendData(); });
}

void QHMA::queryAndSendNetworkAbnormalData() { queryAndSend(kNetworkAbnormalTable); }

void QHMA::queryAndSendPerformancePVData() { queryAndSend(kPerformancePVTable); }

void QHMA::queryAndSend(const std::string& table)
{
    const bool performance = qhmaStoreIsPerformancePV(table);
    MAStrategy& strategy = performance ? *performancePVStrategy_ : *networkAbnormalStrategy_;
    if (performance)
        debugLog("Begin queryAndSendPerformancePVData, status:%d", strategy.isSendingData() ? 1 : 0);
    // A batch already on its way, or rows being deleted, keep the table to themselves.
    if (strategy.isDeletingData() || !strategy.beginSending())
        return;
    std::vector<QHMAStoredEvent> events;
    if (databaseQueue_) {
        const long long limit = strategy.getMinLinesByNetwork();
        databaseQueue_->inDatabase([&](MAFMDatabase& db) {
            const auto rows = db.executeQuery("select id, data from " + table + " order by id limit ?", { limit });
            if (!rows)
                return;
            while (rows->next()) {
                QHMAStoredEvent stored;
                stored.rowID = rows->longLongIntForColumnIndex(0);
                std::string text = rows->stringForColumnIndex(1).value_or("");
                if (qhmaStoreIsObjectText(text))
                    stored.json = std::move(text);
                events.push_back(std::move(stored));
            }
            rows->close();
        });
    }
    if (events.empty()) {
        strategy.setIsSendingData(false);
        return;
    }
    enqueue(operateQueue_, [performance, events = std::move(events)](QHMA& self) mutable {
        if (performance)
            self.sendPerformancePVData(std::move(events));
        else
            self.sendNetworkAbnormalData(std::move(events));
    });
}

void QHMA::removeSentDataByIDs(const std::vector<long long>& ids, const std::string& froMAble)
{
    // Only the store's own tables are named in a statement.
    if (froMAble != kNetworkAbnormalTable && froMAble != kPerformancePVTable)
        return;
    MAStrategy& strategy = qhmaStoreIsPerformancePV(froMAble) ? *performancePVStrategy_ : *networkAbnormalStrategy_;
    strategy.setIsDeletingData(true);
    strategy.setIsSendingData(false);
    // Row numbers only: the list is made of integers, so nothing of an event reaches the statement.
    std::string joined;
    for (const long long id : ids)
        joined += (joined.empty() ? "" : ",") + std::to_string(id);
    bool removed = false;
    if (!joined.empty() && databaseQueue_) {
        databaseQueue_->inDatabase([&](MAFMDatabase& db) {
            removed = db.executeUpdate("DELETE FROM " + froMAble + " where id in (" + joined + ")");
        });
    }
    strategy.setIsDeletingData(false);
    if (joined.empty())
        return;
    if (!removed) {
        debugLog("Remove data %@ failed from DB", joined);
        return;
    }
    debugLog("Remove data %@ success from DB", joined);
    enqueue(operateQueue_, [](QHMA& self) { self.checkAndSendData(); });
}

bool QHMA::handOverBatch(const std::string& table, const std::vector<QHMAStoredEvent>& events)
{
    BatchHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = batchHandler_;
    }
    if (!handler)
        return false;
    handler(table, events);
    return true;
}
