#pragma once

// A piece of music as the media of a Natter message: its page and stream addresses, each in a
// normal and a low-band form. Only the page address counts as its main address.

#include <memory>
#include <optional>
#include <string>

#include "natter/media/NTMediaObject.h"

class NTMusicObject final : public NTMediaObject {
public:
    static std::shared_ptr<NTMusicObject> object();

    const std::optional<std::string>& musicUrl() const { return musicUrl_; }
    void setMusicUrl(std::optional<std::string> musicUrl) { musicUrl_ = std::move(musicUrl); }
    const std::optional<std::string>& musicLowBandUrl() const { return musicLowBandUrl_; }
    void setMusicLowBandUrl(std::optional<std::string> musicLowBandUrl)
    {
        musicLowBandUrl_ = std::move(musicLowBandUrl);
    }
    const std::optional<std::string>& musicDataUrl() const { return musicDataUrl_; }
    void setMusicDataUrl(std::optional<std::string> musicDataUrl) { musicDataUrl_ = std::move(musicDataUrl); }
    const std::optional<std::string>& musicLowBandDataUrl() const { return musicLowBandDataUrl_; }
    void setMusicLowBandDataUrl(std::optional<std::string> musicLowBandDataUrl)
    {
        musicLowBandDataUrl_ = std::move(musicLowBandDataUrl);
    }

    std::optional<uint32_t> objectType() const override { return 3; }
    NTMediaObjectFields recordFields() const override;

private:
    NTMusicObject() = default;

    std::optional<std::string> musicUrl_;
    std::optional<std::string> musicLowBandUrl_;
    std::optional<std::string> musicDataUrl_;
    std::optional<std::string> musicLowBandDataUrl_;
};
