// The KW open platform's social dialogs: the dialog pages on the Orchard static-page host ("/"
// with the dialog's query, reached from the library's "local.html"), whose "发送" and "取消" lead
// to the application's callback scheme, and the record Orchard keeps of each dialog a person
// answered on the phone ("/kwapp/dialogs"). The control port lists both and scripts the page's
// outcome. Every query and body comes from outside: read into locals and checked before storing.

#include "backend/kwopen/KWOpenPlatform.h"

#include <algorithm>

#include "backend/control/ControlPort.h"
#include "backend/core/FormDecoding.h"
#include "backend/pages/HtmlPage.h"

namespace backend {

namespace {

// The dialog log is bounded: after each push past 1000 entries the oldest is erased. Page visits
// and Orchard records share this one cap, so the control port lists at most the latest 1000 of
// both together.
constexpr size_t kMaxStoredDialogs = 1000;
// Applies to each string in a recorded dialog's "values". The refusal text in answerDialogRecord
// spells out 8192, so changing this means changing that text too.
constexpr size_t kMaxDialogValueBytes = 8192;

// The page title of a dialog, or nothing for a dialog the platform does not offer.
std::optional<std::string> dialogTitle(const std::string& iface, const std::string& type)
{
    // These four interfaces are the only dialogs accepted. answerDialogRecord calls this with an
    // empty type only as a membership test and discards the title.
    if (iface == "SendStory")
        return "分享";
    if (iface == "AppInvitation")
        return "应用邀请";
    // Type "brag" picks the first title; any other type, including an empty one, picks the second.
    if (iface == "AppChallenge")
        return type == "brag" ? "向TA炫耀" : "发送挑战";
    if (iface == "AppGiftRequest")
        return type == "freegift" ? "赠送礼物" : "请求礼物";
    return std::nullopt;
}

// Takes 1 to 20 ASCII digits. An empty text fails, so a missing field is refused: "12345" passes,
// while "12a" and a 21-digit text fail.
bool allDigits(const std::string& text)
{
    return !text.empty() && text.size() <= 20
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Refusals on the page route are HTML pages with the reason escaped, not JSON. The status is set
// after HtmlPage::reply has built the page.
HttpReply dialogRefusal(int status, const std::string& why)
{
    auto page = HtmlPage::reply("无法打开对话框", "<p>" + HtmlPage::escape(why) + "</p>");
    page.status = status;
    return page;
}

} // namespace

// Registers only the public routes; the routes that list the log and script the outcome are added
// separately by installDialogsControl.
void KWOpenPlatform::installDialogs(ServiceHost& host)
{
    host.get("/", [this](ServiceCall& call) { return answerDialogPage(call); });
    host.post("/kwapp/dialogs", [this](ServiceCall& call) { return answerDialogRecord(call); });
}

HttpReply KWOpenPlatform::answerDialogPage(ServiceCall& call)
{
    // The length is checked before any decoding. The raw query is then reused unchanged as the
    // query on both callback links.
    const auto raw = call.rawQuery();
    if (raw.size() > kMaxQueryBytes)
        return dialogRefusal(413, "the query is too long");
    // A failed decode shows as an empty form, with the decoder's error detail passed into the page
    // text.
    const auto form = FormDecoding::parseForm(raw);
    if (!form.form)
        return dialogRefusal(400, "the query does not decode: " + form.error.detail);
    const auto& fields = form.form->fields;
    // A missing key yields an empty text, so every check below treats absent and empty fields
    // alike.
    const auto field = [&](const char* key) {
        const auto found = fields.find(key);
        return found == fields.end() ? std::string() : found->second;
    };
    const auto iface = field("iface");
    // A missing iface answers 404, while a named but unknown one answers 400 below.
    if (iface.empty())
        return dialogRefusal(404, "no dialog named (iface)");
    const auto title = dialogTitle(iface, field("type"));
    if (!title)
        return dialogRefusal(400, "unknown dialog " + iface);
    const auto appId = field("oauth_consumer_key");
    if (!allDigits(appId))
        return dialogRefusal(400, "oauth_consumer_key must be an application id");
    // Only values that have already passed their checks are put on the call.
    call.decoded = { { "iface", iface }, { "appId", appId } };

    // The outcome is copied under the lock so the links are built after the lock is released. A
    // control-port change arriving after this point does not alter this page.
    std::string outcome;
    {
        std::lock_guard lock(mutex_);
        outcome = dialogOutcome_;
        // A web record stores every decoded query field as its values and carries no answer, since
        // the person chooses only after the page is shown.
        dialogs_.push_back({ { "id", nextDialogId_++ }, { "via", "web" }, { "iface", iface }, { "appId", appId },
            { "values", nlohmann::json(fields) } });
        if (dialogs_.size() > kMaxStoredDialogs)
            dialogs_.erase(dialogs_.begin());
    }
    std::string markup;
    // Only these keys are shown, in this order, each escaped into its own paragraph; empty ones
    // are skipped.
    for (const char* key : { "desc", "title", "summary", "msg", "receiver", "picurl", "img" }) {
        const auto value = field(key);
        if (!value.empty())
            markup += "<p>" + HtmlPage::escape(value) + "</p>";
    }
    const std::string base = "zodoruz" + appId + "://" + iface + "/";
    // An empty query adds no "?" at all.
    const std::string query = raw.empty() ? std::string() : "?" + raw;
    // Each href is escaped as a whole, so an "&" in the query becomes "&amp;" inside the
    // attribute.
    markup += "<p><a href=\"" + HtmlPage::escape(base + outcome + query) + "\">发送</a> <a href=\""
        + HtmlPage::escape(base + "cancel" + query) + "\">取消</a></p>";
    return HtmlPage::reply(*title, markup);
}

// Every check runs before the lock is taken, so a refused body changes neither the log nor the id
// counter.
HttpReply KWOpenPlatform::answerDialogRecord(ServiceCall& call)
{
    const auto body = nlohmann::json::parse(call.body(), nullptr, false);
    const auto refuse = [](const std::string& why) {
        HttpReply reply;
        reply.status = 400;
        reply.body = Envelope::dump({ { "ok", false }, { "error", why } });
        return reply;
    };
    if (body.is_discarded() || !body.is_object())
        return refuse("the body must be a JSON object");
    // Returns nullopt for a key that is missing or not a string, so a numeric appid fails as if
    // absent.
    const auto text = [&](const char* key) {
        const auto found = body.find(key);
        return found != body.end() && found->is_string() ? std::optional<std::string>(found->get<std::string>())
                                                         : std::nullopt;
    };
    const auto command = text("command");
    const auto answer = text("answer");
    const auto appId = text("appid");
    // Only the four names dialogTitle knows are accepted as a command.
    if (!command || !dialogTitle(*command, ""))
        return refuse("command must name a dialog");
    if (!answer || (*answer != "send" && *answer != "cancel"))
        return refuse("answer must be \"send\" or \"cancel\"");
    if (!appId || !allDigits(*appId))
        return refuse("appid must be an application id");
    // Values default to an empty object. The first entry that is not a string, or is too long,
    // refuses the whole body.
    nlohmann::json values = nlohmann::json::object();
    if (body.contains("values")) {
        if (!body["values"].is_object())
            return refuse("values must be an object");
        for (const auto& [key, value] : body["values"].items()) {
            if (!value.is_string() || value.get_ref<const std::string&>().size() > kMaxDialogValueBytes)
                return refuse("values." + key + " must be a text of at most 8192 bytes");
            values[key] = value;
        }
    }
    call.decoded = { { "command", *command }, { "answer", *answer } };
    std::lock_guard lock(mutex_);
    // Ids come from the same counter as page visits, so ids are unique across both kinds and rise
    // in arrival order.
    nlohmann::json record = { { "id", nextDialogId_++ }, { "via", "orchard" }, { "iface", *command },
        { "appId", *appId }, { "answer", *answer }, { "values", std::move(values) } };
    dialogs_.push_back(record);
    if (dialogs_.size() > kMaxStoredDialogs)
        dialogs_.erase(dialogs_.begin());
    HttpReply reply;
    // The status keeps HttpReply's default; only the new record's id is returned.
    reply.body = Envelope::dump({ { "ok", true }, { "id", record["id"] } });
    return reply;
}

void KWOpenPlatform::installDialogsControl(ServiceHost& control)
{
    control.get("/control/kw/dialogs", [this](ServiceCall&) {
        std::lock_guard lock(mutex_);
        // The listing also reports the outcome that the next dialog page's send link will use.
        return controlOk({ { "dialogs", dialogs_ }, { "outcome", dialogOutcome_ } });
    });
    control.post("/control/kw/dialog", [this](ServiceCall& call) {
        const auto body = nlohmann::json::parse(call.body(), nullptr, false);
        if (body.is_discarded() || !body.is_object() || !body.contains("outcome") || !body["outcome"].is_string())
            return controlError(400, "the body must be {\"outcome\": \"success\" or \"fail\"}");
        const auto outcome = body["outcome"].get<std::string>();
        if (outcome != "success" && outcome != "fail")
            return controlError(400, "outcome must be \"success\" or \"fail\"");
        std::lock_guard lock(mutex_);
        // The outcome stays in force for every later page until it is set again or resetDialogs
        // runs.
        dialogOutcome_ = outcome;
        return controlOk({ { "outcome", dialogOutcome_ } });
    });
}

// Clears the log and restores "success". nextDialogId_ is not reset, so ids keep rising across
// resets.
void KWOpenPlatform::resetDialogs()
{
    std::lock_guard lock(mutex_);
    dialogs_.clear();
    dialogOutcome_ = "success";
}

} // namespace backend
