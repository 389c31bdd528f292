#pragma once

// What the three local stores (messages, delivery tasks, pickup tasks) share: one table of rows
// in the application's default database, every row tagged with the owning account, every query
// filtered on it. A table is closed until it is opened for a signed-in account with a usable
// database; while closed, writes do nothing, searches answer nothing and counts 0.
//
// Every value of a where-clause is bound, the account included: an account such as "o'brien"
// sees exactly its own rows. Rows without a usable primary key are not stored.
//
// A store owns its table and lives on the main thread; the purge at opening runs on the
// object-relational layer's background queue and judges and deletes in one transaction, so a row
// the main thread rewrote in between is judged as it is then.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/libs/LKDBHelper.h"

template <class Row>
class LocalTable {
public:
    using RowPointer = std::shared_ptr<Row>;
    using AgeTest = std::function<bool(const Row&)>;
    using KeyTest = std::function<bool(const Row&)>;

    // `usableKey` tells a row whose primary key can identify it.
    explicit LocalTable(KeyTest usableKey)
        : usableKey_(std::move(usableKey))
    {
    }

    // Opens the table for `account` in the application's default database; stays (or becomes)
    // closed without an account or a usable database.
    void open(const std::optional<std::string>& account)
    {
        account_.reset();
        helper_ = platform::LKDBHelper::getUsingLKDBHelper();
        if (!account || account->empty() || !helper_ || !helper_->isOpen() || !helper_->template createTable<Row>()) {
            helper_.reset();
            return;
        }
        account_ = account;
    }

    bool isOpen() const { return helper_ && account_; }
    const std::optional<std::string>& account() const { return account_; }

    // Updates the row of the same primary key when one exists and inserts it otherwise, unless it
    // is too old; answers whether it was stored.
    bool store(const Row& row, bool tooOld)
    {
        if (!isOpen() || tooOld || !hasUsableKey(row))
            return false;
        return helper_->upsertToDB(row);
    }

    bool exists(const Row& row) { return isOpen() && hasUsableKey(row) && helper_->isExistsModel(row); }

    bool remove(const Row& row) { return isOpen() && hasUsableKey(row) && helper_->deleteToDB(row); }

    // The current account's rows matching `clause` (with ? placeholders; empty: all of them).
    std::vector<RowPointer> rows(const std::string& clause, std::vector<platform::LKDBValue> arguments,
        const std::string& orderBy, int offset, int limit)
    {
        if (!isOpen())
            return {};
        return helper_->template search<Row>(ownWhere(clause, std::move(arguments)), orderBy, offset, limit);
    }

    // The same, searched on the layer's background queue; `result` is called there. A closed table
    // answers an empty list.
    void rowsAsync(const std::string& clause, std::vector<platform::LKDBValue> arguments, const std::string& orderBy,
        int offset, int limit, std::function<void(std::vector<RowPointer>)> result)
    {
        if (!isOpen()) {
            platform::DispatchQueue::globalQueue()->async([result = std::move(result)] { result({}); });
            return;
        }
        helper_->template searchAsync<Row>(ownWhere(clause, std::move(arguments)), orderBy, offset, limit,
            std::move(result));
    }

    int count(const std::string& clause, std::vector<platform::LKDBValue> arguments)
    {
        if (!isOpen())
            return 0;
        return helper_->template rowCount<Row>(ownWhere(clause, std::move(arguments)));
    }

    // Writes through the database the table is open on when it is made: a later opening of the
    // table does not redirect it, so work on another thread may hold one.
    class Writer {
    public:
        Writer(std::shared_ptr<platform::LKDBHelper> helper, KeyTest usableKey)
            : helper_(std::move(helper))
            , usableKey_(std::move(usableKey))
        {
        }
        bool exists(const Row& row) { return hasKey(row) && helper_->isExistsModel(row); }
        bool store(const Row& row) { return hasKey(row) && helper_->upsertToDB(row); }

    private:
        bool hasKey(const Row& row) const { return !usableKey_ || usableKey_(row); }

        std::shared_ptr<platform::LKDBHelper> helper_;
        KeyTest usableKey_;
    };

    // Runs `block` on the layer's background queue inside one transaction, committed when it
    // answers true and rolled back otherwise, then `done` there with whether it committed: many
    // rows cost one commit, and a process killed meanwhile leaves all of them or none. A closed
    // table runs no block and answers false.
    void writeInTransactionAsync(std::function<bool(Writer& writer)> block, std::function<void(bool committed)> done)
    {
        std::optional<Writer> writer;
        if (isOpen())
            writer.emplace(helper_, usableKey_);
        platform::DispatchQueue::globalQueue()->async(
            [helper = helper_, writer = std::move(writer), block = std::move(block), done = std::move(done)]() mutable {
                const bool committed = writer && helper->executeInTransaction([&] { return block(*writer); });
                if (done)
                    done(committed);
            });
    }

    // Deletes the current account's rows that `tooOld` judges too old, on the layer's background
    // queue, judging and deleting in one transaction.
    void purge(AgeTest tooOld)
    {
        if (!isOpen())
            return;
        platform::DispatchQueue::globalQueue()->async(
            [helper = helper_, where = ownWhere({}, {}), tooOld = std::move(tooOld)] {
                helper->executeInTransaction([&] {
                    const int all = helper->template rowCount<Row>({});
                    for (const RowPointer& row : helper->template search<Row>(where, {}, 0, all)) {
                        if (tooOld(*row))
                            helper->deleteToDB(*row);
                    }
                    return true;
                });
            });
    }

private:
    platform::LKDBWhere ownWhere(const std::string& clause, std::vector<platform::LKDBValue> arguments) const
    {
        platform::LKDBWhere where;
        where.clause = clause.empty() ? "appertainUser = ?" : "(" + clause + ") AND appertainUser = ?";
        where.arguments = std::move(arguments);
        where.arguments.emplace_back(*account_);
        return where;
    }

    bool hasUsableKey(const Row& row) const { return !usableKey_ || usableKey_(row); }

    KeyTest usableKey_;
    std::shared_ptr<platform::LKDBHelper> helper_;
    std::optional<std::string> account_;
};
