#pragma once

// The KW library's own error codes with their fixed texts, and the conversions of the open
// platform's "ret" codes and of URL-loading error codes into them. An error dictionary holds
// "ret" (the library code), "msg" (its text) and, when there is any, "TCOpenSDKErrorExtraInfoKey".
// No state; any thread.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/NSError.h"

class APIResponse;

inline constexpr char TCOpenSDKErrorExtraInfoKey[] = "TCOpenSDKErrorExtraInfoKey";

enum TCOpenSDKErrorCode : int {
    kOpenSDKErrorUnsupportedAPI = -2,
    kOpenSDKInvalid = -1,
    kOpenSDKErrorSuccess = 0,
    kOpenSDKErrorUnknown = 1,
    kOpenSDKErrorUserCancel = 2,
    kOpenSDKErrorReLogin = 3,
    kOpenSDKErrorOperationDeny = 4,
    kOpenSDKErrorNetwork = 5,
    kOpenSDKErrorURL = 6,
    kOpenSDKErrorDataParse = 7,
    kOpenSDKErrorParam = 8,
    kOpenSDKErrorConnTimeout = 9,
    kOpenSDKErrorSecurity = 10,
    kOpenSDKErrorIO = 11,
    kOpenSDKErrorServer = 12,
    kOpenSDKErrorWebPage = 13,
    kOpenSDKErrorUserHeadPicLarge = 0x10000,
};

class TCOpenSDKErrorUtil {
public:
    static std::optional<std::string> openSDKErrorMsgForErrorCode(long code);
    // `extraInfo` null leaves the extra key out.
    static nlohmann::json openSDKErrorWithCode(long code, const nlohmann::json& extraInfo);
    static nlohmann::json openSDKErrorWithCommonServerCode(long serverCode, const nlohmann::json& extraInfo);
    static nlohmann::json openSDKErrorFromOSError(const platform::NSError& error);
    static long filterURLErrorCode(long urlErrorCode);
    // Nothing when `errorDictionary` is not a dictionary.
    static std::shared_ptr<APIResponse> apiResponse(const nlohmann::json& errorDictionary);
    static std::shared_ptr<APIResponse> apiResponseFromErrorCode(long code);
    static void apiResponseConvert(const std::shared_ptr<APIResponse>& response);

    TCOpenSDKErrorUtil() = delete;
};
