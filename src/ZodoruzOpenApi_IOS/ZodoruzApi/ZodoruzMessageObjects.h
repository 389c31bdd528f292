#pragma once

// The message objects that the channel's requests and responses carry: text, image, audio, video
// and the combined image-and-video message, all derived from `ZodoruzBaseMessageObj`. Each kind
// archives the common fields first ("nVersion", "sName", "dictExpandInfo"), then its own, and
// checks its own limits (`isVaild`, spelled as the channel spells it): texts are counted in
// UTF-16 units as the platform counts them, data in bytes, and an absent field has length 0.
//
// They are plain values of the main thread; the kinds share this file because each is a handful
// of fields over the same archiving.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/device/NSKeyedArchiver.h"

namespace platform {
class NSKeyedUnarchiver;
} // namespace platform

// 0x100000 and 0xA00000: the bounds of a text or small datum and of an image's data.
inline constexpr std::size_t kZodoruzMessageFieldLimit = 1048576;
inline constexpr std::size_t kZodoruzMessageImageLimit = 10485760;

// Whether the bytes decode as a PNG or JPEG picture.
bool zodoruzDataIsImage(const std::optional<std::string>& data);

class ZodoruzBaseMessageObj : public platform::NSCoding {
public:
    // -[ZodoruzBaseMessageObj initWithVersion:]
    static std::shared_ptr<ZodoruzBaseMessageObj> initWithVersion(std::int32_t version);
    explicit ZodoruzBaseMessageObj(std::int32_t version)
        : nVersion(version)
    {
    }

    // The common limit: `sName` at most 1,048,576 characters.
    virtual bool isVaild() const;

    std::int32_t nVersion = 0;
    std::optional<std::string> sName;
    // A dictionary; null when absent.
    nlohmann::json dictExpandInfo;

    // NSCoding
    std::string classNameForKeyedArchiver() const override { return "ZodoruzBaseMessageObj"; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;
    static std::shared_ptr<platform::NSCoding> initWithCoder(platform::NSKeyedUnarchiver& coder);

protected:
    // Reads the common fields into this object; false fails the archive.
    bool decodeCommon(platform::NSKeyedUnarchiver& coder);
};

class ZodoruzTextMessageObjV1 : public ZodoruzBaseMessageObj {
public:
    static std::shared_ptr<ZodoruzTextMessageObjV1> initWithText(std::optional<std::string> text);
    ZodoruzTextMessageObjV1()
        : ZodoruzBaseMessageObj(0)
    {
    }

    bool isVaild() const override;

    std::optional<std::string> sText;

    std::string classNameForKeyedArchiver() const override { return "ZodoruzTextMessageObjV1"; }
    std::vector<std::string> superclassNamesForKeyedArchiver() const override { return { "ZodoruzBaseMessageObj" }; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;
    static std::shared_ptr<platform::NSCoding> initWithCoder(platform::NSKeyedUnarchiver& coder);
};

class ZodoruzImageMessageObjV1 : public ZodoruzBaseMessageObj {
public:
    static std::shared_ptr<ZodoruzImageMessageObjV1> initWithImageData(std::optional<std::string> data);
    static std::shared_ptr<ZodoruzImageMessageObjV1> initWithImageUrl(std::optional<std::string> url);
    static std::shared_ptr<ZodoruzImageMessageObjV1> initWithType(std::int32_t type);
    explicit ZodoruzImageMessageObjV1(std::int32_t type = 0)
        : ZodoruzBaseMessageObj(1)
        , nType_(type)
    {
    }

    // Type 1 needs an address, type 2 data that is a picture.
    bool isVaild() const override;
    std::int32_t nType() const { return nType_; }

    std::optional<std::string> dataImage;
    std::optional<std::string> sUrl;
    std::optional<std::string> dataThumbImage;
    std::optional<std::string> sDescription;
    float imageWidth = 0;
    float imageHeight = 0;

    std::string classNameForKeyedArchiver() const override { return "ZodoruzImageMessageObjV1"; }
    std::vector<std::string> superclassNamesForKeyedArchiver() const override { return { "ZodoruzBaseMessageObj" }; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;
    static std::shared_ptr<platform::NSCoding> initWithCoder(platform::NSKeyedUnarchiver& coder);

private:
    std::int32_t nType_ = 0;
};

class ZodoruzAudioMessageObjV1 : public ZodoruzBaseMessageObj {
public:
    static std::shared_ptr<ZodoruzAudioMessageObjV1> initWithAudioUrl(std::optional<std::string> url);
    ZodoruzAudioMessageObjV1()
        : ZodoruzBaseMessageObj(2)
    {
    }

    bool isVaild() const override;

    std::optional<std::string> sUrl;
    std::optional<std::string> sImagePreviewUrl;
    std::optional<std::string> dataImagePreview;
    std::optional<std::string> sDescription;

    std::string classNameForKeyedArchiver() const override { return "ZodoruzAudioMessageObjV1"; }
    std::vector<std::string> superclassNamesForKeyedArchiver() const override { return { "ZodoruzBaseMessageObj" }; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;
    static std::shared_ptr<platform::NSCoding> initWithCoder(platform::NSKeyedUnarchiver& coder);
};

class ZodoruzVideoMessageV1 : public ZodoruzBaseMessageObj {
public:
    static std::shared_ptr<ZodoruzVideoMessageV1> initWithVideoUrl(std::optional<std::string> url, std::int32_t type);
    static std::shared_ptr<ZodoruzVideoMessageV1> initWithType(std::int32_t type);
    explicit ZodoruzVideoMessageV1(std::int32_t type = 0)
        : ZodoruzBaseMessageObj(3)
        , nType_(type)
    {
    }

    // The audio message's limits; the type is not looked at.
    bool isVaild() const override;
    std::int32_t nType() const { return nType_; }

    std::optional<std::string> sUrl;
    std::optional<std::string> sImagePreviewUrl;
    std::optional<std::string> dataImagePreview;
    std::optional<std::string> sDescription;

    std::string classNameForKeyedArchiver() const override { return "ZodoruzVideoMessageV1"; }
    std::vector<std::string> superclassNamesForKeyedArchiver() const override { return { "ZodoruzBaseMessageObj" }; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;
    static std::shared_ptr<platform::NSCoding> initWithCoder(platform::NSKeyedUnarchiver& coder);

private:
    std::int32_t nType_ = 0;
};

// An image or a video, never both: giving one half usable content empties the other.
class ZodoruzImageAndVideoMessageObjV1 : public ZodoruzBaseMessageObj {
public:
    // Data that is a picture becomes the image; otherwise the address becomes the video.
    static std::shared_ptr<ZodoruzImageAndVideoMessageObjV1> initWithMessage(const std::optional<std::string>& data,
        const std::optional<std::string>& videoUrl);
    ZodoruzImageAndVideoMessageObjV1()
        : ZodoruzBaseMessageObj(4)
    {
    }

    // Both halves present and within their own limits.
    bool isVaild() const override;

    const std::shared_ptr<ZodoruzImageMessageObjV1>& objImageMessage() const { return objImageMessage_; }
    const std::shared_ptr<ZodoruzVideoMessageV1>& objVideoMessage() const { return objVideoMessage_; }
    void setDataImage(std::optional<std::string> data);
    void setVideoUrl(std::optional<std::string> url);
    void setObjImageMessage(std::shared_ptr<ZodoruzImageMessageObjV1> message);
    void setObjVideoMessage(std::shared_ptr<ZodoruzVideoMessageV1> message);

    std::string classNameForKeyedArchiver() const override { return "ZodoruzImageAndVideoMessageObjV1"; }
    std::vector<std::string> superclassNamesForKeyedArchiver() const override { return { "ZodoruzBaseMessageObj" }; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;
    static std::shared_ptr<platform::NSCoding> initWithCoder(platform::NSKeyedUnarchiver& coder);

private:
    std::shared_ptr<ZodoruzImageMessageObjV1> objImageMessage_;
    std::shared_ptr<ZodoruzVideoMessageV1> objVideoMessage_;
};
