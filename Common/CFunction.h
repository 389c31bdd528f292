#pragma once

// The application's toolbox: class operations for the signed-in user's identity and fresh
// identifiers. The identity is read from the login library's client object, which the
// application delegate owns (AppDelegateInterface), at the moment of the call.
//
// FIXME: only the identity and identifier operations the request layer needs are here; the
// alerts, date texts, text measuring, discount and share-link texts and digests join them with the
// shared utilities.
//
// Class operations only; main thread.

#include <optional>
#include <string>

class CFunction {
public:
    CFunction() = delete;

    // The pin of the login library's current ticket record, as stored; nothing when there is none.
    static std::optional<std::string> getUserPinNoEncode();
    // The same pin percent-escaped with the platform's legacy URL rule: the `qhAccount` parameter
    // and the key of the per-user time record.
    static std::optional<std::string> getUserPin();
    // The login library client's account name.
    static std::optional<std::string> getUserAccount();
    // True when `getUserPin` answers a non-empty text.
    static bool getUserIsLogin();
    // A fresh random UUID's upper-case text without its dashes: 32 hexadecimal digits.
    static std::string appUUID();
};
