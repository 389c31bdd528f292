#pragma once

// A web page as the media of a Natter message: its address (at most 10,240 characters when sent;
// an empty address is present, no address at all is not).

#include <memory>
#include <optional>
#include <string>

#include "natter/media/NTMediaObject.h"

class NTWebpageObject final : public NTMediaObject {
public:
    static std::shared_ptr<NTWebpageObject> object();

    const std::optional<std::string>& webpageUrl() const { return webpageUrl_; }
    void setWebpageUrl(std::optional<std::string> webpageUrl) { webpageUrl_ = std::move(webpageUrl); }

    std::optional<uint32_t> objectType() const override { return 5; }
    NTMediaObjectFields recordFields() const override;

private:
    NTWebpageObject() = default;

    std::optional<std::string> webpageUrl_;
};
