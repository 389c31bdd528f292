#include "src/KWApi/KWOpenApiUtility.h"

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/foundation/Utf8.h"
#include "platform/phone/UIApplication.h"
#include "src/KWApi/KWApiLog.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"

namespace {

int valueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return 0;
    return -1;
}

} // namespace

bool KWOpenApiUtility::canOpenURL(const std::shared_ptr<platform::NSURL>& url)
{
    const auto application = platform::UIApplication::sharedApplication();
    return url && application && application->canOpenURL(url);
}

int KWOpenApiUtility::openURL(const std::shared_ptr<platform::NSURL>& url)
{
    if (!url)
        return -1;
    if (!canOpenURL(url)) {
        KWAPI_LOG("unable to open url:%s", url->absoluteString());
        return -1;
    }
    return platform::UIApplication::sharedApplication()->openURL(url) ? 0 : -1;
}

std::string KWOpenApiUtility::base64EncodedStringWithData(std::string_view data)
{
    return platform::NSData::base64EncodedString(data);
}

std::optional<std::string> KWOpenApiUtility::base64EncodedStringWithUTF8String(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    return base64EncodedStringWithData(*text);
}

std::optional<std::string> KWOpenApiUtility::dataWithBase64EncodedString(std::string_view text)
{
    std::vector<int> values;
    values.reserve(text.size());
    std::size_t padding = 0;
    for (const char c : text) {
        const int value = valueOf(c);
        if (value < 0)
            continue;
        values.push_back(value);
        padding = c == '=' ? padding + 1 : 0;
    }
    if (values.empty() || values.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(values.size() / 4 * 3);
    for (std::size_t i = 0; i < values.size(); i += 4) {
        const uint32_t n = (values[i] << 18) | (values[i + 1] << 12) | (values[i + 2] << 6) | values[i + 3];
        out += char((n >> 16) & 0xFF);
        out += char((n >> 8) & 0xFF);
        out += char(n & 0xFF);
    }
    // A final "=" drops one output byte and "==" two.
    out.resize(out.size() - std::min<std::size_t>(padding, 2));
    return out;
}

std::optional<std::string> KWOpenApiUtility::UTF8StringWithBase64String(std::string_view text)
{
    auto bytes = dataWithBase64EncodedString(text);
    if (!bytes || !platform::detail::isValidUtf8(*bytes))
        return std::nullopt;
    return bytes;
}

std::string KWOpenApiUtility::escapeQueryValue(std::string_view value)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

std::string KWOpenApiUtility::urlStringWithKWUinsArray(const std::vector<std::string>& uins)
{
    std::string address = std::string("http://") + TCOSDKEndpoints::kPresenceHost + "/getonline?Type=1&";
    for (const auto& uin : uins)
        address += escapeQueryValue(uin) + ":";
    return address;
}

nlohmann::json KWOpenApiUtility::dictionaryWithReturnString(const std::optional<std::string>& text,
    const std::vector<std::string>& uins)
{
    nlohmann::json dictionary = nlohmann::json::object();
    if (!text)
        return dictionary;
    std::vector<std::string_view> pieces;
    std::string_view rest(*text);
    for (;;) {
        const auto semicolon = rest.find(';');
        pieces.push_back(rest.substr(0, semicolon));
        if (semicolon == std::string_view::npos)
            break;
        rest.remove_prefix(semicolon + 1);
    }
    if (pieces.size() <= 1)
        return dictionary;
    // Each piece but the last reads "online_st=" and the state from its eleventh character on.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (i >= uins.size() || platform::NSString::length(pieces[i]) < 11)
            continue;
        const auto state = platform::NSString::substringFromIndex(pieces[i], 10);
        if (state == "0")
            dictionary[uins[i]] = "NO";
        else if (state == "1")
            dictionary[uins[i]] = "YES";
    }
    return dictionary;
}
