#pragma once

// Natter's answer to a card request: the cards with their states (the "cardPackage/" return
// address).

#include <memory>
#include <vector>

#include "natter/requests/BaseResp.h"

class NTCardItem;

class AddCardToNTCardPackageResp final : public BaseResp {
public:
    static std::shared_ptr<AddCardToNTCardPackageResp> create();

    const std::vector<std::shared_ptr<NTCardItem>>& cardAry() const { return cardAry_; }
    void setCardAry(std::vector<std::shared_ptr<NTCardItem>> cardAry) { cardAry_ = std::move(cardAry); }

private:
    AddCardToNTCardPackageResp() = default;

    std::vector<std::shared_ptr<NTCardItem>> cardAry_;
};
