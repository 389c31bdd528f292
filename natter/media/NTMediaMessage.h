#pragma once

// The media message of a request to Natter: title, description, thumbnail and one media object.
// It holds data only; NTApi::sendReq checks the limits (title 512 and description 1,024
// characters, a thumbnail of at most 32,768 bytes that decodes as an image, a media object of a
// known kind).

#include <memory>
#include <optional>
#include <string>

class NTMediaObject;

namespace platform {
class UIImage;
}

class NTMediaMessage {
public:
    // +[NTMediaMessage message]
    static std::shared_ptr<NTMediaMessage> message();
    NTMediaMessage(const NTMediaMessage&) = delete;
    NTMediaMessage& operator=(const NTMediaMessage&) = delete;

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::optional<std::string>& description() const { return description_; }
    void setDescription(std::optional<std::string> description) { description_ = std::move(description); }
    const std::optional<std::string>& thumbData() const { return thumbData_; }
    void setThumbData(std::optional<std::string> thumbData) { thumbData_ = std::move(thumbData); }
    // Stores the image as JPEG of quality 0.6; no image (or one without pixels) keeps the thumb.
    void setThumbImage(const std::shared_ptr<const platform::UIImage>& image);
    const std::optional<std::string>& mediaTagName() const { return mediaTagName_; }
    void setMediaTagName(std::optional<std::string> name) { mediaTagName_ = std::move(name); }
    const std::shared_ptr<NTMediaObject>& mediaObject() const { return mediaObject_; }
    void setMediaObject(std::shared_ptr<NTMediaObject> object) { mediaObject_ = std::move(object); }
    const std::optional<std::string>& messageExt() const { return messageExt_; }
    void setMessageExt(std::optional<std::string> ext) { messageExt_ = std::move(ext); }
    const std::optional<std::string>& messageAction() const { return messageAction_; }
    void setMessageAction(std::optional<std::string> action) { messageAction_ = std::move(action); }

    static constexpr double thumbJPEGQuality = 0.6;

private:
    NTMediaMessage() = default;

    std::optional<std::string> title_;
    std::optional<std::string> description_;
    std::optional<std::string> thumbData_;
    std::optional<std::string> mediaTagName_;
    std::shared_ptr<NTMediaObject> mediaObject_;
    std::optional<std::string> messageExt_;
    std::optional<std::string> messageAction_;
};
