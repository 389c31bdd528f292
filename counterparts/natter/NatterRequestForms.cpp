// Natter's forms for the requests that come as its own addresses (login, pay, cards, official
// accounts) and for an application's responses to Natter's requests. Each screen shows what was
// asked; the answer goes back as the application's return address, and what came and went is in
// the log under the address's entry.

#include "counterparts/natter/NatterDelegate.h"

#include <cstdio>
#include <random>

#include "counterparts/natter/NatterScreens.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/uikit/UINavigationController.h"

namespace counterparts::natter {

using namespace platform;

namespace {

// A fresh login code: "ntc" and 16 hexadecimal digits.
std::string freshCode()
{
    static thread_local std::mt19937_64 engine { std::random_device {}() };
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(engine()));
    return std::string("ntc") + digits;
}

std::string valueOr(const std::map<std::string, std::string>& query, const char* key)
{
    const auto found = query.find(key);
    return found == query.end() ? std::string() : found->second;
}

// The cards of a card address: {"id<n>", "ext<n>"} in index order, or nothing.
std::optional<std::vector<std::pair<std::string, std::string>>> readCards(const std::string& rawQuery)
{
    const auto text = NSString::stringByRemovingPercentEncoding(rawQuery);
    if (!text)
        return std::nullopt;
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    std::vector<std::pair<std::string, std::string>> cards;
    for (std::size_t i = 0;; ++i) {
        const auto id = json.find("id" + std::to_string(i));
        if (id == json.end() || !id->is_string())
            break;
        const auto ext = json.find("ext" + std::to_string(i));
        cards.emplace_back(id->get<std::string>(),
            ext != json.end() && ext->is_string() ? ext->get<std::string>() : "");
    }
    if (cards.empty())
        return std::nullopt;
    return cards;
}

} // namespace

void NatterDelegate::addRegisteredHeader(NatterPage& page, const std::string& appID)
{
    const auto registered = registeredApplications();
    const auto entry = registered && registered->contains(appID) ? (*registered)[appID] : nlohmann::json::object();
    if (const auto icon = recordData(entry, "appIcon"))
        page.addPicture(*icon, 57);
    page.addText(recordText(entry, "appName").value_or(appID));
}

void NatterDelegate::answerWith(std::size_t index, const std::string& address, nlohmann::json answer)
{
    answer["url"] = address;
    if (index < log_->opened.size())
        log_->opened[index]["answer"] = std::move(answer);
    navigation_->popToRootViewControllerAnimated(false);
    openApplication(address);
}

void NatterDelegate::showAuth(const std::string& appID, std::size_t index, const std::optional<std::string>& scope,
    const std::optional<std::string>& state)
{
    auto page = pushPage("授权登录");
    page->addHeading("授权登录");
    addRegisteredHeader(*page, appID);
    page->addText("申请获取：" + scope.value_or(""));
    const std::string rest = "&state=" + escapeValue(state.value_or("")) + "&lang=zh_CN&country=CN";
    page->addButton("允许", platform::bindWeak(weak_from_this(), [appID, index, rest](NatterDelegate& self) {
        const auto code = freshCode();
        self.answerWith(index, appID + "://oauth?code=" + code + rest, { { "result", 0 }, { "code", code } });
    }));
    page->addButton("拒绝", platform::bindWeak(weak_from_this(), [appID, index, rest](NatterDelegate& self) {
        self.answerWith(index, appID + "://oauth?code=authdeny" + rest, { { "result", -4 } });
    }));
}

void NatterDelegate::showPay(const std::string& appID, std::size_t index,
    const std::map<std::string, std::string>& query)
{
    auto page = pushPage("确认支付");
    page->addHeading("确认支付");
    addRegisteredHeader(*page, appID);
    const auto prepayId = valueOr(query, "prepayId");
    page->addText("商户：" + valueOr(query, "partnerId"));
    page->addText("预支付单：" + prepayId);
    page->addText("商品：" + valueOr(query, "package"));
    page->addText("时间：" + valueOr(query, "timeStamp"));
    const std::string base = appID + "://pay/?returnKey=" + escapeValue(prepayId);
    page->addButton("支付", platform::bindWeak(weak_from_this(), [base, index](NatterDelegate& self) {
        self.answerWith(index, base + "&ret=0&notifyStr=" + escapeValue("支付成功"), { { "result", 0 } });
    }));
    page->addButton("取消", platform::bindWeak(weak_from_this(), [base, index](NatterDelegate& self) {
        self.answerWith(index, base + "&ret=-2&notifyStr=" + escapeValue("用户取消"), { { "result", -2 } });
    }));
}

void NatterDelegate::showCards(const std::string& appID, std::size_t index, const std::string& rawQuery)
{
    const auto cards = readCards(rawQuery);
    if (!cards) {
        auto page = pushPage("纳特");
        page->addHeading("无法读取卡券");
        page->addButton("返回", platform::bindWeak(weak_from_this(), [](NatterDelegate& self) {
            self.navigation_->popToRootViewControllerAnimated(false);
        }));
        return;
    }
    auto page = pushPage("添加到卡包");
    page->addHeading("添加到卡包");
    addRegisteredHeader(*page, appID);
    nlohmann::json added = nlohmann::json::array();
    for (const auto& [id, ext] : *cards) {
        page->addText("卡券 " + id + (ext.empty() ? "" : "（" + ext + "）"));
        added.push_back({ { "card_id", id }, { "card_ext", ext }, { "is_succ", 1 } });
    }
    log_->opened[index]["cards"] = added;
    page->addButton("添加", platform::bindWeak(weak_from_this(), [appID, index, added](NatterDelegate& self) {
        self.answerWith(index, appID + "://cardPackage/?errCode=0&addCardInfo=" + escapeValue(added.dump()),
            { { "result", 0 } });
    }));
    page->addButton("取消", platform::bindWeak(weak_from_this(), [appID, index](NatterDelegate& self) {
        self.answerWith(index, appID + "://cardPackage/?errCode=-2", { { "result", -2 } });
    }));
}

void NatterDelegate::showProfile(const std::string& title, const std::map<std::string, std::string>& query)
{
    auto page = pushPage(title);
    page->addHeading(title);
    for (const auto& [key, value] : query)
        page->addText(key + "：" + value);
    page->addButton("返回", platform::bindWeak(weak_from_this(), [](NatterDelegate& self) {
        self.navigation_->popToRootViewControllerAnimated(false);
    }));
}

void NatterDelegate::readResponseRecord(const std::string& appID, std::size_t index)
{
    const auto read = takeRecord(appID, transport_);
    log_->opened[index]["contentFormat"] = !read.decoded ? "none" : read.binary ? "binary" : "other";
    if (read.record) {
        auto view = viewOf(*read.record);
        if (read.fileData)
            view["natter_file"] = { { "base64", base64(*read.fileData) } };
        log_->opened[index]["record"] = view;
    }
    const auto command = read.record ? recordNumber(*read.record, "command") : std::nullopt;
    const bool known
        = command && (*command == 1010 || *command == 1020 || *command == 1070 || *command == 2020 || *command == 2030);
    auto page = pushPage("纳特");
    if (!known) {
        page->addHeading("无法读取应用内容");
    } else {
        const auto& record = *read.record;
        page->addHeading("收到应用内容");
        page->addText("命令 " + std::to_string(*command) + "，结果 " + recordText(record, "result").value_or("-"));
        const auto account = recordText(record, "account");
        nlohmann::json message = { { "scene", 0 }, { "sender", appID }, { "atMs", nowMs() } };
        if (const auto registered = registeredApplications(); registered && registered->contains(appID))
            message["sender"] = recordText((*registered)[appID], "appName").value_or(appID);
        if (account) {
            message["conversation"] = *account;
            page->addText("会话 " + *account);
        }
        // Media and text are kept in their conversation under "聊天".
        if (*command == 1020) {
            message["text"] = recordText(record, "title").value_or("");
            page->addText(message["text"].get<std::string>());
        } else if (*command == 1010) {
            message["title"] = recordText(record, "title").value_or("");
            message["link"] = recordText(record, "mediaUrl").value_or("");
            message["objectType"] = recordNumber(record, "objectType").value_or(0);
            page->addText(message["title"].get<std::string>());
            page->addText(message["link"].get<std::string>());
            if (const auto description = recordText(record, "description"))
                page->addText(*description);
        }
        if (*command == 1010 || *command == 1020) {
            log_->messages.push_back(std::move(message));
            saveMessages();
        }
    }
    page->addButton("返回", platform::bindWeak(weak_from_this(), [](NatterDelegate& self) {
        self.navigation_->popToRootViewControllerAnimated(false);
    }));
}

} // namespace counterparts::natter
