#pragma once

// Forward declarations of the login library, so that headers can name its classes cheaply.

#include <cstdint>
#include <vector>

// A run of bytes as the login library keeps it: ticket bytes, captcha pictures, frames.
using KPLoginBytes = std::vector<uint8_t>;

class KPLoginByteBuffer;
class KPLoginRandomGenerator;
class KPLoginRequestCryptor;
class KPLoginCryptHelper;
class KPLoginResponseInfo;
class KPLoginTLVBase;
class KPLoginTLVDecoder;
class KPLoginTLVEncoder;
class KPLoginTLVFactory;
class KPLoginTLVHeader;
class KPLoginTLVInfo;
class KPLoginTLVProtocol;
class KPLoginTLVPushOrder;
class KPLoginTLVReplyEncoder;
class KPLoginTLVRawText;
class KPLoginTLVValueReader;

struct KPLoginDecodedRequest;
struct KPLoginDecryptedRequest;
