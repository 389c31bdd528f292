#pragma once

// The limits a request to Natter must meet before it is written for Natter. Lengths of texts
// count UTF-16 units, data counts bytes; every limit is inclusive, and an absent field passes
// every limit but a presence rule.

class SendMessageToNTReq;
class NTMediaMessage;

namespace NTRequestLimits {

inline constexpr unsigned long maxTextLength = 10240;
inline constexpr unsigned long maxTitleLength = 512;
inline constexpr unsigned long maxDescriptionLength = 1024;
inline constexpr unsigned long maxThumbBytes = 32768;
inline constexpr unsigned long maxTagNameLength = 64;
inline constexpr unsigned long maxExtLength = 2048;
inline constexpr unsigned long maxUrlLength = 10240;
inline constexpr unsigned long maxObjectDataBytes = 10485760;

bool passes(const SendMessageToNTReq& request);
bool passes(const NTMediaMessage& message);

} // namespace NTRequestLimits
