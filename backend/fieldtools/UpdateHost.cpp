/*
 * Keeps the update answers that the control port sets, and serves them on two hosts. UpdateHost
 * holds one UpdateSettings behind a mutex. The control side changes it through updateSettings or
 * resetSettings. Each route takes a copy through settings() before it builds its answer, so one
 * reply never mixes two states of the settings. The plain HTTP check answers JSON that names the
 * manifest address, and the HTTPS routes answer the install manifest for latestVersion and the
 * package that the manifest points to.
 */
#include "backend/fieldtools/UpdateHost.h"

#include "backend/core/DecodedForm.h"
#include "backend/core/PublicUrl.h"
#include "backend/core/ServiceHost.h"

namespace backend {

nlohmann::json UpdateSettings::toJson() const
{
    return { { "code", code }, { "msg", msg }, { "updateStatus", updateStatus }, { "versionDesc", versionDesc },
        { "latestVersion", latestVersion } };
}

// Checks the kind of every present member before it changes anything, then assigns them all
// together, so a refused value leaves the settings as they were. For example, {"code": 1, "msg":
// 5} fails on msg, and code stays 0; absent members keep their current values.
bool UpdateSettings::apply(const nlohmann::json& v, std::string& why)
{
    if (!v.is_object()) {
        why = "settings are a JSON object";
        return false;
    }
    UpdateSettings next = *this;
    for (const char* key : { "code", "updateStatus" })
        if (v.contains(key) && !v[key].is_number_integer()) {
            why = std::string(key) + " must be an integer";
            return false;
        }
    for (const char* key : { "msg", "versionDesc", "latestVersion" })
        if (v.contains(key) && !v[key].is_string()) {
            why = std::string(key) + " must be text";
            return false;
        }
    // value() falls back to the current member for an absent key, and the checks above guarantee
    // that every present key has the right kind.
    next.code = v.value("code", next.code);
    next.updateStatus = v.value("updateStatus", next.updateStatus);
    next.msg = v.value("msg", next.msg);
    next.versionDesc = v.value("versionDesc", next.versionDesc);
    next.latestVersion = v.value("latestVersion", next.latestVersion);
    *this = next;
    return true;
}

UpdateSettings UpdateHost::settings() const
{
    // Returns a copy taken under the lock, so a route reads one consistent set even while the
    // control port is writing.
    std::lock_guard lock(mutex_);
    return settings_;
}

bool UpdateHost::updateSettings(const nlohmann::json& value, std::string& why)
{
    std::lock_guard lock(mutex_);
    return settings_.apply(value, why);
}

void UpdateHost::resetSettings()
{
    std::lock_guard lock(mutex_);
    // Restores the member defaults: code 0, updateStatus 2 and latestVersion "1.0.0".
    settings_ = UpdateSettings {};
}

std::string UpdateHost::manifestUrl() const
{
    return std::string(kUpdatePublicSecureBase) + "/getPlist/" + kUpdatePackageName + ".action";
}

void UpdateHost::installCheck(ServiceHost& http)
{
    // The server stops its hosts before it destroys the services, so `this` outlives the route.
    http.get("/download/updateClient", [this](ServiceCall& call) {
        // A malformed query string is refused with a plain reason before any parameter is looked
        // at.
        const DecodedForm form = DecodedForm::decode(call, call.rawQuery(), DecodedForm::Refusal::Plain);
        if (form.refusal)
            return *form.refusal;
        if (form.text("os") != "ios")
            return Envelope::error(ReplyCode::InvalidParameter, "不支持的系统：" + form.text("os"));
        if (form.text("packageName") != kUpdatePackageName)
            return Envelope::error(ReplyCode::InvalidParameter, "未知的应用");
        // Only the presence of version is checked; its value is never compared with latestVersion,
        // so the answer is the same whatever version the phone reports.
        if (form.text("version").empty())
            return Envelope::error(ReplyCode::MissingParameter, "缺少参数：version");
        const UpdateSettings s = settings();
        nlohmann::json data = { { "updateStatus", s.updateStatus }, { "versionDesc", s.versionDesc },
            { "version", s.latestVersion }, { "downloadClientUrl", manifestUrl() } };
        nlohmann::json body = { { "code", s.code }, { "msg", s.msg }, { "data", data } };
        return Envelope::fromJson(body);
    });
}

void UpdateHost::installManifest(ServiceHost& https)
{
    // The dot is escaped because the route takes a pattern, so only the literal ".action" name
    // matches.
    https.get(std::string("/getPlist/") + kUpdatePackageName + "\\.action", [this](ServiceCall&) {
        const UpdateSettings s = settings();
        // The package address is built from latestVersion, and it is served only if that version
        // fits the package route's pattern of letters, digits, dots and hyphens.
        const std::string packageUrl
            = std::string(kUpdatePublicSecureBase) + "/packages/fieldlark-" + s.latestVersion + ".ipa";
        HttpReply reply;
        reply.contentType = "application/xml";
        reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\"><dict><key>items</key><array><dict>"
                     "<key>assets</key><array><dict><key>kind</key><string>software-package</string>"
                     "<key>url</key><string>"
            + packageUrl
            + "</string></dict></array>"
              "<key>metadata</key><dict><key>bundle-identifier</key><string>"
            + kUpdatePackageName + "</string><key>bundle-version</key><string>" + s.latestVersion
            + "</string><key>kind</key><string>software</string><key>title</key>"
              "<string>禾岭通</string></dict></dict></array></dict></plist>\n";
        return reply;
    });
    // Answers the same fixed body for every version the pattern accepts; the version in the path
    // is not read.
    https.get(R"(/packages/fieldlark-[0-9A-Za-z.\-]+\.ipa)", [](ServiceCall&) {
        HttpReply reply;
        reply.contentType = "application/octet-stream";
        reply.body = std::string("PK\x03\x04", 4) + "fieldlark package placeholder";
        return reply;
    });
}

} // namespace backend
