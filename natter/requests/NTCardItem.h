#pragma once

// One card of a card request or of Natter's answer to it; `cardState` is the answer's "is_succ".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class NTCardItem final {
public:
    static std::shared_ptr<NTCardItem> create();
    NTCardItem(const NTCardItem&) = delete;
    NTCardItem& operator=(const NTCardItem&) = delete;

    const std::optional<std::string>& cardId() const { return cardId_; }
    void setCardId(std::optional<std::string> cardId) { cardId_ = std::move(cardId); }
    const std::optional<std::string>& extMsg() const { return extMsg_; }
    void setExtMsg(std::optional<std::string> extMsg) { extMsg_ = std::move(extMsg); }
    uint32_t cardState() const { return cardState_; }
    void setCardState(uint32_t cardState) { cardState_ = cardState; }

private:
    NTCardItem() = default;

    std::optional<std::string> cardId_;
    std::optional<std::string> extMsg_;
    uint32_t cardState_ = 0;
};
