#pragma once

// A contract card: a 13-pt grey strip that separates it from the card above, then eight labels
// that each hold their caption, followed by the contract's value once a model is set. The layout
// is built in code; every card is 270 pt high.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITableViewCell.h"

class ContractModel;

namespace platform {
class UILabel;
} // namespace platform

class ContractCell : public platform::UITableViewCell {
public:
    static constexpr char signingBodyCaption[] = "签约主体：";
    static constexpr char siteNumCaption[] = "合作点编号：";
    static constexpr char applyTimeCaption[] = "申请日期：";
    static constexpr char signStateCaption[] = "审核状态：";
    static constexpr char signNumCaption[] = "合同编号：";
    static constexpr char effectDateCaption[] = "生效日期：";
    static constexpr char expiredDateCaption[] = "到期日期：";
    static constexpr char detailNote[] = "注：合同内容以纸质合同为准";
    static constexpr double cardHeight = 270;

    // The card as its layout describes it, styled (awakeFromNib has run).
    static std::shared_ptr<ContractCell> create(std::optional<std::string> reuseIdentifier);

    void awakeFromNib();
    void setContractModel(const std::shared_ptr<ContractModel>& model);

    const std::shared_ptr<platform::UILabel>& SigningBodyLab() const { return SigningBodyLab_; }
    const std::shared_ptr<platform::UILabel>& SiteNum() const { return SiteNum_; }
    const std::shared_ptr<platform::UILabel>& ApplyTime() const { return ApplyTime_; }
    const std::shared_ptr<platform::UILabel>& SignState() const { return SignState_; }
    const std::shared_ptr<platform::UILabel>& SignNum() const { return SignNum_; }
    const std::shared_ptr<platform::UILabel>& EffectDate() const { return EffectDate_; }
    const std::shared_ptr<platform::UILabel>& ExpiredDate() const { return ExpiredDate_; }
    const std::shared_ptr<platform::UILabel>& detailInfo() const { return detailInfo_; }

protected:
    ContractCell() = default;

private:
    // Builds the labels of the layout, each with its caption.
    void loadLayout();

    std::shared_ptr<platform::UILabel> SigningBodyLab_;
    std::shared_ptr<platform::UILabel> SiteNum_;
    std::shared_ptr<platform::UILabel> ApplyTime_;
    std::shared_ptr<platform::UILabel> SignState_;
    std::shared_ptr<platform::UILabel> SignNum_;
    std::shared_ptr<platform::UILabel> EffectDate_;
    std::shared_ptr<platform::UILabel> ExpiredDate_;
    std::shared_ptr<platform::UILabel> detailInfo_;
};
