#pragma once

// The limits a request or response must meet to be written for Natter: the record's writers
// (AppCommunicateData) and the address builders check them, nothing else. Lengths of texts count
// UTF-16 units, data counts bytes; every limit is inclusive, and an absent field passes every
// limit but a presence rule.

#include <optional>
#include <string>

class JumpToBizProfileReq;
class JumpToBizWebviewReq;
class NTCardItem;
class NTMediaMessage;
class PayReq;
struct NTMediaObjectFields;

namespace NTRequestLimits {

inline constexpr unsigned long maxTextLength = 10240;
inline constexpr unsigned long maxTitleLength = 512;
inline constexpr unsigned long maxDescriptionLength = 1024;
inline constexpr unsigned long maxThumbBytes = 32768;
inline constexpr unsigned long maxTagNameLength = 64;
inline constexpr unsigned long maxExtLength = 2048;
inline constexpr unsigned long maxUrlLength = 10240;
inline constexpr unsigned long maxExtInfoLength = 2048;
inline constexpr unsigned long maxFileExtLength = 64;
inline constexpr unsigned long maxObjectDataBytes = 10485760;
inline constexpr unsigned long maxAuthTextLength = 1024;
inline constexpr unsigned long maxAccountNameLength = 1024;
inline constexpr unsigned long maxCards = 40;
inline constexpr unsigned long maxCardIdLength = 1024;

// Absent, or at most `limit` UTF-16 units.
bool textFits(const std::optional<std::string>& text, unsigned long limit);
// A text message: present, 1 to 10,240 units.
bool textMessageFits(const std::optional<std::string>& text);
// The message's own fields (title, description, thumbnail that decodes as an image, tag name,
// extension and action); not its media object.
bool messageFieldsFit(const NTMediaMessage& message);
// The object's main address, data or extInfo present; every address, extInfo, file extension
// and the data within their limits.
bool objectFieldsFit(const NTMediaObjectFields& fields);
// The record form of a login request: a scope of at most 1,024 units, a state of at most 1,024.
bool authRequestFits(const std::optional<std::string>& scope, const std::optional<std::string>& state);

// The address forms.
// A login address: a non-empty scope.
bool authAddressFits(const std::optional<std::string>& scope);
// Package, partner id, prepay id, sign and nonce present and non-empty.
bool payRequestFits(const PayReq& req);
// A user name of 1 to 1,024 units, an extMsg of at most 2,048.
bool profileRequestFits(const JumpToBizProfileReq& req);
// webType exactly 0, a user name of 1 to 1,024 units, an extMsg of at most 2,048.
bool bizWebviewRequestFits(const JumpToBizWebviewReq& req);
// 1 to 40 cards.
bool cardCountFits(unsigned long count);
// An id of 1 to 1,024 units, an extMsg of at most 2,048.
bool cardItemFits(const NTCardItem& item);

} // namespace NTRequestLimits
