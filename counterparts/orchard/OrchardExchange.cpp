#include "counterparts/orchard/OrchardExchange.h"

#include <algorithm>

#include "counterparts/kw/KWAppService.h"
#include "counterparts/kw/KWApplication.h"
#include "counterparts/kw/KWDelegate.h"
#include "counterparts/kw/KWForms.h"
#include "counterparts/natter/NatterScreens.h"
#include "counterparts/orchard/OrchardChannelForms.h"
#include "platform/device/NSKeyedArchiver.h"
#include "platform/device/UIPasteboard.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/net/NSURL.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UINavigationController.h"

namespace counterparts::orchard {

using kw::Page;
using platform::UINavigationController;

namespace {

constexpr char commandScheme[] = "morchardopensdkapi";
constexpr char dataType[] = "orappDataType";
constexpr std::size_t maxShownValue = 200;

bool plainName(const std::string& text)
{
    return !text.empty() && text.size() <= 200 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
            || c == '-';
    });
}

std::string textValue(const nlohmann::json& values, const char* key)
{
    if (!values.is_object() || !values.contains(key) || !values[key].is_string())
        return {};
    return values[key].get<std::string>();
}

std::shared_ptr<Page> pushPage(UINavigationController& navigation, const std::string& title)
{
    navigation.popToRootViewControllerAnimated(false);
    auto page = Page::create(title);
    kw::paintKWPage(*page);
    navigation.pushViewController(page, false);
    page->clear();
    return page;
}

std::weak_ptr<UINavigationController> weakNavigation(UINavigationController& navigation)
{
    return navigation.sharedAs<UINavigationController>();
}

void openInApplication(const std::string& address)
{
    const auto application = platform::UIApplication::sharedApplication();
    const auto url = platform::NSURL::URLWithString(address);
    if (application && url)
        application->openURL(url);
}

// Answers the application: the answer on the general pasteboard under the board's name, then its
// callback scheme.
void answerDialog(const DialogCommand& command, bool sent, const std::shared_ptr<KWAppLog>& log)
{
    const auto bytes = dialogAnswerArchive(sent);
    if (!bytes)
        return;
    platform::UIPasteboard::generalPasteboard()->setData(*bytes, command.board);
    const auto address = command.scheme + "://orapp/" + command.board + "/" + command.command + "?generalpastboard=1";
    if (log && !log->opened.empty())
        log->opened.back()["answer"] = { { "error", sent ? 0 : 1 }, { "url", address } };
    openInApplication(log ? log->answerAddress(address) : address);
}

void showDialog(UINavigationController& navigation, DialogCommand command, const std::shared_ptr<KWAppLog>& log)
{
    const auto title = dialogTitle(command);
    auto page = pushPage(navigation, title.value_or("果园"));
    if (!title || !command.values.is_object()) {
        page->addHeading("无法显示");
        page->addText(title ? "没有读到应用留下的内容" : "不认识的请求 " + kw::shortened(command.command, 60));
        page->addButton("返回", platform::bindWeak(weakNavigation(navigation), [](UINavigationController& nav) {
            nav.popToRootViewControllerAnimated(false);
        }));
        return;
    }
    page->addHeading(*title);
    for (const char* key : { "desc", "title", "sendmsg", "receiver", "picurl", "app_custom" }) {
        const auto value = textValue(command.values, key);
        if (!value.empty())
            page->addText(kw::shortened(value, maxShownValue));
    }
    page->addText("来自应用 " + kw::shortened(textValue(command.values, "appid"), 40));
    const auto shared = std::make_shared<DialogCommand>(std::move(command));
    const auto choose = [shared, log, weak = weakNavigation(navigation)](bool sent) {
        nlohmann::json values = nlohmann::json::object();
        for (const auto& [key, value] : shared->values.items())
            if (value.is_string() && value.get_ref<const std::string&>().size() <= 8192)
                values[key] = value;
        const nlohmann::json record = { { "command", shared->command }, { "appid", textValue(shared->values, "appid") },
            { "answer", sent ? "send" : "cancel" }, { "values", values } };
        // The answer goes back whatever the platform said: the person has chosen.
        kw::callKWApp("/kwapp/dialogs", record, [shared, log, sent, weak](std::optional<nlohmann::json>, std::string) {
            answerDialog(*shared, sent, log);
            if (const auto navigation = weak.lock())
                navigation->popToRootViewControllerAnimated(false);
        });
    };
    page->addButton("发送", [choose] { choose(true); });
    page->addButton("取消", [choose] { choose(false); });
}

void showChannelAnswer(UINavigationController& navigation, const platform::NSURL& url)
{
    auto page = pushPage(navigation, "应用的回应");
    const auto query = kw::readQuery(url.query().value_or(""));
    const auto type = query.find("kPastboardType");
    std::optional<std::int64_t> code;
    if (type != query.end() && !type->second.empty()) {
        const auto board = platform::UIPasteboard::generalPasteboard();
        if (const auto bytes = board->dataForPasteboardType(type->second))
            code = channelResponseCode(*bytes);
    }
    page->addHeading("应用的回应");
    page->addText(code ? "nRetCode: " + std::to_string(*code) : std::string("没有读到回应"));
    page->addButton("返回", platform::bindWeak(weakNavigation(navigation), [](UINavigationController& nav) {
        nav.popToRootViewControllerAnimated(false);
    }));
}

} // namespace

std::optional<DialogCommand> readDialogCommand(const platform::NSURL& url)
{
    if (url.scheme() != commandScheme || url.host() != "orapp")
        return std::nullopt;
    // "/<scheme>/<board>/<command>"
    std::vector<std::string> parts;
    const std::string path = url.path();
    std::size_t start = 1;
    while (start <= path.size() && path.size() > 1) {
        const auto slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (parts.size() != 3 || !plainName(parts[0]) || parts[1].empty() || parts[1].size() > 200 || !plainName(parts[2]))
        return std::nullopt;
    DialogCommand command;
    command.scheme = parts[0];
    command.board = parts[1];
    command.command = parts[2];
    const auto query = kw::readQuery(url.query().value_or(""));
    const auto general = query.find("generalpastboard");
    command.generalPasteboard = general != query.end() && general->second == "1";
    const auto board = command.generalPasteboard ? platform::UIPasteboard::generalPasteboard()
                                                 : platform::UIPasteboard::pasteboardWithName(command.board, false);
    const auto bytes
        = board ? board->dataForPasteboardType(command.generalPasteboard ? command.board : dataType) : std::nullopt;
    if (bytes) {
        auto values = kw::readKeyedArchive(*bytes);
        if (values && values->is_object())
            command.values = std::move(*values);
    }
    return command;
}

std::optional<std::string> dialogTitle(const DialogCommand& command)
{
    const auto type = textValue(command.values, "typeid");
    if (command.command == "AppInvitation")
        return "应用邀请";
    if (command.command == "AppChallenge")
        return type == "52" ? "向TA炫耀" : "发送挑战";
    if (command.command == "AppGiftRequest")
        return type == "1" ? "赠送礼物" : "请求礼物";
    return std::nullopt;
}

std::optional<std::string> dialogAnswerArchive(bool sent)
{
    auto response = std::make_shared<ChannelObject>();
    response->className = "APIResponse";
    response->fields = { { "detailRetCode", sent ? 0 : 2 }, { "retCode", sent ? 0 : 1 }, { "seq", 0 },
        { "errorMsg", sent ? "" : "用户取消" }, { "jsonResponse", { { "ret", sent ? 0 : 1 } } },
        { "message", sent ? "发送成功" : "用户取消" } };
    platform::NSKeyedArchiver archiver;
    archiver.encodeObject(std::static_pointer_cast<const platform::NSCoding>(response), "root");
    auto archived = archiver.finishEncoding();
    if (!archived.hasValue())
        return std::nullopt;
    const auto& bytes = archived.value();
    auto answer = platform::NSKeyedArchiver::archivedDataWithRootObject(nlohmann::json {
        { "response_data", nlohmann::json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end())) } });
    if (!answer.hasValue())
        return std::nullopt;
    return std::move(answer).value();
}

bool openExchangeURL(UINavigationController& navigation, const std::shared_ptr<platform::NSURL>& url,
    const std::shared_ptr<KWAppLog>& log)
{
    if (!url)
        return false;
    if (url->scheme() == orchardChannelScheme) {
        showChannelAnswer(navigation, *url);
        return true;
    }
    auto command = readDialogCommand(*url);
    if (!command)
        return false;
    showDialog(navigation, std::move(*command), log);
    return true;
}

void sendChannelMessage(UINavigationController& navigation, const std::shared_ptr<KWAppLog>&)
{
    auto page = pushPage(navigation, "发消息给应用");
    page->addText("正在查找应用…");
    kw::callKWApp(std::string("/kwapp/apps/") + channelReceiverAppId, std::nullopt,
        platform::bindWeak(std::static_pointer_cast<Page>(page->shared_from_this()),
            [](Page& page, std::optional<nlohmann::json> answer, std::string problem) {
                page.clear();
                const auto scheme = answer ? textValue(*answer, "channelScheme") : std::string();
                const auto bundle = answer ? textValue(*answer, "bundleIdentifier") : std::string();
                if (!plainName(scheme) || bundle.empty()) {
                    page.addText("找不到应用：" + (problem.empty() ? std::string("没有消息通道") : problem));
                    return;
                }
                const auto bytes = channelArchive(
                    channelRequest(1, channelReceiverAppId, { textMessage("来自果园的消息：一起来摘果子吧") }));
                if (!bytes) {
                    page.addText("无法写出消息");
                    return;
                }
                const auto board = platform::UIPasteboard::generalPasteboard();
                const auto type = channelItemType(bundle);
                board->setData(*bytes, type);
                page.addText("已发给 " + kw::shortened(textValue(*answer, "name"), 60) + "，等待回应");
                openInApplication(channelRequestURL(scheme, board->name(), type));
            }));
}

} // namespace counterparts::orchard
