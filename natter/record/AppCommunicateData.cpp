/*
 * Converts Natter requests and responses to and from a flat JSON dictionary, the exchange record.
 * Writing starts with initCommonField, which replaces the dictionary with the common keys; a Make*
 * step then checks NTRequestLimits and adds the message keys. Reading starts with
 * initWithPropertList, which keeps the dictionary and caches command, result, scene and the locale
 * texts in fields. DataToReq, DataToResp and the other readers rebuild objects from those cached
 * fields. Media bytes travel either inside the dictionary as binary or in fileData_, outside it.
 */
#include "natter/record/AppCommunicateData.h"

#include <cmath>
#include <limits>

#include "natter/NTEndpoints.h"
#include "natter/media/NTAppExtendObject.h"
#include "natter/media/NTMediaMessage.h"
#include "natter/record/NTAuthInternal.h"
#include "natter/record/NTMediaInternalMessage.h"
#include "natter/record/NTRequestLimits.h"
#include "natter/requests/GetMessageFromNTReq.h"
#include "natter/requests/GetMessageFromNTResp.h"
#include "natter/requests/LaunchFromNTReq.h"
#include "natter/requests/SendAuthReq.h"
#include "natter/requests/SendAuthResp.h"
#include "natter/requests/SendMessageToNTReq.h"
#include "natter/requests/SendMessageToNTResp.h"
#include "natter/requests/ShowMessageFromNTReq.h"
#include "natter/requests/ShowMessageFromNTResp.h"
#include "natter/transport/NatterApiUtil.h"
#include "platform/foundation/NSStringNumbers.h"

namespace {

// "command", "result" and "scene": a text as the platform reads it, or a number's integer value;
// any other kind is absent.
std::optional<int64_t> recordInteger(const nlohmann::json& dictionary, const char* key)
{
    // A key holding JSON null, a bool, an array or an object falls through every branch and counts
    // as absent, like a missing key.
    const auto value = dictionary.find(key);
    if (value == dictionary.end())
        return std::nullopt;
    if (value->is_string())
        return platform::NSString::intValue(value->get_ref<const std::string&>());
    if (value->is_number_integer())
        return value->get<int64_t>();
    if (value->is_number_unsigned())
        return static_cast<int64_t>(std::min<uint64_t>(value->get<uint64_t>(), std::numeric_limits<int64_t>::max()));
    if (value->is_number_float()) {
        const double number = value->get<double>();
        if (std::isnan(number))
            return 0;
        // Floats are clamped to ±9e18, inside the int64 range, then truncated toward zero: 3.9
        // gives 3, -2.5 gives -2 and 1e30 gives 9,000,000,000,000,000,000.
        return static_cast<int64_t>(std::clamp(number, -9.0e18, 9.0e18));
    }
    return std::nullopt;
}

int32_t toInt32(int64_t value)
{
    // Saturates instead of wrapping: 3,000,000,000 becomes 2,147,483,647 and -5,000,000,000
    // becomes -2,147,483,648.
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

std::shared_ptr<AppCommunicateData> AppCommunicateData::create()
{
    return std::shared_ptr<AppCommunicateData>(new AppCommunicateData());
}

// Writers.

void AppCommunicateData::initCommonField(uint32_t command)
{
    // Replaces any earlier dictionary, so each writer that calls this drops keys left by a
    // previous conversion. Numbers are written as decimal text (command 5 as "5"), which
    // recordInteger reads back.
    command_ = command;
    dictionaryData_ = nlohmann::json::object();
    auto& dictionary = *dictionaryData_;
    dictionary["command"] = std::to_string(command);
    // returnFromApp and result come from the record's fields as they stand, not from the request
    // being written.
    dictionary["returnFromApp"] = returnFromApp_ ? "1" : "0";
    dictionary["result"] = std::to_string(result_);
    put("account", conversationAccount_);
    dictionary["sdkver"] = NTEndpoints::apiVersion;
}

bool AppCommunicateData::MakeCommand(uint32_t command)
{
    initCommonField(command);
    return true;
}

void AppCommunicateData::put(const char* key, const std::optional<std::string>& text)
{
    // An absent text leaves the key out, while an empty text writes "". Before initCommonField has
    // made a dictionary, nothing is written.
    if (text && dictionaryData_)
        (*dictionaryData_)[key] = *text;
}

void AppCommunicateData::putData(const char* key, const std::optional<std::string>& data)
{
    // Bytes go in as a JSON binary value, which data() reads back; a text value under the same key
    // would not be read as bytes.
    if (data && dictionaryData_)
        (*dictionaryData_)[key] = nlohmann::json::binary(std::vector<uint8_t>(data->begin(), data->end()));
}

bool AppCommunicateData::MakeAuthRequest(const std::shared_ptr<SendAuthReq>& req)
{
    // Limits are checked before anything is written, so a refused request leaves only the common
    // keys.
    if (!req || !NTRequestLimits::authRequestFits(req->scope(), req->state()))
        return false;
    put("scope", req->scope());
    put("state", req->state());
    return true;
}

bool AppCommunicateData::MakeAuthResp(const std::shared_ptr<SendAuthResp>& resp)
{
    // Only the state is written here, and a state over maxAuthTextLength refuses the response
    // before anything is written.
    if (!resp || !NTRequestLimits::textFits(resp->state(), NTRequestLimits::maxAuthTextLength))
        return false;
    put("state", resp->state());
    return true;
}

bool AppCommunicateData::MakeTextMessage(const std::optional<std::string>& text)
{
    if (!NTRequestLimits::textMessageFits(text))
        return false;
    // Stored under "title", the key textMessage() reads back for the textMessage command.
    put("title", text);
    return true;
}

bool AppCommunicateData::MakeMediaMessage(const std::shared_ptr<NTMediaMessage>& message)
{
    // The message's own limits are checked first and the media object's last, in MakeLinkObject.
    // When that last check refuses, false is returned, but the title and the other keys already
    // written stay in the dictionary.
    if (!message || !NTRequestLimits::messageFieldsFit(*message))
        return false;
    put("title", message->title());
    put("description", message->description());
    putData("thumbData", message->thumbData());
    put("mediaTagName", message->mediaTagName());
    put("messageExt", message->messageExt());
    put("messageAction", message->messageAction());
    return MakeLinkObject(message->mediaObject());
}

void AppCommunicateData::putObjectFields(const NTMediaObjectFields& fields)
{
    put("mediaUrl", fields.mediaUrl);
    put("mediaLowBandUrl", fields.mediaLowBandUrl);
    put("mediaDataUrl", fields.mediaDataUrl);
    put("mediaLowBandDataUrl", fields.mediaLowBandDataUrl);
    put("extInfo", fields.extInfo);
    put("fileExt", fields.fileExt);
    // When NatterApiUtil::isiOS7plus holds, the bytes go into the dictionary as binary under
    // "fileData". Otherwise they stay in fileData_, outside the dictionary, and only the text keys
    // above travel in it.
    if (NatterApiUtil::isiOS7plus())
        putData("fileData", fields.data);
    else
        fileData_ = fields.data;
}

bool AppCommunicateData::MakeLinkObject(const std::shared_ptr<NTMediaObject>& object)
{
    // A null object, or one whose kind has no type, is refused before anything is written; an
    // image, for example, writes objectType "2".
    const auto type = object ? object->objectType() : std::nullopt;
    if (!type)
        return false;
    const auto fields = object->recordFields();
    if (!NTRequestLimits::objectFieldsFit(fields))
        return false;
    if (dictionaryData_)
        (*dictionaryData_)["objectType"] = std::to_string(*type);
    putObjectFields(fields);
    return true;
}

bool AppCommunicateData::MakeMediaInternalMessage(const std::shared_ptr<NTMediaInternalMessage>& message)
{
    if (!message)
        return false;
    // Used alone, this starts a media message record. After ReqToDataWithMediaInternalMessage has
    // started one, the keys are added to that record instead.
    if (!dictionaryData_)
        initCommonField(NTCommand::mediaMessage);
    // No limits are checked here, and the answer is true for any non-null message. objectType is
    // written as given, even for a kind objectWithRecordFields does not know.
    put("title", message->title());
    put("description", message->description());
    putData("thumbData", message->thumbData());
    (*dictionaryData_)["objectType"] = std::to_string(message->objectType());
    put("mediaTagName", message->mediaTagName());
    put("messageExt", message->messageExt());
    put("messageAction", message->messageAction());
    putObjectFields(message->objectFields());
    return true;
}

void AppCommunicateData::putRequestExtras(const std::optional<std::string>& openID,
    const std::optional<std::string>& lang, const std::optional<std::string>& country)
{
    put("openID", openID);
    put("language", lang);
    put("country", country);
}

bool AppCommunicateData::ReqToData(const std::shared_ptr<BaseReq>& req)
{
    return ReqToDataWithMediaInternalMessage(req, nullptr);
}

bool AppCommunicateData::ReqToDataWithMediaInternalMessage(const std::shared_ptr<BaseReq>& req,
    const std::shared_ptr<NTMediaInternalMessage>& internal)
{
    // The request's dynamic type picks the command; the checks run in this order and the first
    // match wins.
    if (const auto auth = std::dynamic_pointer_cast<SendAuthReq>(req)) {
        initCommonField(NTCommand::authRequest);
        return MakeAuthRequest(auth);
    }
    if (const auto send = std::dynamic_pointer_cast<SendMessageToNTReq>(req)) {
        // Holds the message part's answer: the scene and openID below are added whether or not
        // that part was refused.
        bool written;
        if (send->bText()) {
            initCommonField(NTCommand::textMessage);
            written = MakeTextMessage(send->text());
        } else {
            initCommonField(NTCommand::mediaMessage);
            written = MakeMediaMessage(send->message());
        }
        (*dictionaryData_)["scene"] = std::to_string(send->scene());
        put("openID", send->openID());
        return written;
    }
    if (const auto get = std::dynamic_pointer_cast<GetMessageFromNTReq>(req)) {
        initCommonField(NTCommand::getMessageRequest);
        putRequestExtras(get->openID(), get->lang(), get->country());
        return true;
    }
    const auto show = std::dynamic_pointer_cast<ShowMessageFromNTReq>(req);
    const auto launch = std::dynamic_pointer_cast<LaunchFromNTReq>(req);
    // Any other request type returns false before initCommonField, so an earlier dictionary stays
    // in place.
    if (!show && !launch)
        return false;
    // A show request shares the mediaMessage command with a sent media message, while a launch
    // request gets launchRequest.
    initCommonField(show ? NTCommand::mediaMessage : NTCommand::launchRequest);
    // The internal message's own answer does not decide the record's: its fields are optional.
    if (internal)
        MakeMediaInternalMessage(internal);
    if (show)
        putRequestExtras(show->openID(), show->lang(), show->country());
    else
        putRequestExtras(launch->openID(), launch->lang(), launch->country());
    return true;
}

bool AppCommunicateData::RespToData(const std::shared_ptr<BaseResp>& resp)
{
    // As with requests, the response's dynamic type picks the command, and an unknown type returns
    // false with the dictionary untouched.
    if (const auto auth = std::dynamic_pointer_cast<SendAuthResp>(resp)) {
        initCommonField(NTCommand::authResponse);
        return MakeAuthResp(auth);
    }
    if (const auto get = std::dynamic_pointer_cast<GetMessageFromNTResp>(resp)) {
        if (get->bText()) {
            initCommonField(NTCommand::textMessage);
            return MakeTextMessage(get->text());
        }
        initCommonField(NTCommand::mediaMessage);
        return MakeMediaMessage(get->message());
    }
    if (std::dynamic_pointer_cast<ShowMessageFromNTResp>(resp)) {
        initCommonField(NTCommand::showMessageResponse);
        return true;
    }
    if (const auto send = std::dynamic_pointer_cast<SendMessageToNTResp>(resp)) {
        // The locale keys go under sendMessageResponse; DataToResp copies lang and country back
        // only for sendMessageResponseWithLocale.
        initCommonField(NTCommand::sendMessageResponse);
        put("language", send->lang());
        put("country", send->country());
        return true;
    }
    return false;
}

// Readers.

std::shared_ptr<AppCommunicateData> AppCommunicateData::initWithPropertList(const nlohmann::json& dictionary)
{
    auto record = create();
    record->result_ = 0;
    // A non-object, or an object without "command", gives a record with no dictionary, which every
    // reader below treats as empty.
    if (!dictionary.is_object() || !dictionary.contains("command"))
        return record;
    record->dictionaryData_ = dictionary;
    // A command that cannot be read as an integer becomes 0, and "-1" becomes 4,294,967,295 after
    // the cast.
    record->command_ = static_cast<uint32_t>(toInt32(recordInteger(dictionary, "command").value_or(0)));
    record->conversationAccount_ = record->text("account");
    // Only the exact text "1" means true; a JSON number 1 reads as false, because text() takes
    // strings only.
    record->returnFromApp_ = record->text("returnFromApp") == std::optional<std::string>("1");
    record->openID_ = record->text("openID");
    record->sdkVer_ = record->text("sdkver");
    record->lang_ = record->text("language");
    record->country_ = record->text("country");
    record->result_ = toInt32(recordInteger(dictionary, "result").value_or(0));
    record->scene_ = toInt32(recordInteger(dictionary, "scene").value_or(0));
    return record;
}

std::optional<std::string> AppCommunicateData::text(const char* key) const
{
    if (!dictionaryData_)
        return std::nullopt;
    const auto value = dictionaryData_->find(key);
    // Only JSON strings count: a number stored under the key reads as absent, so numeric keys must
    // go through recordInteger.
    if (value == dictionaryData_->end() || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::string> AppCommunicateData::data(const char* key) const
{
    if (!dictionaryData_)
        return std::nullopt;
    const auto value = dictionaryData_->find(key);
    // Only JSON binary values count; a string under the key reads as absent.
    if (value == dictionaryData_->end() || !value->is_binary())
        return std::nullopt;
    const auto& bytes = value->get_binary();
    return std::string(bytes.begin(), bytes.end());
}

// The six message keys as stored, into a media message or its flat form alike.
template <class Message>
void AppCommunicateData::readMessageFields(Message& message) const
{
    message.setTitle(text("title"));
    message.setDescription(text("description"));
    message.setThumbData(data("thumbData"));
    message.setMediaTagName(text("mediaTagName"));
    message.setMessageExt(text("messageExt"));
    message.setMessageAction(text("messageAction"));
}

NTMediaObjectFields AppCommunicateData::objectFields() const
{
    NTMediaObjectFields fields;
    // The text keys mirror putObjectFields, and a key not written for a kind reads as absent, so
    // objectWithRecordFields sees only what the writer stored.
    fields.mediaUrl = text("mediaUrl");
    fields.mediaLowBandUrl = text("mediaLowBandUrl");
    fields.mediaDataUrl = text("mediaDataUrl");
    fields.mediaLowBandDataUrl = text("mediaLowBandDataUrl");
    fields.extInfo = text("extInfo");
    fields.fileExt = text("fileExt");
    // The transport has put the media data here, whichever pasteboard it came on.
    fields.data = fileData_;
    return fields;
}

std::shared_ptr<BaseReq> AppCommunicateData::DataToReq() const
{
    // The command cached by initWithPropertList decides the request; any other command gives
    // nullptr.
    switch (command_) {
    case NTCommand::launchRequest: {
        auto req = LaunchFromNTReq::create();
        req->setOpenID(openID_);
        req->setLang(lang_);
        req->setCountry(country_);
        // A launch carries a media message holding only messageExt and messageAction, as
        // mediaMessage() builds it for this command.
        req->setMessage(mediaMessage());
        return req;
    }
    case NTCommand::getMessageRequest: {
        auto req = GetMessageFromNTReq::create();
        req->setOpenID(openID_);
        req->setLang(lang_);
        req->setCountry(country_);
        return req;
    }
    case NTCommand::mediaMessage: {
        auto message = mediaMessage();
        // Only an app extend object (type 7) makes a show request; any other kind, an unknown type
        // or a missing message gives nullptr.
        if (!message || !std::dynamic_pointer_cast<NTAppExtendObject>(message->mediaObject()))
            return nullptr;
        auto req = ShowMessageFromNTReq::create();
        req->setOpenID(openID_);
        req->setMessage(std::move(message));
        req->setLang(lang_);
        req->setCountry(country_);
        return req;
    }
    default:
        return nullptr;
    }
}

std::shared_ptr<BaseResp> AppCommunicateData::DataToResp() const
{
    switch (command_) {
    case NTCommand::sendMessageResponseWithLocale:
    case NTCommand::sendMessageResponse: {
        auto resp = SendMessageToNTResp::create();
        // The cached result becomes the error code in both forms, and only the locale form also
        // copies language and country.
        resp->setErrCode(result_);
        if (command_ == NTCommand::sendMessageResponseWithLocale) {
            resp->setLang(lang_);
            resp->setCountry(country_);
        }
        return resp;
    }
    case NTCommand::authResponse: {
        // Only the error code is set here; authResp() reads the state separately.
        auto resp = SendAuthResp::create();
        resp->setErrCode(result_);
        return resp;
    }
    default:
        return nullptr;
    }
}

std::shared_ptr<NTMediaMessage> AppCommunicateData::mediaMessage() const
{
    if (!dictionaryData_)
        return nullptr;
    // A launch request carries no media object, so only the two ext and action keys are read and
    // no object type is needed.
    if (command_ == NTCommand::launchRequest) {
        auto message = NTMediaMessage::message();
        message->setMessageExt(text("messageExt"));
        message->setMessageAction(text("messageAction"));
        return message;
    }
    if (command_ != NTCommand::mediaMessage)
        return nullptr;
    const auto type = recordInteger(*dictionaryData_, "objectType");
    // The type must fit uint32_t: "-1", or a value above 4,294,967,295, gives nullptr instead of
    // wrapping to another kind. A fitting type that no kind has, such as 9, gives nullptr through
    // objectWithRecordFields.
    if (!type || *type < 0 || *type > std::numeric_limits<uint32_t>::max())
        return nullptr;
    auto object = NTMediaObject::objectWithRecordFields(static_cast<uint32_t>(*type), objectFields());
    if (!object)
        return nullptr;
    // Unlike mediaInternalMessage, this path checks no length limits on the fields it reads.
    auto message = NTMediaMessage::message();
    readMessageFields(*message);
    message->setMediaObject(std::move(object));
    return message;
}

std::shared_ptr<NTAuthInternal> AppCommunicateData::authRequest() const
{
    // The same limit check as the writer's MakeAuthRequest, so a record that could not have been
    // written is refused when read.
    if (command_ != NTCommand::authRequest || !NTRequestLimits::authRequestFits(text("scope"), text("state")))
        return nullptr;
    auto auth = NTAuthInternal::create();
    auth->setScope(text("scope"));
    auth->setState(text("state"));
    return auth;
}

std::shared_ptr<SendAuthResp> AppCommunicateData::authResp() const
{
    const auto state = text("state");
    // The command must be authResponse and the state must fit maxAuthTextLength; no error code is
    // set here.
    if (command_ != NTCommand::authResponse || !NTRequestLimits::textFits(state, NTRequestLimits::maxAuthTextLength))
        return nullptr;
    auto resp = SendAuthResp::create();
    resp->setState(state);
    return resp;
}

std::optional<std::string> AppCommunicateData::textMessage() const
{
    auto title = text("title");
    // A text over maxTextLength, or a record with another command, gives no text.
    if (command_ != NTCommand::textMessage || !NTRequestLimits::textFits(title, NTRequestLimits::maxTextLength))
        return std::nullopt;
    return title;
}

std::shared_ptr<NTMediaInternalMessage> AppCommunicateData::mediaInternalMessage() const
{
    if (command_ != NTCommand::mediaMessage || !dictionaryData_)
        return nullptr;
    const auto type = recordInteger(*dictionaryData_, "objectType");
    // Any readable type is accepted, even one that no kind has, because this flat form keeps the
    // fields without building an object.
    if (!type)
        return nullptr;
    auto message = NTMediaInternalMessage::message();
    readMessageFields(*message);
    // Out-of-range types are clamped rather than refused: -5 becomes 0 and 5,000,000,000 becomes
    // 4,294,967,295.
    message->setObjectType(static_cast<uint32_t>(std::clamp<int64_t>(*type, 0, std::numeric_limits<uint32_t>::max())));
    message->setObjectFields(objectFields());
    using namespace NTRequestLimits;
    const auto& fields = message->objectFields();
    // Every field limit must hold: a thumbnail over maxThumbBytes, or any text that is too long,
    // discards the whole message rather than trimming it.
    const bool fits = textFits(message->title(), maxTitleLength)
        && textFits(message->description(), maxDescriptionLength)
        && (!message->thumbData() || message->thumbData()->size() <= maxThumbBytes)
        && textFits(message->mediaTagName(), maxTagNameLength) && textFits(message->messageExt(), maxExtLength)
        && textFits(message->messageAction(), maxExtLength) && objectFieldsFit(fields);
    return fits ? message : nullptr;
}
