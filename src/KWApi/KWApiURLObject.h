#pragma once

// A web address shared to KW, with a preview given either as image bytes or as the address of an
// image that the library fetches before handing the share over. `targetContentType` says what the
// address is: 0 a plain page, 1 audio, 2 video, 3 news; the converter turns it into the file type.

#include "src/KWApi/KWApiObject.h"

using NSURLPtr = std::shared_ptr<platform::NSURL>;

enum KWApiURLTargetType : int32_t {
    KWApiURLTargetTypeNotSpecified = 0,
    KWApiURLTargetTypeAudio = 1,
    KWApiURLTargetTypeVideo = 2,
    KWApiURLTargetTypeNews = 3,
};

class KWApiURLObject : public KWApiObject {
public:
    // +[KWApiURLObject objectWithURL:]
    static std::shared_ptr<KWApiURLObject> objectWithURL(NSURLPtr url)
    {
        return make<KWApiURLObject>(std::move(url), std::nullopt, std::nullopt, std::nullopt, nullptr,
            KWApiURLTargetTypeNotSpecified);
    }
    // +[KWApiURLObject objectWithURL:title:description:previewImageData:targetContentType:]
    static std::shared_ptr<KWApiURLObject> objectWithURL(NSURLPtr url, std::optional<std::string> title,
        std::optional<std::string> description, std::optional<std::string> previewImageData, int32_t targetContentType)
    {
        return make<KWApiURLObject>(std::move(url), std::move(title), std::move(description),
            std::move(previewImageData), nullptr, targetContentType);
    }
    // +[KWApiURLObject objectWithURL:title:description:previewImageURL:targetContentType:]
    static std::shared_ptr<KWApiURLObject> objectWithURL(NSURLPtr url, std::optional<std::string> title,
        std::optional<std::string> description, NSURLPtr previewImageURL, int32_t targetContentType)
    {
        return make<KWApiURLObject>(std::move(url), std::move(title), std::move(description), std::nullopt,
            std::move(previewImageURL), targetContentType);
    }

    const NSURLPtr& url() const { return url_; }
    void setUrl(NSURLPtr url) { url_ = std::move(url); }
    const std::optional<std::string>& previewImageData() const { return previewImageData_; }
    void setPreviewImageData(std::optional<std::string> data) { previewImageData_ = std::move(data); }
    int32_t targetContentType() const { return targetContentType_; }
    void setTargetContentType(int32_t type) { targetContentType_ = type; }
    const NSURLPtr& previewImageURL() const { return previewImageURL_; }
    void setPreviewImageURL(NSURLPtr url) { previewImageURL_ = std::move(url); }

protected:
    KWApiURLObject() = default;

    template <class T>
    static std::shared_ptr<T> make(NSURLPtr url, std::optional<std::string> title,
        std::optional<std::string> description, std::optional<std::string> previewImageData, NSURLPtr previewImageURL,
        int32_t targetContentType)
    {
        std::shared_ptr<T> object(new T());
        object->setUrl(std::move(url));
        object->setTitle(std::move(title));
        object->setDescription(std::move(description));
        object->setPreviewImageData(std::move(previewImageData));
        object->setPreviewImageURL(std::move(previewImageURL));
        object->setTargetContentType(targetContentType);
        return object;
    }

private:
    NSURLPtr url_;
    std::optional<std::string> previewImageData_;
    int32_t targetContentType_ = KWApiURLTargetTypeNotSpecified;
    NSURLPtr previewImageURL_;
};

// Audio and video add the address of a player.
class KWApiAudioObject : public KWApiURLObject {
public:
    static std::shared_ptr<KWApiAudioObject> objectWithURL(NSURLPtr url, std::optional<std::string> title,
        std::optional<std::string> description, std::optional<std::string> previewImageData)
    {
        return make<KWApiAudioObject>(std::move(url), std::move(title), std::move(description),
            std::move(previewImageData), nullptr, KWApiURLTargetTypeAudio);
    }
    static std::shared_ptr<KWApiAudioObject> objectWithURL(NSURLPtr url, std::optional<std::string> title,
        std::optional<std::string> description, NSURLPtr previewImageURL)
    {
        return make<KWApiAudioObject>(std::move(url), std::move(title), std::move(description), std::nullopt,
            std::move(previewImageURL), KWApiURLTargetTypeAudio);
    }
    const NSURLPtr& flashURL() const { return flashURL_; }
    void setFlashURL(NSURLPtr url) { flashURL_ = std::move(url); }

protected:
    friend class KWApiURLObject;
    KWApiAudioObject() = default;

private:
    NSURLPtr flashURL_;
};

class KWApiVideoObject : public KWApiURLObject {
public:
    static std::shared_ptr<KWApiVideoObject> objectWithURL(NSURLPtr url, std::optional<std::string> title,
        std::optional<std::string> description, std::optional<std::string> previewImageData)
    {
        return make<KWApiVideoObject>(std::move(url), std::move(title), std::move(description),
            std::move(previewImageData), nullptr, KWApiURLTargetTypeVideo);
    }
    static std::shared_ptr<KWApiVideoObject> objectWithURL(NSURLPtr url, std::optional<std::string> title,
        std::optional<std::string> description, NSURLPtr previewImageURL)
    {
        return make<KWApiVideoObject>(std::move(url), std::move(title), std::move(description), std::nullopt,
            std::move(previewImageURL), KWApiURLTargetTypeVideo);
    }
    const NSURLPtr& flashURL() const { return flashURL_; }
    void setFlashURL(NSURLPtr url) { flashURL_ = std::move(url); }

protected:
    friend class KWApiURLObject;
    KWApiVideoObject() = default;

private:
    NSURLPtr flashURL_;
};
