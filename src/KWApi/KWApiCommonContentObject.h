#pragma once

// A common-content card: a layout type, a list of texts, a list of pictures and a preview. It
// travels to KW as the keyed archive of its dictionary form on the large-data pasteboard.

#include <nlohmann/json.hpp>

#include "src/KWApi/KWApiObject.h"

class KWApiCommonContentObject : public KWApiObject {
public:
    using List = std::optional<std::vector<std::string>>;

    // +[KWApiCommonContentObject objectWithLayoutType:textArray:pictureArray:previewImageData:]
    static std::shared_ptr<KWApiCommonContentObject> objectWithLayoutType(uint32_t layoutType, List textArray,
        List pictureArray, std::optional<std::string> previewImageData);
    // The dictionary form ("textArray", "pictureArray", "layoutType", "previewimageData"); nothing
    // without either list, or when a member is not of its kind.
    static std::shared_ptr<KWApiCommonContentObject> objectWithDictionary(const nlohmann::json& dictionary);
    nlohmann::json toDictionary() const;

    uint32_t layoutType() const { return layoutType_; }
    void setLayoutType(uint32_t type) { layoutType_ = type; }
    const std::optional<std::string>& previewImageData() const { return previewImageData_; }
    void setPreviewImageData(std::optional<std::string> data) { previewImageData_ = std::move(data); }
    const List& textArray() const { return textArray_; }
    void setTextArray(List list) { textArray_ = std::move(list); }
    const List& pictureDataArray() const { return pictureDataArray_; }
    void setPictureDataArray(List list) { pictureDataArray_ = std::move(list); }

protected:
    KWApiCommonContentObject() = default;

private:
    uint32_t layoutType_ = 0;
    std::optional<std::string> previewImageData_;
    List textArray_;
    List pictureDataArray_;
};
