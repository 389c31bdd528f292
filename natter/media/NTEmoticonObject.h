/*
 * Declares the emoticon media kind: one optional byte string with object type 8, made only through
 * object() because the constructor is private.
 */
#pragma once

// An animated emoticon as the media of a Natter message: its bytes.

#include <memory>
#include <optional>
#include <string>

#include "natter/media/NTMediaObject.h"

class NTEmoticonObject final : public NTMediaObject {
public:
    static std::shared_ptr<NTEmoticonObject> object();

    const std::optional<std::string>& emoticonData() const { return emoticonData_; }
    void setEmoticonData(std::optional<std::string> emoticonData) { emoticonData_ = std::move(emoticonData); }

    // objectWithRecordFields turns type 8 back into this kind.
    std::optional<uint32_t> objectType() const override { return 8; }
    NTMediaObjectFields recordFields() const override;

private:
    NTEmoticonObject() = default;

    std::optional<std::string> emoticonData_;
};
