#pragma once

// The wire format between the application and KW: a share message becomes a URL in one of KW's
// schemes (with the large contents left on the large-data pasteboard), and the URLs with which KW
// opens the application become messages.
//
// Texts travel as Base64 of their UTF-8 bytes. Raw values (file name, order number, application
// info, open ids, KW numbers, signature, zone, registered ids) are escaped as query values, so an
// "&", "#" or "=" in them cannot break the query; letters, digits and "-._~" stay, so the
// registered ids read as they are.
//
// While the dispatch converts a message, the object it sends is the current thread's current
// share object, from which the share route reads the control flags.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/NSURL.h"
#include "src/KWApi/KWApiURLCodec.h"

class KWApiMessage;
class KWApiObject;
class KWApiTextObject;
class KWApiExtendObject;
class KWApiImageObject;
class KWApiGroupTribeImageObject;
class KWApiFileObject;
class KWApiURLObject;
class KWApiCommonContentObject;
class KWApiPayObject;
class KWApiWPAObject;
class KWApiGameConsortiumBindingGroupObject;
class KWApiAddFriendObject;

using NSURLRef = std::shared_ptr<platform::NSURL>;

class KWApiMessageAndUrlConverter {
public:
    KWApiMessageAndUrlConverter() = delete;

    static NSURLRef urlWithMessage(const std::shared_ptr<KWApiMessage>& message);
    static std::shared_ptr<KWApiMessage> messageWithUrl(const NSURLRef& url);
    static std::shared_ptr<KWApiMessage> messageWithUrlNoClipboard(const NSURLRef& url);
    static std::shared_ptr<KWApiMessage> messageWithRequestFromKW(const KWApiURLDecoder& decoder);
    static std::shared_ptr<KWApiMessage> messageWithResponseFromKW(const KWApiURLDecoder& decoder);
    static std::shared_ptr<KWApiObject> getObjectByUrl(const KWApiURLDecoder& decoder);
    static std::shared_ptr<KWApiMessage> messageWithUrlUsedClipboard(const NSURLRef& url);

    // Builders, one per object class; each checks its object first.
    static NSURLRef urlWithTextObject(const KWApiTextObject& object, uint32_t type);
    static NSURLRef urlWithExtendObject(const KWApiExtendObject& object, uint32_t type);
    static NSURLRef urlWithImageObject(const KWApiImageObject& object, uint32_t type);
    static NSURLRef urlWithGroupTribeImageObject(const KWApiGroupTribeImageObject& object, uint32_t type);
    static NSURLRef urlWithFileObject(const KWApiFileObject& object, uint32_t type);
    static NSURLRef urlWithURLObject(const KWApiURLObject& object, uint32_t type);
    static NSURLRef urlWithCommonContentObject(const KWApiCommonContentObject& object, uint32_t type);
    static NSURLRef urlWithPayObject(const KWApiPayObject& object, uint32_t type);
    static NSURLRef urlWithWPAObject(const KWApiWPAObject& object, uint32_t type);
    static NSURLRef urlWithApiGameConsortiumBindingGroupObject(const KWApiGameConsortiumBindingGroupObject& object,
        uint32_t type);
    static NSURLRef urlWithAddFriendObject(const KWApiAddFriendObject& object, uint32_t type);

    // Route finishers.
    static NSURLRef urlWithQueryItem(KWQueryItems queryItem, uint32_t type);
    static NSURLRef urlWithQueryItemForPay(KWQueryItems queryItem, uint32_t type);
    static NSURLRef urlWithQueryItemForWPA(KWQueryItems queryItem, uint32_t type);
    static NSURLRef urlWithQueryItemForAddFriend(KWQueryItems queryItem, uint32_t type);
    static NSURLRef urlWithQueryItemForGameBindingGroup(KWQueryItems queryItem, uint32_t type);

    // Query operations.
    static void setTitle(const std::optional<std::string>& title, const std::optional<std::string>& description,
        const std::optional<std::string>& appName, KWQueryItems& queryItem);
    static void setTitle(const std::optional<std::string>& title, const std::optional<std::string>& description,
        KWQueryItems& queryItem);
    static void setPreviewImageData(const std::optional<std::string>& data, KWQueryItems& queryItem);
    static void setString(const std::optional<std::string>& text, const std::string& key, KWQueryItems& queryItem);
    static void setURL(const NSURLRef& url, const std::string& key, KWQueryItems& queryItem);
    static void setPasteBoardPrevImageData(const std::optional<std::string>& previewImageData,
        const std::optional<std::string>& fileData, const std::optional<std::vector<std::string>>& dataArray);
    static std::optional<std::string> smartURLString(const NSURLRef& url);

    // The current thread's current share object (held while attached).
    static void setCurrentShareObject(std::shared_ptr<KWApiObject> object);
    static const std::shared_ptr<KWApiObject>& currentShareObject();
};

// The application's share messages all come through here.
class KWApiMessageUtil {
public:
    KWApiMessageUtil() = delete;
    static NSURLRef URLWithMessage(const std::shared_ptr<KWApiMessage>& message);
    static std::shared_ptr<KWApiMessage> messageWithURL(const NSURLRef& url);
};
