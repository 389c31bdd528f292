/*
 * Builds a news share from a page address, a title, a description and one preview source, either
 * the preview image's bytes or the preview image's address; only the matching preview field is
 * assigned.
 */
#include "src/KWApi/KWApiNewsObject.h"

std::shared_ptr<KWApiNewsObject> KWApiNewsObject::objectWithURL(std::shared_ptr<platform::NSURL> url,
    std::optional<std::string> title, std::optional<std::string> description,
    std::optional<std::string> previewImageData)
{
    std::shared_ptr<KWApiNewsObject> object(new KWApiNewsObject());
    object->url_ = std::move(url);
    object->setTitle(std::move(title));
    object->setDescription(std::move(description));
    object->previewImageData_ = std::move(previewImageData);
    return object;
}

std::shared_ptr<KWApiNewsObject> KWApiNewsObject::objectWithURL(std::shared_ptr<platform::NSURL> url,
    std::optional<std::string> title, std::optional<std::string> description,
    std::shared_ptr<platform::NSURL> previewImageURL)
{
    std::shared_ptr<KWApiNewsObject> object(new KWApiNewsObject());
    object->url_ = std::move(url);
    object->setTitle(std::move(title));
    object->setDescription(std::move(description));
    object->previewImageURL_ = std::move(previewImageURL);
    return object;
}
