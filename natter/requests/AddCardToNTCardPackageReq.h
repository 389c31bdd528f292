#pragma once

// The application's request to Natter to add cards to the user's card package (1 to 40 items).
// Carried as Natter's "cardpackage/?" address.

#include <memory>
#include <vector>

#include "natter/requests/BaseReq.h"

class NTCardItem;

class AddCardToNTCardPackageReq final : public BaseReq {
public:
    static std::shared_ptr<AddCardToNTCardPackageReq> create();

    const std::vector<std::shared_ptr<NTCardItem>>& cardAry() const { return cardAry_; }
    void setCardAry(std::vector<std::shared_ptr<NTCardItem>> cardAry) { cardAry_ = std::move(cardAry); }

private:
    AddCardToNTCardPackageReq() = default;

    std::vector<std::shared_ptr<NTCardItem>> cardAry_;
};
