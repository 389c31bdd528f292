#pragma once

// The KW application id in its two other forms: the connection id (the id as an unsigned decimal
// number, leading zeros dropped) and the MKW id ("KW" and the mapped number as eight upper-case
// hexadecimal digits). One record per application process holds the last conversion; every
// converter reads and writes it.
//
// `convertKWAppId` is the conversion alone, for callers outside any process (the URL schemes an
// application declares at install).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct KWAppIdForms {
    std::string connectionAppId;
    std::string mkwAppId;
};

struct CTXAppidRow {
    std::uint32_t mappedId = 0;
    std::uint32_t givenId = 0;
};

// Nothing unless the text is at most ten ASCII digits (the empty text reads as 0) whose number
// fits 32 bits unsigned. The number is looked up in the table (the first row of its given id
// wins, a row whose given id is 0 ends the walk); an id the table lacks maps to itself.
std::optional<KWAppIdForms> convertKWAppId(std::string_view appId);

class CTXAppidConvert {
public:
    // 1 and the record filled, or 0 and the record empty.
    static int InitWithAppId(const char* appId);
    static int IsConnectionAppId(const char* appId);
    // The table of {mapped id, given id} rows, ending with {0, 0}.
    static const std::vector<CTXAppidRow>& GetAppIdTable();
    // The table tests install in place of the shipped one; an empty list restores it.
    static void setAppIdTableForTesting(std::vector<CTXAppidRow> rows);

    CTXAppidConvert() = delete;
};

class TXAppidConvert {
public:
    bool InitWithAppId(const std::optional<std::string>& appId);
    // Nothing while the record's connection id is empty.
    std::optional<std::string> GetConnectionAppId() const;
    std::optional<std::string> GetMKWAppId() const;
};
