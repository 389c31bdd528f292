/*
 * Builds error dictionaries of "ret" and "msg" from library codes, server "ret" codes and
 * URL-loading errors, and turns such dictionaries or a response's JSON into an APIResponse's code
 * and message. The builders all end in openSDKErrorWithCode, so a code with no text comes out as
 * kOpenSDKErrorUnknown. Numbers read from JSON first pass through codeOfNumber, which maps
 * anything outside 32 bits to -1.
 */
#include "src/ZodoruzOpenApi_IOS/Common/TCOpenSDKErrorUtil.h"

#include <cstdint>

#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"

namespace {

// The server's codes 100000 to 100031, as library codes, indexed by the code less 100000.
constexpr long serverCodeTable[32] = {
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, // 100000-100013
    3, 3, // 100014 expired, 100015 unknown token
    8, 8, 8, 8, 8, 8, 8, // 100016-100022
    3, 3, 3, 3, 3, // 100023-100027
    8, 8, // 100028-100029
    3, // 100030 permission not granted
    4, // 100031
};

bool inRange(long value, long low, long high) { return value >= low && value <= high; }

// A JSON number as a 32-bit code; one past that range (or not whole) reads as -1, a code no
// table knows.
long codeOfNumber(const nlohmann::json& number)
{
    // Unsigned values are read apart because one above INT64_MAX would not survive
    // get<std::int64_t>; signed ones are range-checked as 64-bit values, so 3000000000 gives -1,
    // not a wrapped code.
    if (number.is_number_integer() && !number.is_number_unsigned()) {
        auto value = number.get<std::int64_t>();
        return inRange(value, INT32_MIN, INT32_MAX) ? static_cast<long>(value) : -1;
    }
    if (number.is_number_unsigned())
        return number.get<std::uint64_t>() <= INT32_MAX ? static_cast<long>(number.get<std::uint64_t>()) : -1;
    // Anything else is a floating number: one within range is truncated toward zero, 12.9 giving
    // 12, and a larger one, a smaller one or NaN gives -1.
    double value = number.get<double>();
    return (value >= INT32_MIN && value <= INT32_MAX) ? static_cast<long>(value) : -1;
}

} // namespace

std::optional<std::string> TCOpenSDKErrorUtil::openSDKErrorMsgForErrorCode(long code)
{
    // Only these codes have a text; kOpenSDKInvalid (-1) and every other value get nothing.
    switch (code) {
    case kOpenSDKErrorUnsupportedAPI:
        return "不支持的接口";
    case kOpenSDKErrorSuccess:
        return "操作成功";
    case kOpenSDKErrorUnknown:
        return "未知错误";
    case kOpenSDKErrorUserCancel:
        return "用户取消";
    case kOpenSDKErrorReLogin:
        return "请重新登录";
    case kOpenSDKErrorOperationDeny:
        return "应用没有操作权限";
    case kOpenSDKErrorNetwork:
        return "网络异常或没有网络";
    case kOpenSDKErrorURL:
        return "URL格式或协议错误";
    case kOpenSDKErrorDataParse:
        return "解析数据出错";
    case kOpenSDKErrorParam:
        return "传入参数有误";
    case kOpenSDKErrorConnTimeout:
        return "连接超时";
    case kOpenSDKErrorSecurity:
        return "安全问题";
    case kOpenSDKErrorIO:
        return "文件读写错误";
    case kOpenSDKErrorServer:
        return "服务器端错误";
    case kOpenSDKErrorWebPage:
        return "页面错误";
    case kOpenSDKErrorUserHeadPicLarge:
        return "设置头像图片过大, 需要小于(3264 * 2448)";
    default:
        return std::nullopt;
    }
}

nlohmann::json TCOpenSDKErrorUtil::openSDKErrorWithCode(long code, const nlohmann::json& extraInfo)
{
    auto text = openSDKErrorMsgForErrorCode(code);
    // An unknown code is replaced, not rejected: openSDKErrorWithCode(-1, nullptr) gives ret 1
    // with the unknown-error text, so "msg" is never absent.
    if (!text) {
        code = kOpenSDKErrorUnknown;
        text = openSDKErrorMsgForErrorCode(code);
    }
    nlohmann::json error = { { "ret", code }, { "msg", *text } };
    if (!extraInfo.is_null())
        error[TCOpenSDKErrorExtraInfoKey] = extraInfo;
    return error;
}

nlohmann::json TCOpenSDKErrorUtil::openSDKErrorWithCommonServerCode(long serverCode, const nlohmann::json& extraInfo)
{
    // Zero is success and 100000 to 100031 go through the table; every other code, including -1
    // from an unreadable number, becomes a parameter error (8). For example, 100015 reads entry 15
    // and gives 3, a re-login.
    long code = kOpenSDKErrorParam;
    if (serverCode == 0)
        code = kOpenSDKErrorSuccess;
    else if (inRange(serverCode, 100000, 100031))
        code = serverCodeTable[serverCode - 100000];
    return openSDKErrorWithCode(code, extraInfo);
}

nlohmann::json TCOpenSDKErrorUtil::openSDKErrorFromOSError(const platform::NSError& error)
{
    long code = kOpenSDKErrorUnknown;
    // An error of any other domain reports unknown (1), but its userInfo is still carried as the
    // extra info.
    if (error.domain() == platform::NSURLErrorDomain)
        code = filterURLErrorCode(error.code());
    return openSDKErrorWithCode(code, error.userInfo());
}

long TCOpenSDKErrorUtil::filterURLErrorCode(long c)
{
    // The ranges and single codes do not overlap, so the order of the tests never changes the
    // result: -1001 gives only 9, and an unlisted code such as -999 gives unknown.
    if (inRange(c, -3007, -3000) || inRange(c, -1103, -1100) || c == -1021 || c == -1008)
        return kOpenSDKErrorIO;
    if (c == -2000 || inRange(c, -1206, -1200) || c == -1013 || c == -1012)
        return kOpenSDKErrorSecurity;
    if (inRange(c, -1020, -1018) || c == -1009 || inRange(c, -1006, -1003))
        return kOpenSDKErrorNetwork;
    if (inRange(c, -1017, -1015))
        return kOpenSDKErrorDataParse;
    if (c == -1014 || c == -1011 || c == -1010 || c == -1007)
        return kOpenSDKErrorServer;
    if (c == -1002 || c == -1000)
        return kOpenSDKErrorURL;
    if (c == -1001)
        return kOpenSDKErrorConnTimeout;
    return kOpenSDKErrorUnknown;
}

std::shared_ptr<APIResponse> TCOpenSDKErrorUtil::apiResponse(const nlohmann::json& errorDictionary)
{
    if (!errorDictionary.is_object())
        return nullptr;
    auto response = APIResponse::create();
    auto ret = errorDictionary.find("ret");
    if (ret == errorDictionary.end() || !ret->is_number()) {
        response->detailRetCode = kOpenSDKErrorUnknown;
        response->errorMsg = openSDKErrorMsgForErrorCode(kOpenSDKErrorUnknown);
        return response;
    }
    // Here the code is taken as it stands, not mapped. A "msg" that is not a text leaves errorMsg
    // untouched.
    response->detailRetCode = static_cast<std::int32_t>(codeOfNumber(*ret));
    auto msg = errorDictionary.find("msg");
    if (msg != errorDictionary.end() && msg->is_string())
        response->errorMsg = msg->get<std::string>();
    return response;
}

std::shared_ptr<APIResponse> TCOpenSDKErrorUtil::apiResponseFromErrorCode(long code)
{
    return apiResponse(openSDKErrorWithCode(code, nullptr));
}

void TCOpenSDKErrorUtil::apiResponseConvert(const std::shared_ptr<APIResponse>& response)
{
    if (!response || !response->jsonResponse.is_object())
        return;
    auto ret = response->jsonResponse.find("ret");
    if (ret == response->jsonResponse.end() || !ret->is_number())
        return;
    // Unlike apiResponse, "ret" is treated as a server code and mapped, so 100014 ends as 3 with
    // the re-login text; the built error always has both keys.
    auto error = openSDKErrorWithCommonServerCode(codeOfNumber(*ret), nullptr);
    response->detailRetCode = error["ret"].get<std::int32_t>();
    response->errorMsg = error["msg"].get<std::string>();
}
