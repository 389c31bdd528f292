#pragma once

// The flat form of a media message as an exchange record carries it: the message's own fields and
// its media object's fields under their record keys, without the object classes. The codec writes
// it for requests that come from Natter and are sent back, and reads it for callers that want the
// fields as they came.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "natter/media/NTMediaObject.h"

class NTMediaInternalMessage final {
public:
    // +[NTMediaInternalMessage message]
    static std::shared_ptr<NTMediaInternalMessage> message();
    NTMediaInternalMessage(const NTMediaInternalMessage&) = delete;
    NTMediaInternalMessage& operator=(const NTMediaInternalMessage&) = delete;

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::optional<std::string>& description() const { return description_; }
    void setDescription(std::optional<std::string> description) { description_ = std::move(description); }
    const std::optional<std::string>& thumbData() const { return thumbData_; }
    void setThumbData(std::optional<std::string> thumbData) { thumbData_ = std::move(thumbData); }
    const std::optional<std::string>& mediaTagName() const { return mediaTagName_; }
    void setMediaTagName(std::optional<std::string> name) { mediaTagName_ = std::move(name); }
    uint32_t objectType() const { return objectType_; }
    void setObjectType(uint32_t objectType) { objectType_ = objectType; }
    const std::optional<std::string>& messageExt() const { return messageExt_; }
    void setMessageExt(std::optional<std::string> ext) { messageExt_ = std::move(ext); }
    const std::optional<std::string>& messageAction() const { return messageAction_; }
    void setMessageAction(std::optional<std::string> action) { messageAction_ = std::move(action); }
    // "mediaUrl", "mediaLowBandUrl", "mediaDataUrl", "mediaLowBandDataUrl", "extInfo", "fileExt"
    // and the data.
    const NTMediaObjectFields& objectFields() const { return objectFields_; }
    void setObjectFields(NTMediaObjectFields fields) { objectFields_ = std::move(fields); }

private:
    NTMediaInternalMessage() = default;

    std::optional<std::string> title_;
    std::optional<std::string> description_;
    std::optional<std::string> thumbData_;
    std::optional<std::string> mediaTagName_;
    uint32_t objectType_ = 0;
    std::optional<std::string> messageExt_;
    std::optional<std::string> messageAction_;
    NTMediaObjectFields objectFields_;
};
