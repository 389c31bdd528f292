#pragma once

// A news link shared to KW: the page's address and a preview, given either as image bytes or as
// the address of an image that the library fetches before handing the share to KW.

#include <memory>
#include <optional>
#include <string>

#include "platform/net/NSURL.h"
#include "src/KWApi/KWApiObject.h"

class KWApiNewsObject final : public KWApiObject {
public:
    // +[KWApiNewsObject objectWithURL:title:description:previewImageData:]
    static std::shared_ptr<KWApiNewsObject> objectWithURL(std::shared_ptr<platform::NSURL> url,
        std::optional<std::string> title, std::optional<std::string> description,
        std::optional<std::string> previewImageData);
    // +[KWApiNewsObject objectWithURL:title:description:previewImageURL:]
    static std::shared_ptr<KWApiNewsObject> objectWithURL(std::shared_ptr<platform::NSURL> url,
        std::optional<std::string> title, std::optional<std::string> description,
        std::shared_ptr<platform::NSURL> previewImageURL);

    const std::shared_ptr<platform::NSURL>& url() const { return url_; }
    const std::optional<std::string>& previewImageData() const { return previewImageData_; }
    const std::shared_ptr<platform::NSURL>& previewImageURL() const { return previewImageURL_; }

private:
    KWApiNewsObject() = default;

    std::shared_ptr<platform::NSURL> url_;
    std::optional<std::string> previewImageData_;
    std::shared_ptr<platform::NSURL> previewImageURL_;
};
