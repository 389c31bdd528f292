#pragma once

// One exchange record: the flat dictionary of texts and data that a request or response travels
// in between the application and Natter (the transport puts it on a pasteboard, AppCommunicate).
// The writers turn an object into the dictionary, checking NTRequestLimits on the way; the readers
// make the object back from a dictionary read from the pasteboard.
//
// Record keys: "command" (the numbers below), "returnFromApp" ("1" answers the other side),
// "result", "account" (the Natter conversation), "sdkver"; then per content "title",
// "description", "thumbData", "mediaTagName", "messageExt", "messageAction", "objectType",
// "mediaUrl", "mediaLowBandUrl", "mediaDataUrl", "mediaLowBandDataUrl", "extInfo", "fileExt",
// "fileData", "scope", "state", "scene", "openID", "language", "country". Values are texts, with
// "thumbData" and "fileData" as data. Reading takes a value only of its own kind: a text only from
// a string, data only from data, and "command", "result" and "scene" from a text read as the
// platform's `intValue` or from a number's integer value; anything else counts as absent.
//
// A writer that answers NO leaves a half-filled dictionary, which the caller drops.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "natter/media/NTMediaObject.h"

class BaseReq;
class BaseResp;
class NTAuthInternal;
class NTMediaInternalMessage;
class NTMediaMessage;

class SendAuthReq;
class SendAuthResp;

namespace NTCommand {
inline constexpr uint32_t mediaMessage = 1010;
inline constexpr uint32_t textMessage = 1020;
inline constexpr uint32_t authRequest = 1030;
inline constexpr uint32_t showMessageResponse = 1070;
inline constexpr uint32_t getMessageRequest = 2000;
inline constexpr uint32_t sendMessageResponseWithLocale = 2010;
inline constexpr uint32_t sendMessageResponse = 2020;
inline constexpr uint32_t authResponse = 2030;
inline constexpr uint32_t launchRequest = 2040;
} // namespace NTCommand

class AppCommunicateData {
public:
    // An empty record: command 0, no dictionary, result 1.
    static std::shared_ptr<AppCommunicateData> create();
    // -[AppCommunicateData initWithPropertList:]: a record read from the pasteboard. Without a
    // "command" it has command 0 and no dictionary.
    static std::shared_ptr<AppCommunicateData> initWithPropertList(const nlohmann::json& dictionary);
    AppCommunicateData(const AppCommunicateData&) = delete;
    AppCommunicateData& operator=(const AppCommunicateData&) = delete;

    // Writers.
    bool ReqToData(const std::shared_ptr<BaseReq>& req);
    bool ReqToDataWithMediaInternalMessage(const std::shared_ptr<BaseReq>& req,
        const std::shared_ptr<NTMediaInternalMessage>& internal);
    bool RespToData(const std::shared_ptr<BaseResp>& resp);
    // A new dictionary with "command", "returnFromApp", "result", "account" and "sdkver".
    void initCommonField(uint32_t command);
    bool MakeCommand(uint32_t command);
    bool MakeAuthRequest(const std::shared_ptr<SendAuthReq>& req);
    bool MakeAuthResp(const std::shared_ptr<SendAuthResp>& resp);
    bool MakeTextMessage(const std::optional<std::string>& text);
    bool MakeMediaMessage(const std::shared_ptr<NTMediaMessage>& message);
    bool MakeLinkObject(const std::shared_ptr<NTMediaObject>& object);
    bool MakeMediaInternalMessage(const std::shared_ptr<NTMediaInternalMessage>& message);

    // Readers; nothing when the record holds no such content.
    std::shared_ptr<BaseReq> DataToReq() const;
    std::shared_ptr<BaseResp> DataToResp() const;
    std::shared_ptr<NTMediaMessage> mediaMessage() const;
    std::shared_ptr<NTAuthInternal> authRequest() const;
    std::shared_ptr<SendAuthResp> authResp() const;
    std::optional<std::string> textMessage() const;
    std::shared_ptr<NTMediaInternalMessage> mediaInternalMessage() const;

    uint32_t command() const { return command_; }
    // The dictionary (`propertList`); absent until a writer or the reader made one.
    const std::optional<nlohmann::json>& propertList() const { return dictionaryData_; }
    const std::optional<std::string>& fileData() const { return fileData_; }
    void setFileData(std::optional<std::string> data) { fileData_ = std::move(data); }
    bool returnFromApp() const { return returnFromApp_; }
    void setReturnFromApp(bool returnFromApp) { returnFromApp_ = returnFromApp; }
    const std::optional<std::string>& conversationAccount() const { return conversationAccount_; }
    void setConversationAccount(std::optional<std::string> account) { conversationAccount_ = std::move(account); }
    int32_t result() const { return result_; }
    void setResult(int32_t result) { result_ = result; }
    int32_t scene() const { return scene_; }
    void setScene(int32_t scene) { scene_ = scene; }
    const std::optional<std::string>& openID() const { return openID_; }
    void setOpenID(std::optional<std::string> openID) { openID_ = std::move(openID); }
    const std::optional<std::string>& sdkVer() const { return sdkVer_; }
    void setSdkVer(std::optional<std::string> sdkVer) { sdkVer_ = std::move(sdkVer); }
    const std::optional<std::string>& lang() const { return lang_; }
    void setLang(std::optional<std::string> lang) { lang_ = std::move(lang); }
    const std::optional<std::string>& country() const { return country_; }
    void setCountry(std::optional<std::string> country) { country_ = std::move(country); }

private:
    AppCommunicateData() = default;

    void put(const char* key, const std::optional<std::string>& text);
    void putData(const char* key, const std::optional<std::string>& data);
    // The object's fields and data: the data goes into the dictionary from system version 7, into
    // the side data below it (cleared when the object has none).
    void putObjectFields(const NTMediaObjectFields& fields);
    void putRequestExtras(const std::optional<std::string>& openID, const std::optional<std::string>& lang,
        const std::optional<std::string>& country);
    std::optional<std::string> text(const char* key) const;
    std::optional<std::string> data(const char* key) const;
    NTMediaObjectFields objectFields() const;
    template <class Message>
    void readMessageFields(Message& message) const;

    uint32_t command_ = 0;
    std::optional<nlohmann::json> dictionaryData_;
    std::optional<std::string> fileData_;
    bool returnFromApp_ = false;
    std::optional<std::string> conversationAccount_;
    int32_t result_ = 1;
    int32_t scene_ = 0;
    std::optional<std::string> openID_;
    std::optional<std::string> sdkVer_;
    std::optional<std::string> lang_;
    std::optional<std::string> country_;
};
