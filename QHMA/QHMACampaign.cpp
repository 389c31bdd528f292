#include "QHMA/QHMA.h"

#include "QHMA/MAUtils.h"
#include "platform/foundation/UIDevice.h"
#include "platform/phone/UIWebView.h"

namespace {

constexpr char kQHMAUTMInfoKey[] = "MA_sdk_utm_info";

// The text between the single quotes of a script literal: the JSON text comes back exactly when
// the page reads the variable.
std::string qhmaScriptLiteral(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (text.substr(i, 3) == "\xE2\x80\xA8") {
            out += "\\u2028";
            i += 2;
        } else if (text.substr(i, 3) == "\xE2\x80\xA9") {
            out += "\\u2029";
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// The campaign record as kept: the four campaign fields and the advertising pair only; the
// previous session, sequence and other entries start empty at every launch.
QHUTMObject QHMA::loadUTMObject()
{
    const auto kept = keptJSON(kQHMAUTMInfoKey);
    if (!kept)
        return QHUTMObject();
    QHUTMObject record = QHUTMObject::initWihtDictionary(*kept);
    record.preSession.clear();
    record.preSequence.clear();
    record.reserveData.reset();
    return record;
}

QHUTMObject QHMA::utmObject() const
{
    std::lock_guard lock(mutex_);
    return utmObject_;
}

void QHMA::setUTM(const nlohmann::json& utm)
{
    const auto instance = sharedMA();
    instance->recordCall("setUTM:");
    const QHUTMObject given = QHUTMObject::initWihtDictionary(utm);
    nlohmann::json kept;
    {
        std::lock_guard lock(instance->mutex_);
        QHUTMObject& shared = instance->utmObject_;
        shared.preSession = given.preSession;
        shared.preSequence = given.preSequence;
        // The four campaign fields go together: a new campaign clears what it does not name.
        if (given.hasCampaign()) {
            shared.utmSource = given.utmSource;
            shared.utmCampaign = given.utmCampaign;
            shared.utmMedium = given.utmMedium;
            shared.utmTerm = given.utmTerm;
        }
        if (given.adk && given.ads) {
            shared.adk = given.adk;
            shared.ads = given.ads;
        }
        shared.reserveData = given.reserveData;
        kept = shared.dictionary();
    }
    if (const auto text = MAUtils::stringFromJson(kept))
        MAUtils::setUserDefaultValue(*text, kQHMAUTMInfoKey);
}

void QHMA::setUTMParam(const std::shared_ptr<platform::UIWebView>& webView, const std::optional<std::string>& url,
    const std::optional<std::string>& pin)
{
    const auto instance = sharedMA();
    instance->recordCall("setUTMParam:url:pin:");
    const QHUTMObject campaign = instance->utmObject();
    nlohmann::json param = campaign.campaignDictionary();
    // A missing pin or address reaches the page as "(null)", the way the text is written.
    const std::string pinText = pin.value_or(platform::NSNilDescription);
    param["pre_session"] = curSession();
    param["pre_seq"] = curSquenceNum();
    param["refer"] = url.value_or(platform::NSNilDescription);
    param["pin"] = pinText;
    param["pinid"] = MAUtils::getPinID(pinText);
    param["pre_app"] = instance->projectID().value_or("") + "|" + instance->appVersion().value_or("") + "|IOS "
        + platform::UIDevice::currentDevice().systemVersion();
    if (campaign.reserveData && campaign.reserveData->is_object())
        param.update(*campaign.reserveData);
    const std::string json = MAUtils::stringFromJson(param).value_or(platform::NSNilDescription);
    if (webView)
        webView->stringByEvaluatingJavaScriptFromString("var __clsparam='" + qhmaScriptLiteral(json) + "';");
}
