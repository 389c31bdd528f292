/*
 * Converts a common-content card between its fields and a dictionary whose pictures and preview
 * are binary values (KWApiDetail::binary and bytesOf). objectWithDictionary checks every member
 * into locals and only then builds the card through objectWithLayoutType, so a dictionary that is
 * partly wrong yields null, never a half-filled card. toDictionary writes the reverse, leaving out
 * absent lists and preview but always writing layoutType.
 */
#include "src/KWApi/KWApiCommonContentObject.h"

#include <cmath>

#include "src/KWApi/KWApiDetail.h"

using KWApiDetail::binary;
using KWApiDetail::bytesOf;

std::shared_ptr<KWApiCommonContentObject> KWApiCommonContentObject::objectWithLayoutType(uint32_t layoutType,
    List textArray, List pictureArray, std::optional<std::string> previewImageData)
{
    // The constructor is protected, so std::make_shared cannot reach it; the static member calls
    // new itself.
    std::shared_ptr<KWApiCommonContentObject> object(new KWApiCommonContentObject());
    object->layoutType_ = layoutType;
    object->textArray_ = std::move(textArray);
    object->pictureDataArray_ = std::move(pictureArray);
    object->previewImageData_ = std::move(previewImageData);
    return object;
}

std::shared_ptr<KWApiCommonContentObject> KWApiCommonContentObject::objectWithDictionary(
    const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return nullptr;
    const auto texts = dictionary.find("textArray");
    const auto pictures = dictionary.find("pictureArray");
    // A dictionary holding only layoutType or previewimageData is refused; an empty array still
    // counts as present.
    if (texts == dictionary.end() && pictures == dictionary.end())
        return nullptr;
    // Read into locals first: a member of the wrong kind refuses the whole dictionary.
    List textArray;
    if (texts != dictionary.end()) {
        if (!texts->is_array())
            return nullptr;
        // emplace makes the list present even for an empty array, so "textArray": [] stays
        // distinct from a missing key.
        textArray.emplace();
        for (const auto& text : *texts) {
            if (!text.is_string())
                return nullptr;
            textArray->push_back(text.get<std::string>());
        }
    }
    List pictureArray;
    if (pictures != dictionary.end()) {
        if (!pictures->is_array())
            return nullptr;
        pictureArray.emplace();
        for (const auto& picture : *pictures) {
            // Each picture must be a binary value; a string picture refuses the whole dictionary.
            auto bytes = bytesOf(picture);
            if (!bytes)
                return nullptr;
            pictureArray->push_back(std::move(*bytes));
        }
    }
    uint32_t layoutType = 0;
    if (const auto layout = dictionary.find("layoutType"); layout != dictionary.end()) {
        if (!layout->is_number())
            return nullptr;
        // Read as a double so integer and floating JSON numbers both pass; the cast truncates,
        // e.g. 2.7 gives 2, while -1 or 4294967296 are refused.
        const double value = layout->get<double>();
        if (!std::isfinite(value) || value < 0 || value > 4294967295.0)
            return nullptr;
        layoutType = static_cast<uint32_t>(value);
    }
    std::optional<std::string> preview;
    // The key's spelling matches the one toDictionary writes; both must change together.
    if (const auto found = dictionary.find("previewimageData"); found != dictionary.end()) {
        preview = bytesOf(*found);
        if (!preview)
            return nullptr;
    }
    return objectWithLayoutType(layoutType, std::move(textArray), std::move(pictureArray), std::move(preview));
}

nlohmann::json KWApiCommonContentObject::toDictionary() const
{
    nlohmann::json dictionary = nlohmann::json::object();
    if (textArray_)
        dictionary["textArray"] = *textArray_;
    if (pictureDataArray_) {
        nlohmann::json pictures = nlohmann::json::array();
        for (const auto& picture : *pictureDataArray_)
            pictures.push_back(binary(picture));
        dictionary["pictureArray"] = std::move(pictures);
    }
    dictionary["layoutType"] = layoutType_;
    if (previewImageData_)
        dictionary["previewimageData"] = binary(*previewImageData_);
    return dictionary;
}
