#pragma once

// What the tests of the local stores share: a signed-in phone whose application's process is
// current on the main thread, as it is for the application's own code; the store time fixed
// through the server-time record, as a login records it; the rows of a table as the application's
// database holds them, for every account; and the time texts the stores read.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/CurrentServerTimeManager.h"
#include "harness/HangGuard.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/libs/LKDBHelper.h"
#include "tests/Common/SignedInPhone.h"

namespace fieldlark::test {

// The signed-in promoter of the store tests.
inline constexpr char kStorePin[] = "promoter_pin";
inline constexpr char kStoreAccount[] = "promoter";

// The store time the tests start from: 2026-01-01 00:00:00 UTC, a whole minute in every zone.
inline constexpr double kStoreNow = 1767225600;
inline constexpr double kDay = 86400;
// Rows older than this by the store time are too old.
inline constexpr double kAgeLimit = 15 * kDay;
// What a database file holds when something other than SQLite wrote it.
inline constexpr char kNotADatabase[] = "not a database\n\x01\x02\x03 at all";

class StorePhone {
public:
    StorePhone(std::optional<std::string> pin, std::optional<std::string> account)
        : phone_(std::move(pin), std::move(account))
    {
        enterApplication();
        recordLogin(kStoreNow);
    }

    SignedInPhone& phone() { return phone_; }

    // A login of the given user: the time record is bound to the new pin and the login's server
    // time is recorded, which the stores take as the present from then on.
    void signIn(std::optional<std::string> pin, std::optional<std::string> account, double storeTime = kStoreNow)
    {
        phone_.signIn(std::move(pin), std::move(account));
        recordLogin(storeTime);
    }

    // Ends the application's process and launches it again, still signed in; the new process is
    // current, and its server-time record is unbound until the next `signIn`.
    void relaunch()
    {
        scope_.reset();
        phone_.terminate();
        phone_.launch();
        enterApplication();
    }

    // The application's database file, written and read as bytes, behind the stores' backs.
    std::filesystem::path databaseFile() const
    {
        return phone_.applicationContext()->sandboxRoot() / "Documents" / "db" / "LKDB.db";
    }
    void writeDatabaseFile(const std::string& bytes) const
    {
        std::filesystem::create_directories(databaseFile().parent_path());
        std::ofstream(databaseFile(), std::ios::binary) << bytes;
    }
    std::string databaseFileBytes() const
    {
        std::ifstream file(databaseFile(), std::ios::binary);
        return { std::istreambuf_iterator<char>(file), {} };
    }

    // The rows of a table matching `where`, of every account, read from the application's database.
    template <class Row>
    static std::vector<std::shared_ptr<Row>> storedRows(const platform::LKDBWhere& where = {})
    {
        return platform::LKDBHelper::getUsingLKDBHelper()->search<Row>(where, "", 0, 0);
    }

    // Writes a row straight into the application's database, as an earlier run of the application
    // left it.
    template <class Row>
    static void plantRow(const Row& row)
    {
        const auto helper = platform::LKDBHelper::getUsingLKDBHelper();
        ASSERT_TRUE(helper->createTable<Row>());
        ASSERT_TRUE(helper->upsertToDB(row));
    }

    template <class Row>
    static std::shared_ptr<Row> storedRow(const std::string& waybillCode)
    {
        const auto rows = storedRows<Row>({ "waybillCode = ?", { waybillCode } });
        return rows.empty() ? nullptr : rows.front();
    }

    template <class Row>
    static std::vector<std::string> waybillsOf(const std::vector<std::shared_ptr<Row>>& rows)
    {
        std::vector<std::string> waybills;
        for (const auto& row : rows)
            waybills.push_back(row->waybillCode().value_or("(none)"));
        return waybills;
    }

    // Opens a store through `open` and waits until the purge of the opening has deleted the row
    // `gone`: the purge judges and deletes in one transaction, so every other row it deletes is
    // gone by then too.
    template <class Row>
    static void openUntilPurged(const std::function<void()>& open, const std::string& gone)
    {
        open();
        ASSERT_TRUE(waitUntil([&] { return !storedRow<Row>(gone); }));
    }

    // Runs the main loop until `predicate` holds, for work the stores hand to a background queue.
    static bool waitUntil(const std::function<bool()>& predicate) { return fieldlark::test::runUntil(predicate); }

    // `seconds` since 1970 written as the stores read it, in the device's time zone.
    static std::string timeText(double seconds, const char* format = "yyyy-MM-dd HH:mm")
    {
        platform::NSDateFormatter formatter;
        formatter.setDateFormat(format);
        return formatter.stringFromDate(platform::NSDate::dateWithTimeIntervalSince1970(seconds));
    }

    // Runs `check` once for each way a store ends up closed, on a fresh phone signed in as `pin`
    // and `account`: never opened; opened with no account or an empty one; opened over a database
    // file SQLite did not write; opened again after the user signed out, with a row of the waybill
    // `storedBefore` stored while it was open. `open` opens the store under test and `storeRow`
    // stores a row of a waybill in it. Whatever `check` does to the closed store, the database
    // file stays as the case left it and the row stored before stays.
    template <class Row>
    static void forEachClosedStore(const std::string& pin, const std::string& account,
        const std::function<void()>& open, const std::function<void(const std::string& waybill)>& storeRow,
        const std::function<void(const std::string& storedBefore)>& check)
    {
        const std::string storedBefore = "stored-before-closing";
        struct Case {
            const char* name;
            std::function<void(StorePhone&)> prepare;
            // The database file's bytes when SQLite did not write it.
            std::optional<std::string> fileBytes;
            bool hasRowBefore;
        };
        const Case cases[] = {
            { "never opened", [](StorePhone&) {}, {}, false },
            { "opened with no account",
                [&](StorePhone& phone) {
                    phone.signIn(pin, std::nullopt);
                    open();
                },
                {}, false },
            { "opened with an empty account",
                [&](StorePhone& phone) {
                    phone.signIn(pin, "");
                    open();
                },
                {}, false },
            { "opened over a file that is not SQLite",
                [&](StorePhone& phone) {
                    phone.writeDatabaseFile(kNotADatabase);
                    open();
                },
                kNotADatabase, false },
            { "opened again after the user signed out",
                [&](StorePhone& phone) {
                    open();
                    storeRow(storedBefore);
                    phone.signIn(std::nullopt, std::nullopt);
                    open();
                },
                {}, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            StorePhone phone { pin, account };
            c.prepare(phone);
            check(storedBefore);
            if (c.fileBytes) {
                EXPECT_EQ(phone.databaseFileBytes(), *c.fileBytes) << "the file is left as it was";
            }
            if (c.hasRowBefore) {
                EXPECT_TRUE(storedRow<Row>(storedBefore)) << "closing deletes nothing";
            }
        }
    }

private:
    static void recordLogin(double storeTime)
    {
        const auto times = CurrentServerTimeManager::sharedCurrentServerTimeManager();
        times->initCurrentPinTime();
        times->setCurrentServerTime(std::to_string(static_cast<long long>(storeTime * 1000)));
    }

    void enterApplication()
    {
        scope_.reset();
        scope_.emplace(phone_.applicationContext());
    }

    SignedInPhone phone_;
    std::optional<platform::ApplicationContext::Scope> scope_;
};

} // namespace fieldlark::test
