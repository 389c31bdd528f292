/*
 * Declares the file media kind: an optional extension and optional bytes with object type 6, made
 * only through object() because the constructor is private.
 */
#pragma once

// A file as the media of a Natter message: its extension and its bytes.

#include <memory>
#include <optional>
#include <string>

#include "natter/media/NTMediaObject.h"

class NTFileObject final : public NTMediaObject {
public:
    static std::shared_ptr<NTFileObject> object();

    const std::optional<std::string>& fileExtension() const { return fileExtension_; }
    void setFileExtension(std::optional<std::string> fileExtension) { fileExtension_ = std::move(fileExtension); }
    const std::optional<std::string>& fileData() const { return fileData_; }
    void setFileData(std::optional<std::string> fileData) { fileData_ = std::move(fileData); }

    // Type 6 is the record's name for this kind, and objectWithRecordFields maps it back to a
    // file.
    std::optional<uint32_t> objectType() const override { return 6; }
    NTMediaObjectFields recordFields() const override;

private:
    NTFileObject() = default;

    // Written under the record's fileExt key, apart from the bytes.
    std::optional<std::string> fileExtension_;
    std::optional<std::string> fileData_;
};
