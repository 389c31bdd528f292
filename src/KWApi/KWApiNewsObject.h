#pragma once

// A news link shared to KW (the kind the application shares): the page's address, a title, a
// description and either the preview image's bytes or its address.

#include "src/KWApi/KWApiURLObject.h"

class KWApiNewsObject : public KWApiURLObject {
public:
    // +[KWApiNewsObject objectWithURL:title:description:previewImageData:]
    static std::shared_ptr<KWApiNewsObject> objectWithURL(NSURLPtr url, std::optional<std::string> title,
        std::optional<std::string> description, std::optional<std::string> previewImageData)
    {
        return make<KWApiNewsObject>(std::move(url), std::move(title), std::move(description),
            std::move(previewImageData), nullptr, KWApiURLTargetTypeNews);
    }
    // +[KWApiNewsObject objectWithURL:title:description:previewImageURL:]
    static std::shared_ptr<KWApiNewsObject> objectWithURL(NSURLPtr url, std::optional<std::string> title,
        std::optional<std::string> description, NSURLPtr previewImageURL)
    {
        return make<KWApiNewsObject>(std::move(url), std::move(title), std::move(description), std::nullopt,
            std::move(previewImageURL), KWApiURLTargetTypeNews);
    }

protected:
    friend class KWApiURLObject;
    KWApiNewsObject() = default;
};
