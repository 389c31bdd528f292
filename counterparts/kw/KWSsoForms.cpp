/*
 * Reads a login request that another application leaves behind the login address, and writes KW's
 * answer back the same way. readSsoLoginRequest takes the callback scheme and board from the
 * address path and picks the general or named pasteboard by the "generalpastboard" flag. It walks
 * the keyed archive with readKeyedArchive and pulls the application id, name and scope out of the
 * dictionary, putting every failure into `problems`. writeSsoAnswer needs that request: it
 * archives the answer onto the same board and type the request came from, and builds the address
 * to open next.
 */
#include "counterparts/kw/KWSsoForms.h"

#include <cctype>

#include "counterparts/kw/KWForms.h"
#include "platform/device/NSKeyedArchiver.h"
#include "platform/device/UIPasteboard.h"
#include "platform/net/NSURL.h"

namespace counterparts::kw {

namespace {

std::string ssoLowerCased(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Splits on "/" and drops empty pieces, so "/demo/b1" and "//demo//b1/" both give ["demo", "b1"].
std::vector<std::string> ssoSegments(const std::string& path)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start < path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

// Only a JSON string counts, so a number under the key reads as absent.
std::optional<std::string> ssoText(const nlohmann::json& values, const char* key)
{
    if (!values.contains(key) || !values[key].is_string())
        return std::nullopt;
    return values[key].get<std::string>();
}

} // namespace

nlohmann::json SsoLoginRequest::view() const
{
    nlohmann::json shown = values;
    // Data values as their sizes: the log is for reading.
    for (auto& [key, value] : shown.items())
        if (value.is_binary())
            value = "(" + std::to_string(value.get_binary().size()) + " 字节)";
    return { { "form", "ssoLogin" }, { "callbackScheme", callbackScheme }, { "board", board },
        { "generalPasteboard", generalPasteboard }, { "state", state }, { "values", shown }, { "problems", problems } };
}

bool isSsoLoginAddress(const platform::NSURL& url)
{
    // Scheme and host are compared lower-cased, so an address written in any case is accepted.
    return url.scheme() && ssoLowerCased(*url.scheme()) == ssoLowerCased(ssoLoginScheme) && url.host()
        && ssoLowerCased(*url.host()) == "ssologin";
}

SsoLoginRequest readSsoLoginRequest(const platform::NSURL& url)
{
    SsoLoginRequest request;
    const auto segments = ssoSegments(url.path());
    // Exactly two segments are needed. On any other count the function returns here with state
    // "none" and an empty scheme and board, and writeSsoAnswer then refuses to answer.
    if (segments.size() != 2) {
        request.problems.push_back("地址应为 /<scheme>/<board>");
        return request;
    }
    request.callbackScheme = segments[0];
    request.board = segments[1];
    const auto query = readQuery(url.query().value_or(""));
    const auto flag = query.find("generalpastboard");
    // Only the exact value "1" selects the general pasteboard; "true" or a missing flag mean the
    // named board.
    request.generalPasteboard = flag != query.end() && flag->second == "1";

    std::optional<std::string> bytes;
    if (request.generalPasteboard) {
        // On the general pasteboard the board name serves as the item type, while a named board
        // uses the fixed type instead. Passing false keeps a missing named board from being
        // created just to read it.
        if (const auto board = platform::UIPasteboard::generalPasteboard())
            bytes = board->dataForPasteboardType(request.board);
    } else if (const auto board = platform::UIPasteboard::pasteboardWithName(request.board, false)) {
        bytes = board->dataForPasteboardType(ssoNamedBoardType);
    }
    // A missing board, a missing item and zero-length data all count as no request, and state
    // stays "none".
    if (!bytes || bytes->empty()) {
        request.problems.push_back("没有登录请求");
        return request;
    }
    const auto values = readKeyedArchive(*bytes);
    if (!values || !values->is_object()) {
        request.state = "unreadable";
        request.problems.push_back("登录请求无法读取");
        return request;
    }
    request.state = "read";
    request.values = *values;
    request.appId = ssoText(*values, "client_id");
    // "client_id" wins, and "app_id" is read only when it is missing or is not a string.
    if (!request.appId)
        request.appId = ssoText(*values, "app_id");
    request.appName = ssoText(*values, "app_name");
    if (const auto scope = ssoText(*values, "scope")) {
        std::size_t start = 0;
        // The `<=` lets the piece after the last comma be taken. Empty pieces are dropped, so
        // "a,,b," gives ["a", "b"].
        while (start <= scope->size()) {
            auto end = scope->find(',', start);
            if (end == std::string::npos)
                end = scope->size();
            if (end > start)
                request.scope.push_back(scope->substr(start, end - start));
            start = end + 1;
        }
    }
    // An empty id counts like a missing one. This is the only problem that can follow a readable
    // archive.
    if (!request.appId || request.appId->empty())
        request.problems.push_back("登录请求没有应用 ID");
    return request;
}

std::optional<std::string> writeSsoAnswer(const SsoLoginRequest& request, const nlohmann::json& answer)
{
    if (request.callbackScheme.empty() || request.board.empty())
        return std::nullopt;
    auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(answer);
    if (!bytes.hasValue())
        return std::nullopt;
    if (request.generalPasteboard) {
        const auto board = platform::UIPasteboard::generalPasteboard();
        if (!board)
            return std::nullopt;
        board->setData(bytes.value(), request.board);
    } else {
        // Passes true here, unlike when reading, so the named board is made if it has gone.
        const auto board = platform::UIPasteboard::pasteboardWithName(request.board, true);
        if (!board)
            return std::nullopt;
        board->setData(bytes.value(), ssoNamedBoardType);
    }
    return request.callbackScheme + "://orapp/" + request.board
        + "/0?generalpastboard=" + (request.generalPasteboard ? "1" : "0");
}

} // namespace counterparts::kw
