#pragma once

// Content of the application's own as the media of a Natter message: an address, the
// application's own text and bytes, which Natter hands back to the application when the message
// is opened.

#include <memory>
#include <optional>
#include <string>

#include "natter/media/NTMediaObject.h"

class NTAppExtendObject final : public NTMediaObject {
public:
    static std::shared_ptr<NTAppExtendObject> object();

    const std::optional<std::string>& url() const { return url_; }
    void setUrl(std::optional<std::string> url) { url_ = std::move(url); }
    const std::optional<std::string>& extInfo() const { return extInfo_; }
    void setExtInfo(std::optional<std::string> extInfo) { extInfo_ = std::move(extInfo); }
    const std::optional<std::string>& fileData() const { return fileData_; }
    void setFileData(std::optional<std::string> fileData) { fileData_ = std::move(fileData); }

    std::optional<uint32_t> objectType() const override { return 7; }
    NTMediaObjectFields recordFields() const override;

private:
    NTAppExtendObject() = default;

    std::optional<std::string> url_;
    std::optional<std::string> extInfo_;
    std::optional<std::string> fileData_;
};
