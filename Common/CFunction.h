#pragma once

// The application's toolbox: class operations for the signed-in user's identity, the two standard
// alerts, date texts, text measuring and emptiness tests, the discount text of goods, the
// promoter's share links, the month list of the commission history, digests, the DES-and-Base64
// texts and fresh identifiers.
//
// The identity is read from the login library's client object, which the application delegate
// owns (AppDelegateInterface), at the moment of the call; the share link reads the promoter's code
// "tgid" that the home page keeps in the user defaults. Nothing here logs: the texts it handles
// include passwords' digests and tickets.
//
//   auto months = CFunction::getInteralArrayStartDate(platform::NSDate::date());
//   // {"2026-01", "2025-12", ..., "2015-04"}
//
// Class operations only; main thread (the alerts create views, `showMessage` relies on the main
// run loop to dismiss its alert).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/uikit/CGGeometry.h"

namespace platform {
class NSDate;
class UIAlertView;
class UIFont;
}

class CFunction {
public:
    CFunction() = delete;

    // The pin of the login library's current ticket record, as stored; nothing when there is none.
    static std::optional<std::string> getUserPinNoEncode();
    // The same pin percent-escaped with the platform's legacy URL rule: the `qhAccount` parameter
    // and the key of the per-user time record.
    static std::optional<std::string> getUserPin();
    // The login library client's account name: the owner of the local tables' rows.
    static std::optional<std::string> getUserAccount();
    // True when `getUserPin` answers a non-empty text.
    static bool getUserIsLogin();

    // An alert titled "提示" with the message and one button "确定".
    static void displayMessage(const std::string& message);
    // An alert titled "提示" with the message and no buttons, dismissed by itself 2 s later.
    static void showMessage(const std::string& message);
    // Dismisses the alert as if its cancel button were pressed; nothing for a null alert.
    static void dismissAlert(const std::shared_ptr<platform::UIAlertView>& alert);

    // The address without its leading administrative part: what follows the first "县", else the
    // first "区", else the first "市"; unchanged when it holds none of them; "" for nothing.
    static std::string cutAddress(const std::optional<std::string>& address);
    // "yyyy-MM-dd HH:mm:ss" in the device's time zone, and back (nothing when the text does not
    // match the pattern exactly).
    static std::string stringFromDate(const platform::NSDate& date);
    static std::optional<platform::NSDate> dateFromString(std::string_view text);
    // The size the text needs in the font within `contentSize`, wrapped from the line origin with
    // the font's leading, not rounded; zero for nothing.
    static platform::CGSize getTextSize(const std::optional<std::string>& text, const platform::UIFont& contentFont,
        platform::CGSize contentSize);
    // Without leading and trailing white space and line breaks.
    static std::optional<std::string> trimLeftAndRight(const std::optional<std::string>& text);
    // True for nothing, the JSON null and a text that is empty once trimmed; false for any other
    // value (a number, a text with a letter in it).
    static bool isEmptyForStr(const std::optional<nlohmann::json>& value);

    // The discount of a price against the market price: "优惠" when there is none to show,
    // "0折", "5折", "3.4折".
    static std::string showDiscontWith(float price, float mPrice);
    // The link with the promoter's code appended ("?tgId=" or "&tgId=" after a link that has a
    // query). Without a stored code the link is answered unchanged rather than carrying an empty
    // or absent code.
    static std::optional<std::string> getShareTgIDUrlWithUrl(const std::optional<std::string>& url);
    // The months of the commission history, "yyyy-MM", from the date's month back to April 2015,
    // newest first; nothing for a date before April 2015.
    static std::optional<std::vector<std::string>> getInteralArrayStartDate(const platform::NSDate& date);

    // 32 lower-case hexadecimal digits of the MD5 digest of the text's UTF-8 bytes.
    static std::string md5Hash(std::string_view text);
    // A fresh random UUID's upper-case text without its dashes: 32 hexadecimal digits.
    static std::string appUUID();

    // The text DES-enciphered under the application's bundle identifier, in Base64; "" for
    // nothing or an empty text.
    static std::string base64StringFromText(const std::optional<std::string>& text);
    // The reverse; "" for nothing or an empty text; nothing when the Base64, the cipher or the
    // UTF-8 of the result fails.
    static std::optional<std::string> textFromBase64String(const std::optional<std::string>& base64);
    // DES, ECB mode, PKCS#7 padding, under the first 8 bytes of the key's UTF-8 (zero bytes where
    // it is shorter); nothing when the cipher fails (a deciphered text with bad padding).
    static std::optional<std::string> DESEncrypt(std::string_view data, std::string_view key);
    static std::optional<std::string> DESDecrypt(std::string_view data, std::string_view key);
    // Standard Base64 with "=" padding, one line.
    static std::string base64EncodedStringFrom(std::string_view data);
    // White space is skipped and "=" ignored wherever they stand; any other character outside the
    // alphabet, a non-ASCII text or a final group of one character gives nothing.
    static std::optional<std::string> dataWithBase64EncodedString(std::string_view text);
};
