/*
 * Converts a KW application id text into its connection and MKW forms and keeps the last
 * conversion in one record per application process. That record is fetched through the application
 * context and guarded by its own mutex. convertKWAppId checks the digits, parses them into 64 bits
 * and refuses values above 32 bits. It then walks either a test-installed table or the shipped one
 * for a mapping before formatting both forms. The init calls clear the record before converting,
 * so any failure leaves it empty, and the getters answer nothing until a conversion succeeds.
 */
#include "src/KWApi/TXAppidConvert.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/foundation/ApplicationContext.h"

namespace {

// The shipped table maps no id: the vendor's rows are not part of this library, so every id
// maps to itself.
const std::vector<CTXAppidRow>& shippedAppIdTable()
{
    static const std::vector<CTXAppidRow> rows { { 0, 0 } };
    return rows;
}

struct AppIdTableOverride {
    std::mutex mutex;
    std::shared_ptr<const std::vector<CTXAppidRow>> rows;
};

AppIdTableOverride& appIdTableOverride()
{
    // A table of code like the shipped one, replaced only by tests.
    static AppIdTableOverride table;
    return table;
}

std::shared_ptr<const std::vector<CTXAppidRow>> currentAppIdTable()
{
    auto& table = appIdTableOverride();
    // The shared pointer is copied under the lock, so a concurrent setAppIdTableForTesting cannot
    // free the table while convertKWAppId is still walking it.
    std::lock_guard lock(table.mutex);
    return table.rows;
}

// The application process's record of its last conversion.
struct AppIdRecord {
    std::mutex mutex;
    std::string connectionAppId;
    std::string mkwAppId;
};

std::shared_ptr<AppIdRecord> appIdRecord()
{
    return platform::ApplicationContext::current()->shared<AppIdRecord>([] { return std::make_shared<AppIdRecord>(); });
}

bool initAppIdRecord(std::optional<std::string_view> appId);

bool isConnectionAppIdText(std::string_view text)
{
    // Ten digits is the most a 32-bit unsigned number needs; longer text is refused before
    // parsing, so the 64-bit accumulator cannot overflow.
    if (text.size() > 10)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

std::optional<KWAppIdForms> convertKWAppId(std::string_view appId)
{
    if (!isConnectionAppIdText(appId))
        return std::nullopt;
    std::uint64_t number = 0;
    // For example, "00042" gives 42, so the connection form is "42" and, when unmapped, the MKW
    // form is "KW0000002A".
    for (char c : appId)
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    // Ten digits may pass 32 bits; such an id names no KW application.
    if (number > 0xFFFFFFFFull)
        return std::nullopt;
    auto given = static_cast<std::uint32_t>(number);
    std::uint32_t mapped = given;
    auto installed = currentAppIdTable();
    // An installed test table takes the place of the shipped one; a null installed pointer means
    // none is installed.
    for (const auto& row : installed ? *installed : CTXAppidConvert::GetAppIdTable()) {
        // A zero given id marks the end, so an id of 0 (from "0" or the empty text) is never
        // matched and maps to itself.
        if (row.givenId == 0)
            break;
        if (row.givenId == given) {
            mapped = row.mappedId;
            break;
        }
    }
    char mkw[16];
    // "KW", eight hex digits and the terminator take 11 bytes, which fit the 16-byte buffer.
    std::snprintf(mkw, sizeof mkw, "KW%08X", mapped);
    return KWAppIdForms { std::to_string(given), mkw };
}

int CTXAppidConvert::IsConnectionAppId(const char* appId) { return appId && isConnectionAppIdText(appId) ? 1 : 0; }

int CTXAppidConvert::InitWithAppId(const char* appId)
{
    return initAppIdRecord(appId ? std::optional<std::string_view>(appId) : std::nullopt) ? 1 : 0;
}

namespace {
bool initAppIdRecord(std::optional<std::string_view> appId)
{
    auto record = appIdRecord();
    std::lock_guard lock(record->mutex);
    // The record is cleared first so that an absent or refused id leaves no earlier conversion for
    // the getters.
    record->connectionAppId.clear();
    record->mkwAppId.clear();
    if (!appId)
        return false;
    auto forms = convertKWAppId(*appId);
    if (!forms)
        return false;
    record->connectionAppId = forms->connectionAppId;
    record->mkwAppId = forms->mkwAppId;
    return true;
}
} // namespace

const std::vector<CTXAppidRow>& CTXAppidConvert::GetAppIdTable() { return shippedAppIdTable(); }

void CTXAppidConvert::setAppIdTableForTesting(std::vector<CTXAppidRow> rows)
{
    auto& table = appIdTableOverride();
    std::lock_guard lock(table.mutex);
    // An empty list drops the override, so lookups go back to the shipped table.
    if (rows.empty())
        table.rows.reset();
    else
        table.rows = std::make_shared<const std::vector<CTXAppidRow>>(std::move(rows));
}

bool TXAppidConvert::InitWithAppId(const std::optional<std::string>& appId)
{
    // The whole text, so that an id with a NUL inside is refused rather than cut short.
    return initAppIdRecord(appId ? std::optional<std::string_view>(*appId) : std::nullopt);
}

std::optional<std::string> TXAppidConvert::GetConnectionAppId() const
{
    auto record = appIdRecord();
    std::lock_guard lock(record->mutex);
    if (record->connectionAppId.empty())
        return std::nullopt;
    return record->connectionAppId;
}

std::optional<std::string> TXAppidConvert::GetMKWAppId() const
{
    auto record = appIdRecord();
    std::lock_guard lock(record->mutex);
    // The check uses the connection id, which init always sets together with the MKW id.
    if (record->connectionAppId.empty())
        return std::nullopt;
    return record->mkwAppId;
}
