/*
 * Declares the video media kind: an optional address and an optional low-band address with object
 * type 4, made only through object() because the constructor is private.
 */
#pragma once

// A video as the media of a Natter message: its address and its low-band address.

#include <memory>
#include <optional>
#include <string>

#include "natter/media/NTMediaObject.h"

class NTVideoObject final : public NTMediaObject {
public:
    static std::shared_ptr<NTVideoObject> object();

    const std::optional<std::string>& videoUrl() const { return videoUrl_; }
    void setVideoUrl(std::optional<std::string> videoUrl) { videoUrl_ = std::move(videoUrl); }
    const std::optional<std::string>& videoLowBandUrl() const { return videoLowBandUrl_; }
    void setVideoLowBandUrl(std::optional<std::string> videoLowBandUrl)
    {
        videoLowBandUrl_ = std::move(videoLowBandUrl);
    }

    // objectWithRecordFields maps type 4 back to a video.
    std::optional<uint32_t> objectType() const override { return 4; }
    NTMediaObjectFields recordFields() const override;

private:
    NTVideoObject() = default;

    std::optional<std::string> videoUrl_;
    // Flattened as mediaLowBandUrl; no video bytes are carried.
    std::optional<std::string> videoLowBandUrl_;
};
