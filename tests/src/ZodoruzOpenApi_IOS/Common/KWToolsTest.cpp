// The KW library's pure pieces: error codes, the token cipher and key texts, the address and
// query utilities, the application-id conversion, reachability's status rules, the answer
// decoder and the response archive.

#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/NSStringEncoding.h"
#include "src/KWApi/TXAppidConvert.h"
#include "src/ZodoruzOpenApi_IOS/Common/API/TCOSDKReachability.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIBase.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCAPIRequest.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOpenSDKErrorUtil.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/ZodoruzOpenApi_IOS/Common/URLExtend.h"
#include "src/ZodoruzOpenApi_IOS/Common/ZodoruzRequest.h"

namespace {

// Checks the KW library's stand-alone helpers with no back-end or run loop: error-code tables and
// response conversion, the access-token cipher and random key texts, query building and parsing,
// and application-id conversion with and without an installed table. It also covers reachability
// status per flag set, the JSON answer decoder, query and multipart body builders, the response
// archive, call-number uniqueness across threads and the naming rules for request kinds. Most
// tests run a table of cases under SCOPED_TRACE, so a failure names its row. The death tests
// expect misuse to abort with a specific message.
TEST(TCOpenSDKErrorUtilTest, CodesTextsAndConversions)
{
    // Server codes 100014, 100015 and 100030 map to 3, 100031 maps to 4, and any other nonzero
    // code maps to 8, including the neighbours 99999, 100016 and 100032.
    const struct {
        const char* name;
        long server;
        long library;
    } serverCases[] = {
        { "success", 0, 0 },
        { "expired token", 100014, 3 },
        { "unknown token", 100015, 3 },
        { "not granted", 100030, 3 },
        { "no permission", 100031, 4 },
        { "other in range", 100016, 8 },
        { "below", 99999, 8 },
        { "above", 100032, 8 },
    };
    for (const auto& c : serverCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TCOpenSDKErrorUtil::openSDKErrorWithCommonServerCode(c.server, nullptr)["ret"], c.library);
    }
    // Each platform URL error code maps to a library code; the pairs are fixed by this list.
    EXPECT_EQ(TCOpenSDKErrorUtil::filterURLErrorCode(-999), 1);
    EXPECT_EQ(TCOpenSDKErrorUtil::filterURLErrorCode(-1001), 9);
    EXPECT_EQ(TCOpenSDKErrorUtil::filterURLErrorCode(-1009), 5);
    EXPECT_EQ(TCOpenSDKErrorUtil::filterURLErrorCode(-3003), 11);
    EXPECT_EQ(TCOpenSDKErrorUtil::filterURLErrorCode(-1200), 10);
    EXPECT_EQ(TCOpenSDKErrorUtil::filterURLErrorCode(-1016), 7);
    EXPECT_EQ(TCOpenSDKErrorUtil::filterURLErrorCode(-1011), 12);
    EXPECT_EQ(TCOpenSDKErrorUtil::filterURLErrorCode(-1002), 6);

    // Codes outside the message table, here -1 and 14, fall back to ret 1 with the generic
    // message.
    for (long code : { -1L, 14L }) {
        auto error = TCOpenSDKErrorUtil::openSDKErrorWithCode(code, nullptr);
        EXPECT_EQ(error, nlohmann::json({ { "ret", 1 }, { "msg", "未知错误" } }));
    }
    EXPECT_EQ(TCOpenSDKErrorUtil::openSDKErrorWithCode(65536, nullptr)["msg"],
        "设置头像图片过大, 需要小于(3264 * 2448)");
    // An extra dictionary adds its keys to the result: ret and msg plus x give 3 entries.
    EXPECT_EQ(TCOpenSDKErrorUtil::openSDKErrorWithCode(5, { { "x", 1 } }).size(), 3u);

    auto response = APIResponse::create();
    // A numeric ret of 0 sets the detail code and the success message.
    response->jsonResponse = { { "ret", 0 } };
    TCOpenSDKErrorUtil::apiResponseConvert(response);
    EXPECT_EQ(response->detailRetCode, 0);
    EXPECT_EQ(response->errorMsg, "操作成功");
    auto textual = APIResponse::create();
    // A textual "0" still yields detail code 0, but no message is set for it.
    textual->jsonResponse = { { "ret", "0" } };
    TCOpenSDKErrorUtil::apiResponseConvert(textual);
    EXPECT_EQ(textual->detailRetCode, 0);
    EXPECT_FALSE(textual->errorMsg.has_value());
    EXPECT_EQ(TCOpenSDKErrorUtil::apiResponse("not a dictionary"), nullptr);
    // A ret of 1e20 does not fit the detail code, which then reads -1.
    EXPECT_EQ(TCOpenSDKErrorUtil::apiResponse({ { "ret", 1e20 } })->detailRetCode, -1);
}

TEST(TcApiToolTest, TokenCipherAndKeyTexts)
{
    // A 12-character token becomes a 24-character cipher, two output characters per input
    // character, and decodes back with the same key.
    auto cipher = TcApiTool::encryAccessToken(std::string("A1B2C3D4E5F6"), std::string("3fa9"));
    ASSERT_TRUE(cipher.has_value());
    EXPECT_EQ(cipher->size(), 24u);
    EXPECT_EQ(TcApiTool::decodeAccessToken(cipher, std::string("3fa9")), "A1B2C3D4E5F6");
    // Decoding is refused for an empty key, an odd-length cipher such as "abc" and a missing
    // cipher.
    EXPECT_FALSE(TcApiTool::decodeAccessToken(cipher, std::string("")).has_value());
    EXPECT_FALSE(TcApiTool::decodeAccessToken(std::string("abc"), std::string("k")).has_value());
    EXPECT_FALSE(TcApiTool::decodeAccessToken(std::nullopt, std::string("k")).has_value());
    // "zz" reads as meaningless digits rather than failing.
    EXPECT_TRUE(TcApiTool::decodeAccessToken(std::string("zz"), std::string("k")).has_value());
    // Hex text of two digits converts as expected ("ff" is 255, "A0" is 160), while the
    // three-digit "abc" gives 0.
    EXPECT_EQ(TcApiTool::NSString16toNSNumber("ff"), 255);
    EXPECT_EQ(TcApiTool::NSString16toNSNumber("A0"), 160);
    EXPECT_EQ(TcApiTool::NSString16toNSNumber("abc"), 0);

    std::set<std::size_t> lengths;
    // Over 10,000 draws every key has an even length from 2 to 16 and uses lowercase hex digits
    // only. The set of 8 lengths shows each of 2, 4, ..., 16 occurred.
    for (int i = 0; i < 10000; ++i) {
        auto key = TcApiTool::random16Str();
        ASSERT_TRUE(key.size() >= 2 && key.size() <= 16 && key.size() % 2 == 0) << key;
        ASSERT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
        lengths.insert(key.size());
    }
    EXPECT_EQ(lengths.size(), 8u);
}

TEST(TcApiToolTest, AddressesAndQueries)
{
    // The parameters follow a '?' placed after the given URL. '&' and '/' are escaped, while the
    // apostrophe and '@' are kept.
    EXPECT_EQ(TcApiTool::GetURLWithParam(std::string("http://h/p?x=1"), { { "a", "o'k@h" }, { "b", "&/" } }),
        "http://h/p?x=1?a=o'k@h&b=%26%2F");
    // Empty parameters leave the URL unchanged, and a missing URL gives no result.
    EXPECT_EQ(TcApiTool::GetURLWithParam(std::string("http://h/p"), nlohmann::json::object()), "http://h/p");
    EXPECT_FALSE(TcApiTool::GetURLWithParam(std::nullopt, { { "a", "1" } }).has_value());

    // A piece is dropped when it has no key, no '=', more than one '=', a bad or lone percent
    // escape, or escapes that do not decode to UTF-8. For a repeated key the later value wins.
    const struct {
        const char* name;
        const char* text;
        nlohmann::json expected;
    } cases[] = {
        { "well formed", "app://x?a=1&b=%E4%B8%AD", { { "a", "1" }, { "b", "中" } } },
        { "no separator", "app://x", nlohmann::json::object() },
        { "pieces skipped", "x?=1&a&b=1=2&c=3", { { "c", "3" } } },
        { "lone percent", "x?a=%&b=2", { { "b", "2" } } },
        { "bad escape", "x?a=%zz&b=2", { { "b", "2" } } },
        { "not utf-8", "x?a=%C3%28&b=%ff&c=3", { { "c", "3" } } },
        { "empty pieces", "x?&&&", nlohmann::json::object() },
        { "only equals", "x?=", nlohmann::json::object() },
        { "later wins", "x?a=1&a=2", { { "a", "2" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(URLExtend::dictionaryByParseUrlFromSeparator(c.text, "?"), c.expected);
    }
    // A 1 MiB value comes back whole.
    std::string big(1 << 20, 'a');
    EXPECT_EQ(URLExtend::dictionaryByParseUrlFromSeparator("?k=" + big, "?")["k"], big);

    EXPECT_EQ(URLExtend::stringByEncodeUrl("a b&c/中"), "a%20b%26c%2F%E4%B8%AD");
    // Text whose escapes already decode to UTF-8 comes back unchanged when encoded again.
    EXPECT_EQ(URLExtend::stringByEncodeUrl(URLExtend::stringByEncodeUrl("a b&c/中")), "a%20b%26c%2F%E4%B8%AD");
    // "%C3%28" does not decode to UTF-8, so its percent signs are escaped as %25.
    EXPECT_EQ(URLExtend::stringByEncodeUrl("%C3%28"), "%25C3%2528");
    // Spaces, newlines and tabs are trimmed from both ends only; the inner space stays.
    EXPECT_EQ(URLExtend::trim(" \n x y \t"), "x y");
}

TEST(TXAppidConvertTest, IdsConvertOrAreRefused)
{
    // The mkw form is "KW" plus the id as eight uppercase hex digits: 1104862731 is 0x41DADE0B,
    // 123 is 0x7B, and an empty id counts as 0.
    const struct {
        const char* name;
        const char* id;
        std::optional<std::string> connection;
        std::optional<std::string> mkw;
    } cases[] = {
        { "the application's", "1104862731", "1104862731", "KW41DADE0B" },
        { "leading zero", "0123", "123", "KW0000007B" },
        { "empty", "", "0", "KW00000000" },
        { "letter", "12a", std::nullopt, std::nullopt },
        { "eleven digits", "12345678901", std::nullopt, std::nullopt },
        { "past 32 bits", "4294967296", std::nullopt, std::nullopt },
        { "largest", "4294967295", "4294967295", "KWFFFFFFFF" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The free function and the class must agree on every case, including refusals.
        auto forms = convertKWAppId(c.id);
        ASSERT_EQ(forms.has_value(), c.connection.has_value());
        if (forms) {
            EXPECT_EQ(forms->connectionAppId, *c.connection);
            EXPECT_EQ(forms->mkwAppId, *c.mkw);
        }
        TXAppidConvert convert;
        EXPECT_EQ(convert.InitWithAppId(std::string(c.id)), c.connection.has_value());
        EXPECT_EQ(convert.GetConnectionAppId(), c.connection);
        EXPECT_EQ(convert.GetMKWAppId(), c.mkw);
    }
    // An installed table: the first row of an id wins, and {0, 0} ends the walk.
    CTXAppidConvert::setAppIdTableForTesting({ { 0xAB, 777 }, { 0xCD, 777 }, { 0, 0 }, { 0xEF, 888 } });
    // 777 takes the 0xAB of its first row, not the 0xCD of its second.
    EXPECT_EQ(convertKWAppId("777")->mkwAppId, "KW000000AB");
    // The row for 888 lies past {0, 0} and is never reached, so 888 falls back to its own hex
    // form, 0x378.
    EXPECT_EQ(convertKWAppId("888")->mkwAppId, "KW00000378");
    CTXAppidConvert::setAppIdTableForTesting({});
    // An empty table removes the mapping, so 777 reads as its own hex form, 0x309.
    EXPECT_EQ(convertKWAppId("777")->mkwAppId, "KW00000309");
}

TEST(TCOSDKReachabilityTest, StatusOfFlags)
{
    using namespace platform;
    auto internet = TCOSDKReachability::reachabilityForInternetConnection();
    auto wifi = TCOSDKReachability::reachabilityForLocalWiFi();
    ASSERT_TRUE(internet && wifi);
    // R is the bare reachable flag that most cases combine with another one.
    const SCNetworkReachabilityFlags R = kSCNetworkReachabilityFlagsReachable;
    // The internet probe reports WWAN for cellular, WiFi for reachable alone, for connection
    // required and for direct, and not reachable for transient plus required and for on traffic.
    // The local Wi-Fi probe reports WiFi only with IsDirect set.
    const struct {
        const char* name;
        SCNetworkReachabilityFlags flags;
        TCOSDKNetworkStatus internet;
        TCOSDKNetworkStatus wifi;
    } cases[] = {
        { "unreachable", 0, TCOSDKNotReachable, TCOSDKNotReachable },
        { "cellular", R | kSCNetworkReachabilityFlagsIsWWAN, TCOSDKReachableViaWWAN, TCOSDKNotReachable },
        { "reachable alone", R, TCOSDKReachableViaWiFi, TCOSDKNotReachable },
        { "transient and required",
            R | kSCNetworkReachabilityFlagsTransientConnection | kSCNetworkReachabilityFlagsConnectionRequired,
            TCOSDKNotReachable, TCOSDKNotReachable },
        { "required", R | kSCNetworkReachabilityFlagsConnectionRequired, TCOSDKReachableViaWiFi, TCOSDKNotReachable },
        { "direct", R | kSCNetworkReachabilityFlagsIsDirect, TCOSDKReachableViaWiFi, TCOSDKReachableViaWiFi },
        { "on traffic", R | kSCNetworkReachabilityFlagsConnectionOnTraffic, TCOSDKNotReachable, TCOSDKNotReachable },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(internet->networkStatusForFlags(c.flags), c.internet);
        EXPECT_EQ(wifi->networkStatusForFlags(c.flags), c.wifi);
    }
    std::uint32_t address = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&address);
    bytes[0] = 192, bytes[1] = 168, bytes[2] = 1, bytes[3] = 2;
    EXPECT_EQ(TCOSDKReachability::makeAddressKey(address), "192.168.1.2");
    EXPECT_EQ(internet->key(), "TCOSDKInternetConnection");
    // Two internet probes compare equal even though each call makes a new one.
    EXPECT_TRUE(internet->isEqual(*TCOSDKReachability::reachabilityForInternetConnection()));
}

TEST(TCOSDKReachabilityDeathTest, AProbeWithoutReferenceIsAProgrammingError)
{
    // A probe with a null reference can be created; it only aborts when asked for its status or
    // flags.
    auto probe = TCOSDKReachability::initWithReachabilityRef(nullptr);
    EXPECT_DEATH(probe->currentReachabilityStatus(), "currentReachabilityStatus called with NULL reachabilityRef");
    EXPECT_DEATH(probe->reachabilityFlags(), "reachabilityFlags called with NULL reachabilityRef");
}

TEST(ZodoruzRequestTest, AnswersDecodeAsTheLayerReadsThem)
{
    // 10,000 nested arrays, to test how deep input is handled.
    std::string nested;
    for (int i = 0; i < 10000; ++i)
        nested += '[';
    for (int i = 0; i < 10000; ++i)
        nested += ']';
    // A 2 MiB string value, checked after the table.
    std::string bigJson = "{\"k\":\"" + std::string(2 << 20, 'x') + "\"}";
    // "{"msg":"中文"}" in GB 18030.
    std::string gb = "{\"msg\":\"\xD6\xD0\xCE\xC4\"}";
    // "true" becomes a one-key dictionary. "false", an "error" key and an "error_msg" key give
    // code 10000. A textual error_code gives code 0. Bodies that are empty, null, undecodable or
    // nested 10,000 deep give null with no error.
    const struct {
        const char* name;
        std::string body;
        nlohmann::json result;
        std::optional<long> errorCode;
    } cases[] = {
        { "empty", "", nullptr, std::nullopt },
        { "null", "null", nullptr, std::nullopt },
        { "array", "[]", nlohmann::json::array(), std::nullopt },
        { "empty dictionary", "{}", nlohmann::json::object(), std::nullopt },
        { "true", "true", { { "result", "true" } }, std::nullopt },
        { "false", "false", nullptr, 10000 },
        { "error", "{\"error\":1}", nullptr, 10000 },
        { "error code as text", "{\"error_code\":\"abc\"}", nullptr, 0 },
        { "error code", "{\"error_code\":100015}", nullptr, 100015 },
        { "error message with data", "{\"error_msg\":\"x\",\"data\":1}", { { "error_msg", "x" }, { "data", 1 } },
            10000 },
        { "GB 18030", gb, { { "msg", "中文" } }, std::nullopt },
        { "neither UTF-8 nor GB 18030", "\xFF\xFF\xFF", nullptr, std::nullopt },
        { "10,000 nested arrays", nested, nullptr, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<platform::NSError> error;
        // The error argument is set only in the cases that carry an error code.
        EXPECT_EQ(ZodoruzRequest::parseJsonResponse(c.body, &error), c.result);
        EXPECT_EQ(error.has_value(), c.errorCode.has_value());
        if (error && c.errorCode) {
            EXPECT_EQ(error->domain(), "zodoruzErrDomain");
            EXPECT_EQ(error->code(), *c.errorCode);
        }
    }
    std::optional<platform::NSError> error;
    // A 2 MiB value decodes in full.
    EXPECT_EQ(ZodoruzRequest::parseJsonResponse(bigJson, &error)["k"].get<std::string>().size(), std::size_t(2 << 20));
    // The platform's GB 18030 decoder is checked on its own with the first two bytes of the GB
    // 18030 case.
    EXPECT_EQ(platform::NSString::initWithData("\xD6\xD0", platform::NSGB18030StringEncoding), "中");
}

TEST(ZodoruzRequestTest, QueriesAndBodies)
{
    // Even with no parameters the separator is appended: '?' for a bare URL, '&' when a query is
    // already there.
    EXPECT_EQ(ZodoruzRequest::serializeURL("http://h/p", nlohmann::json::object()), "http://h/p?");
    EXPECT_EQ(ZodoruzRequest::serializeURL("http://h/p?x=1", nlohmann::json::object()), "http://h/p?x=1&");
    // The binary value is left out, and the text value is percent-encoded, with the space as %20.
    EXPECT_EQ(ZodoruzRequest::serializeURL("http://h/p",
                  { { "a", "禾 岭&通" }, { "d", nlohmann::json::binary({ 1 }) } }),
        "http://h/p?a=%E7%A6%BE%20%E5%B2%AD%26%E9%80%9A");

    // The binary value becomes a part named after its key and carrying the "filename" value, which
    // gets no part of its own; the boundary text is fixed.
    auto request = ZodoruzRequest::getRequestWithParams({ { "filename", "face.jpg" },
                                                            { "share_image", nlohmann::json::binary({ 0xFF, 0xD8 }) } },
        "POST", {}, "http://h/p");
    EXPECT_EQ(request->generatePostBody(),
        "--tw5RY8cnanv220YK39hw5t78p7W6tCi8lI41AGJ6\r\n"
        "Content-Disposition: form-data; name=\"share_image\"; filename=\"face.jpg\"\r\n"
        "Content-Type: image/jpeg\r\n\r\n\xFF\xD8"
        "\r\n--tw5RY8cnanv220YK39hw5t78p7W6tCi8lI41AGJ6--\r\n");
    // Without a "filename" entry the file part is called "picture", and text parts come before it.
    auto mixed = ZodoruzRequest::getRequestWithParams({ { "a", "1" }, { "pic", nlohmann::json::binary({ 7 }) } },
        "POST", {}, "http://h/p");
    EXPECT_EQ(mixed->generatePostBody(),
        "--tw5RY8cnanv220YK39hw5t78p7W6tCi8lI41AGJ6\r\n"
        "Content-Disposition: form-data; name=\"a\"\r\n\r\n1"
        "\r\n--tw5RY8cnanv220YK39hw5t78p7W6tCi8lI41AGJ6\r\n"
        "Content-Disposition: form-data; name=\"pic\"; filename=\"picture\"\r\n"
        "Content-Type: image/jpeg\r\n\r\n\x07"
        "\r\n--tw5RY8cnanv220YK39hw5t78p7W6tCi8lI41AGJ6--\r\n");
    // The other body form holds only the text parameters, URL-encoded.
    EXPECT_EQ(mixed->generateOtherPostBody(), "a=1");

    // Surrounding spaces and the trailing slash are ignored, and the last path segment is the
    // result.
    EXPECT_EQ(APIBase::parsePermissionFromURL(" https://h/user/get_vip_info/ "), "get_vip_info");
    // A URL with no path segment yields no result.
    EXPECT_FALSE(APIBase::parsePermissionFromURL("///").has_value());
    EXPECT_FALSE(APIBase::parsePermissionFromURL("nopath").has_value());
}

TEST(APIResponseTest, ArchiveRoundTripsAndRefusesHostileBytes)
{
    auto response = APIResponse::create();
    response->detailRetCode = 3;
    response->retCode = 1;
    response->seq = 1001;
    response->errorMsg = "请重新登录";
    response->jsonResponse = { { "ret", 100015 }, { "list", { 1, "二" } } };
    response->message = "{\"ret\":100015}";
    // userData is set only to show that the archive leaves it out (checked below).
    response->userData = { { "not", "archived" } };
    auto data = response->archivedData();
    ASSERT_TRUE(data.has_value());
    auto back = APIResponse::unarchivedResponse(*data);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->detailRetCode, 3);
    EXPECT_EQ(back->retCode, 1);
    EXPECT_EQ(back->seq, 1001);
    EXPECT_EQ(back->errorMsg, "请重新登录");
    EXPECT_EQ(back->jsonResponse, response->jsonResponse);
    EXPECT_EQ(back->message, response->message);
    EXPECT_TRUE(back->userData.is_null());
    // Data cut short by 9 bytes, and 20 MiB of junk, are both refused with a null result.
    EXPECT_EQ(APIResponse::unarchivedResponse(data->substr(0, data->size() - 9)), nullptr);
    EXPECT_EQ(APIResponse::unarchivedResponse(std::string(20 << 20, 'x')), nullptr);
}

TEST(APIBaseTest, CallNumbersNeverRepeat)
{
    // Eight threads draw 10,000 numbers each; a set of 80,000 shows no number came twice.
    std::vector<std::vector<std::int32_t>> drawn(8);
    std::vector<std::thread> threads;
    for (auto& numbers : drawn) {
        threads.emplace_back([&numbers] {
            for (int i = 0; i < 10000; ++i)
                numbers.push_back(APIBase::getApiBaseSeq());
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<std::int32_t> all;
    for (const auto& numbers : drawn)
        all.insert(numbers.begin(), numbers.end());
    EXPECT_EQ(all.size(), 80000u);
}

TEST(TCAPIRequestKindDeathTest, KindsFollowTheNamingRules)
{
    TCAPIRequestKind kind;
    kind.className = "KWCgi_user_get_info_GET";
    kind.baseClassName = "KWCgi_Base";
    // Each property is a name plus two flags, declared as object and declared dynamic, as the
    // death messages below require. Only names starting with "param_" become parameter keys, with
    // that prefix removed.
    kind.properties = { { "param_openid", true, true }, { "label", false, false } };
    const auto& registered = TCAPIRequest::registerKind(kind);
    // Path and method come from the class name: whatever follows "KWCgi_" up to the last '_' is
    // the path, and the ending is the method.
    EXPECT_EQ(registered.APIPath, "user_get_info");
    EXPECT_EQ(registered.APIMethod, "GET");
    EXPECT_EQ(registered.paramKeys, std::vector<std::string> { "openid" });
    auto request = TCAPIRequest::initWithKind("KWCgi_user_get_info_GET");
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->apiURL(), "user_get_info");
    EXPECT_EQ(request->method(), "GET");
    request->setParam("openid", "A1");
    EXPECT_EQ(request->param("openid"), nlohmann::json("A1"));
    // Setting a parameter to null removes it, leaving the request empty.
    request->setParam("openid", nullptr);
    EXPECT_EQ(request->count(), 0u);
    // User data is stored under the key "userData".
    request->setParamUserData({ { "k", 1 } });
    EXPECT_EQ(request->objectForKey("userData"), nlohmann::json({ { "k", 1 } }));
    EXPECT_EQ(TCAPIRequest::initWithKind("Unheard"), nullptr);

    auto kindOf = [](std::string name, std::string base, std::vector<TCAPIRequestKind::Property> properties) {
        TCAPIRequestKind made;
        made.className = std::move(name);
        made.baseClassName = std::move(base);
        made.properties = std::move(properties);
        return made;
    };
    // A method other than GET or POST aborts; the dots in the expected messages match any
    // character.
    EXPECT_DEATH(TCAPIRequest::registerKind(kindOf("KWCgi_x_PUT", "KWCgi_Base", {})),
        "KWCgi_x_PUT. isn't compatible with format: KWCgi_.cgi path._.POST.GET.");
    // On a plain base class, a param_ property that is not declared as an object aborts.
    EXPECT_DEATH(TCAPIRequest::registerKind(kindOf("Plain", "TCAPIRequest", { { "param_a", false, true } })),
        "param_a. in class.Plain. should be declared as Object");
    // A param_ property that is declared as an object but not as dynamic aborts too.
    EXPECT_DEATH(TCAPIRequest::registerKind(kindOf("Plain", "TCAPIRequest", { { "param_a", true, false } })),
        "param_a. in class.Plain. should be declared with @dynamic");
}

} // namespace
