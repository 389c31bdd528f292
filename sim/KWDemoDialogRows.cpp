#include "sim/KWDemoDialogRows.h"

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/ApplicationContext.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIViewController.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

namespace sim {

namespace {

// The open id of the demo user's friend on the open platform, the receiver of the dialogs.
constexpr char kDemoReceiver[] = "5A1B6F0E3C2D4B8A9E7F10002";
constexpr char kDemoPicture[] = "http://kworchard.fieldlark.test/demo/kwdemo.png";
constexpr char kDemoSource[] = "kwdemo";

std::string dialogAnswerText(bool answer) { return answer ? "YES" : "NO"; }

// One type a sheet offers: the button's title and the type handed to the facade.
struct DialogType {
    std::string title;
    std::string type;
};

// Asks for a dialog's type in a sheet and makes the call with the chosen one. A sheet holds its
// delegate weakly, so the application's process keeps this one; it holds the facade weakly, and
// the call of a sheet goes once it was answered.
class KWDemoDialogTypeSheet : public platform::UIActionSheetDelegate {
public:
    using Call = std::function<bool(ZodoruzOAuth& oauth, const std::string& type)>;

    // Remembers what the next choice calls; answers the buttons' titles.
    std::vector<std::string> prepare(const KWDemoCalls& calls, const std::string& title, std::vector<DialogType> types,
        Call call)
    {
        oauth_ = calls.oauth;
        show_ = calls.showResult;
        title_ = title;
        types_ = std::move(types);
        call_ = std::move(call);
        std::vector<std::string> titles;
        for (const auto& type : types_)
            titles.push_back(type.title);
        return titles;
    }

    void actionSheetClickedButtonAtIndex(const std::shared_ptr<platform::UIActionSheet>& sheet,
        long buttonIndex) override
    {
        auto call = std::move(call_);
        call_ = nullptr;
        const auto oauth = oauth_.lock();
        const auto first = sheet->firstOtherButtonIndex();
        if (!call || !oauth || buttonIndex == sheet->cancelButtonIndex() || buttonIndex < first)
            return;
        const auto chosen = static_cast<std::size_t>(buttonIndex - first);
        if (chosen >= types_.size())
            return;
        const auto type = types_[chosen].type;
        const auto answer = call(*oauth, type);
        if (show_)
            show_(title_, { "type " + type, dialogAnswerText(answer) });
    }

private:
    std::weak_ptr<ZodoruzOAuth> oauth_;
    std::function<void(const std::string&, const std::vector<std::string>&)> show_;
    std::string title_;
    std::vector<DialogType> types_;
    Call call_;
};

void askType(const KWDemoCalls& calls, const std::string& title, std::vector<DialogType> types,
    KWDemoDialogTypeSheet::Call call)
{
    if (!calls.presenter)
        return;
    const auto chooser = platform::ApplicationContext::current()->shared<KWDemoDialogTypeSheet>(
        [] { return std::make_shared<KWDemoDialogTypeSheet>(); });
    auto titles = chooser->prepare(calls, title, std::move(types), std::move(call));
    platform::UIActionSheet::create(title, chooser, std::string("取消"), std::nullopt, std::move(titles))
        ->showInView(calls.presenter->view());
}

} // namespace

std::string kwDemoStory(const KWDemoCalls& calls)
{
    if (!calls.oauth)
        return "NO";
    // "userData" is the caller's own: the facade takes it out before the values go to the page.
    nlohmann::json values = { { "title", "  KW接口 的故事  " }, { "summary", "一段来自 KW接口 的故事" },
        { "description", "在果园里讲给好友听" }, { "pics", kDemoPicture }, { "act", "进入应用" },
        { "userData", "kwdemo-story-1" } };
    const bool sent = calls.oauth->sendStory(values, { kDemoReceiver });
    return dialogAnswerText(sent) + (values.contains("userData") ? "" : "，userData 已取走");
}

std::string kwDemoInvitation(const KWDemoCalls& calls)
{
    if (!calls.oauth)
        return "NO";
    return dialogAnswerText(calls.oauth->sendAppInvitationWithDescription(std::string(" 来 KW接口 一起玩 "),
        std::string(kDemoPicture), std::string(kDemoSource)));
}

std::string kwDemoChallenge(const KWDemoCalls& calls)
{
    if (!calls.oauth)
        return "NO";
    askType(calls, "挑战类型",
        { { "发送挑战 (pk)", "pk" }, { "向TA炫耀 (brag)", "brag" }, { "类型 x（不支持）", "x" } },
        [](ZodoruzOAuth& oauth, const std::string& type) {
            return oauth.sendChallenge(std::string(kDemoReceiver), type, std::string(kDemoPicture),
                std::string(" 我在 KW接口 得了 100 分 "), std::string(kDemoSource));
        });
    return "选择类型";
}

std::string kwDemoGift(const KWDemoCalls& calls)
{
    if (!calls.oauth)
        return "NO";
    askType(calls, "礼物类型",
        { { "请求礼物 (request)", "request" }, { "赠送礼物 (freegift)", "freegift" }, { "类型 x（不支持）", "x" } },
        [](ZodoruzOAuth& oauth, const std::string& type) {
            return oauth.sendGiftRequest(std::string(kDemoReceiver), std::nullopt, std::nullopt, false, type,
                std::string("一份果园礼物"), std::string(" 送你一颗苹果 "), std::string(kDemoPicture),
                std::string(kDemoSource));
        });
    return "选择类型";
}

} // namespace sim
