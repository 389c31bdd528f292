/*
 * Small helpers over the platform: device and bundle facts through UIDevice and the main bundle, a
 * two-way XOR cipher between a token and its hexadecimal text, random and sequence texts, and
 * window sliding built from calcFrameByOrientation and MoveWindowAnimation. encryAccessToken
 * writes two digits per byte, and decodeAccessToken reads them back against the same cycling key.
 * The sequence counter lives in the application context, so every caller in the process shares it.
 */
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/UIDevice.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The counter of `TcApiTool::seq` belongs to the application's process.
struct TcApiToolCounter {
    // It is atomic, so seq never hands two threads the same number.
    std::atomic<std::uint32_t> value { 0 };
};

std::uint32_t systemRandom()
{
    // Each thread has its own device, so random16Str callers never share one.
    thread_local std::random_device device;
    return device();
}

const nlohmann::json& mainInfoDictionary()
{
    // Without a main bundle an empty dictionary stands in, so a search simply finds nothing.
    static const nlohmann::json empty = nlohmann::json::object();
    auto bundle = platform::NSBundle::mainBundle();
    return bundle ? bundle->infoDictionary() : empty;
}

std::optional<std::string> nonEmptyText(const nlohmann::json& dictionary, const char* key)
{
    auto found = dictionary.find(key);
    // An empty text counts as absent, which lets getAppDisplayName fall through to its next
    // source.
    if (found == dictionary.end() || !found->is_string() || found->get_ref<const std::string&>().empty())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace

nlohmann::json TcApiTool::SDKInfo()
{
    auto version = systemVersionString();
    // strtol stops at the first dot, so "7.1.2" gives 7, sent as "7"; a text that does not start
    // with a digit gives 0.
    long major = std::strtol(version.c_str(), nullptr, 10);
    return {
        { "sdkv", kTCOpenSDKVersion },
        { "sdkp", kTCOpenSDKPlatform },
        { "status_os", version },
        { "status_machine", TCOSDKdeviceMachine() },
        { "status_version", std::to_string(major) },
    };
}

std::string TcApiTool::TCOSDKdeviceMachine()
{
    auto machine = platform::UIDevice::currentDevice().machine();
    return machine.empty() ? "i386" : machine;
}

float TcApiTool::systemVersion() { return platform::UIDevice::currentDevice().systemVersionNumber(); }

std::string TcApiTool::systemVersionString() { return platform::UIDevice::currentDevice().systemVersion(); }

std::optional<std::string> TcApiTool::getAppDisplayName()
{
    auto bundle = platform::NSBundle::mainBundle();
    if (!bundle)
        return std::nullopt;
    // The order is the localized display name, then the plain one, each skipped when empty, then
    // CFBundleName, which is returned even when empty.
    if (auto name = nonEmptyText(bundle->localizedInfoDictionary(), "CFBundleDisplayName"))
        return name;
    if (auto name = nonEmptyText(bundle->infoDictionary(), "CFBundleDisplayName"))
        return name;
    auto name = bundle->infoDictionary().find("CFBundleName");
    if (name == bundle->infoDictionary().end() || !name->is_string())
        return std::nullopt;
    return name->get<std::string>();
}

bool TcApiTool::isRegistSchemeInfoPlistFile(const std::optional<std::string>& scheme)
{
    if (!scheme)
        return false;
    const auto& info = mainInfoDictionary();
    auto types = info.find("CFBundleURLTypes");
    if (types == info.end() || !types->is_array())
        return false;
    // Entries of the wrong shape are skipped instead of ending the search; the match is exact and
    // case-sensitive.
    for (const auto& type : *types) {
        if (!type.is_object())
            continue;
        auto schemes = type.find("CFBundleURLSchemes");
        if (schemes == type.end() || !schemes->is_array())
            continue;
        for (const auto& candidate : *schemes) {
            if (candidate.is_string() && candidate.get_ref<const std::string&>() == *scheme)
                return true;
        }
    }
    return false;
}

std::optional<nlohmann::json> TcApiTool::getAppDefinePath()
{
    const auto& info = mainInfoDictionary();
    auto resource = info.find("zodoruzSDKResource");
    if (resource == info.end() || !resource->is_object())
        return std::nullopt;
    return *resource;
}

int TcApiTool::NSString16toNSNumber(const std::string& text)
{
    if (text.size() != 2)
        return 0;
    auto digit = [](unsigned char c) {
        // Deliberately the library's own reading: 9 added above "9", then the low four bits, so
        // a character that is no hexadecimal digit gives a meaningless digit rather than an error.
        return (c > '9' ? c + 9 : c) & 0x0F;
    };
    // For "3f", '3' (0x33) keeps 3 and 'f' (0x66) becomes 0x6F, which keeps 15, giving 0x3F, that
    // is 63. 'A' (0x41) becomes 0x4A, which keeps 10, so both cases read alike.
    return (digit(text[0]) << 4) | digit(text[1]);
}

std::optional<std::string> TcApiTool::decodeAccessToken(const std::optional<std::string>& cipherText,
    const std::optional<std::string>& key)
{
    if (!cipherText || !key || key->empty() || cipherText->size() % 2 != 0)
        return std::nullopt;
    std::string token;
    token.reserve(cipherText->size() / 2);
    for (std::size_t i = 0; i < cipherText->size(); i += 2) {
        int byte = NSString16toNSNumber(cipherText->substr(i, 2));
        // Each byte pair is XORed with the key byte at the pair's index modulo the key length, the
        // same byte encryAccessToken used, which undoes the cipher: "0a09" with key "k" gives
        // 0x0A^0x6B and 0x09^0x6B, that is "ab".
        token += static_cast<char>(byte ^ static_cast<unsigned char>((*key)[(i / 2) % key->size()]));
    }
    return token;
}

std::optional<std::string> TcApiTool::encryAccessToken(const std::optional<std::string>& token,
    const std::optional<std::string>& key)
{
    if (!token || !key || key->empty())
        return std::nullopt;
    std::string cipher;
    cipher.reserve(token->size() * 2);
    for (std::size_t i = 0; i < token->size(); ++i) {
        unsigned value = static_cast<unsigned char>((*token)[i]) ^ static_cast<unsigned char>((*key)[i % key->size()]);
        char digits[8];
        // Values below 16 get a leading zero so that every byte takes two digits, as the pairwise
        // decoding needs: 'a' (0x61) with key 'k' (0x6B) gives 0x0A, written "0a".
        std::snprintf(digits, sizeof digits, value > 15 ? "%x" : "0%x", value);
        cipher += digits;
    }
    return cipher;
}

std::string TcApiTool::random16Str()
{
    // systemRandom() % 8 is 0 to 7, so the length runs from 2 to 16 in steps of 2.
    std::size_t length = 2 + 2 * (systemRandom() % 8);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        text += digits[systemRandom() % 16];
    return text;
}

std::string TcApiTool::seq()
{
    auto counter = platform::ApplicationContext::current()->shared<TcApiToolCounter>(
        [] { return std::make_shared<TcApiToolCounter>(); });
    // Pre-increment makes the first call return "1"; the context's factory makes the counter on
    // first use.
    return std::to_string(++counter->value);
}

platform::CGRect TcApiTool::calcFrameByOrientation(long direction, const std::shared_ptr<platform::UIView>& view)
{
    if (!view)
        return platform::CGRectZero;
    auto frame = view->frame();
    // With a width of 320 and x of 0, direction 1 moves x to 320 and direction 0 moves it to -320.
    frame.origin.x += direction != 0 ? frame.size.width : -frame.size.width;
    return frame;
}

void TcApiTool::MoveWindowAnimation(const std::shared_ptr<platform::UIWindow>& window, long animationId,
    const platform::CGRect& rect, double timeInterVal, const std::string& name, void* context)
{
    platform::UIView::beginAnimations(name, context);
    platform::UIView::setAnimationDuration(timeInterVal);
    // Only id 0 changes the frame. Setting it between begin and commit makes the change animate
    // over the duration.
    if (animationId == 0 && window)
        window->setFrame(rect);
    platform::UIView::commitAnimations();
}

void TcApiTool::moveAllWindows(const std::vector<std::shared_ptr<platform::UIWindow>>& except, bool animation,
    long direction)
{
    auto application = platform::UIApplication::sharedApplication();
    if (!application)
        return;
    for (const auto& window : application->windows()) {
        // Windows in except are matched by pointer, so only those very objects stay put.
        if (!window || std::find(except.begin(), except.end(), window) != except.end())
            continue;
        // The system's keyboard and alert windows are not ours to move; this platform has none
        // among an application's windows, so every window of the list is the application's.
        auto frame = calcFrameByOrientation(direction, window);
        if (animation)
            MoveWindowAnimation(window, 0, frame, 0.3, std::string(), nullptr);
        else
            window->setFrame(frame);
    }
}

void TcApiTool::MoveAllWindowOutOfScreen(const std::vector<std::shared_ptr<platform::UIWindow>>& except, bool animation)
{
    // Out shifts right by one width and in shifts left by one, so out and then in returns each
    // window to its place if its width is unchanged.
    moveAllWindows(except, animation, 1);
}

void TcApiTool::MoveAllWindowIntoScreen(const std::vector<std::shared_ptr<platform::UIWindow>>& except, bool animation)
{
    moveAllWindows(except, animation, 0);
}

std::optional<std::string> TcApiTool::GetURLWithParam(const std::optional<std::string>& base,
    const nlohmann::json& params)
{
    if (!base)
        return std::nullopt;
    std::string url = *base;
    if (!params.is_object())
        return url;
    bool first = true;
    // The first pair takes "?" and the rest "&"; keys go unescaped, in the json object's key
    // order.
    for (const auto& [key, value] : params.items()) {
        url += first ? "?" : "&";
        first = false;
        url += key + "=";
        std::string text
            = value.is_string() ? value.get<std::string>() : (value.is_null() ? std::string() : value.dump());
        // The set names the typographic apostrophe (U+2019) where the other escapes name "'",
        // and has no "@": both stay as they are here.
        if (auto escaped = platform::CFURLCreateStringByAddingPercentEscapes(text, "", "!*();:&=+$,/?%#[]"))
            url += *escaped;
    }
    return url;
}
