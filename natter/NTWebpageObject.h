#pragma once

// A web page as the media of a Natter message: its address (at most 10,240 characters when sent;
// an empty address is present, no address at all is not).

#include <memory>
#include <optional>
#include <string>

#include "natter/NTMediaObject.h"

class NTWebpageObject final : public NTMediaObject {
public:
    // +[NTWebpageObject object]
    static std::shared_ptr<NTWebpageObject> object();

    const std::optional<std::string>& webpageUrl() const { return webpageUrl_; }
    void setWebpageUrl(std::optional<std::string> webpageUrl) { webpageUrl_ = std::move(webpageUrl); }

    std::optional<int> objectType() const override { return 5; }
    const std::optional<std::string>& mainUrl() const override { return webpageUrl_; }

private:
    NTWebpageObject() = default;

    std::optional<std::string> webpageUrl_;
};
