/*
 * Declares the image media kind: optional bytes and an optional address with object type 2. Both
 * travel in the record, and this class requires neither.
 */
#pragma once

// An image as the media of a Natter message: its bytes or its address.

#include <memory>
#include <optional>
#include <string>

#include "natter/media/NTMediaObject.h"

class NTImageObject final : public NTMediaObject {
public:
    static std::shared_ptr<NTImageObject> object();

    const std::optional<std::string>& imageData() const { return imageData_; }
    void setImageData(std::optional<std::string> imageData) { imageData_ = std::move(imageData); }
    const std::optional<std::string>& imageUrl() const { return imageUrl_; }
    void setImageUrl(std::optional<std::string> imageUrl) { imageUrl_ = std::move(imageUrl); }

    // objectWithRecordFields maps type 2 back to an image.
    std::optional<uint32_t> objectType() const override { return 2; }
    NTMediaObjectFields recordFields() const override;

private:
    NTImageObject() = default;

    // Flattened into the record's data field, like every kind's bytes.
    std::optional<std::string> imageData_;
    std::optional<std::string> imageUrl_;
};
