/*
 * Builds a contract card in code. create sizes the cell to cardHeight, loadLayout places the eight
 * captioned labels, and awakeFromNib then adds the top strip and sets the colours. That order is
 * required because awakeFromNib dereferences the labels. setContractModel rewrites each label as
 * its caption followed by the model's value.
 */
#include "modules/promoter/profile/ContractCell.h"

#include "Common/models/ContractModel.h"
#include "modules/promoter/profile/ProfileStyle.h"
#include "platform/uikit/UILabel.h"

using platform::CGRectMake;

std::shared_ptr<ContractCell> ContractCell::create(std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<ContractCell> cell(new ContractCell());
    cell->initWithStyle(platform::UITableViewCellStyleDefault, std::move(reuseIdentifier));
    auto frame = cell->frame();
    // The frame height is set to cardHeight so the cell's own frame matches the row height the
    // table returns.
    frame.size.height = cardHeight;
    cell->setFrame(frame);
    cell->loadLayout();
    cell->awakeFromNib();
    return cell;
}

void ContractCell::loadLayout()
{
    const auto width = frame().size.width;
    // Every label starts at x 15 and is 30 narrower than the cell, with black text that
    // awakeFromNib recolours.
    const auto caption = [&](platform::CGFloat y, platform::CGFloat height, const char* text, double fontSize) {
        auto made = ProfileStyle::label(CGRectMake(15, y, width - 30, height), text, fontSize,
            platform::UIColor::blackColor());
        contentView()->addSubview(made);
        return made;
    };
    SigningBodyLab_ = caption(23, 40, signingBodyCaption, 15);
    // The six detail rows sit at 68, 92, 116, 140, 164 and 188, each 24 below the one before.
    platform::CGFloat y = 68;
    SiteNum_ = caption(y, 22, siteNumCaption, 13);
    // y += 24 is evaluated before the call, so each label takes the updated position.
    ApplyTime_ = caption(y += 24, 22, applyTimeCaption, 13);
    SignState_ = caption(y += 24, 22, signStateCaption, 13);
    SignNum_ = caption(y += 24, 22, signNumCaption, 13);
    EffectDate_ = caption(y += 24, 22, effectDateCaption, 13);
    ExpiredDate_ = caption(y += 24, 22, expiredDateCaption, 13);
    // 188 + 24 + 12 = 224, so the 18-high note ends at 242, inside the 270-pt card.
    detailInfo_ = caption(y + 24 + 12, 18, detailNote, 12);
}

void ContractCell::awakeFromNib()
{
    const auto width = frame().size.width;
    // The 13-high strip with 0.5 lines at 0 and 12.5 draws the top and bottom borders; the first
    // label starts at 23, below it.
    auto strip = ProfileStyle::line(CGRectMake(0, 0, width, 13), platform::UIColor::rgb255(236, 240, 241));
    strip->addSubview(ProfileStyle::line(CGRectMake(0, 0, width, 0.5), ProfileStyle::grey(204)));
    strip->addSubview(ProfileStyle::line(CGRectMake(0, 12.5, width, 0.5), ProfileStyle::grey(204)));
    contentView()->addSubview(strip);
    // Zero lines lets a long signing body wrap within its 40-high frame.
    SigningBodyLab_->setNumberOfLines(0);
    SigningBodyLab_->setTextColor(ProfileStyle::grey(64));
    for (const auto& label : { SiteNum_, ApplyTime_, SignState_, SignNum_, EffectDate_, ExpiredDate_ })
        label->setTextColor(ProfileStyle::grey(129));
    detailInfo_->setTextColor(ProfileStyle::grey(204));
}

void ContractCell::setContractModel(const std::shared_ptr<ContractModel>& model)
{
    // A null model leaves the captions or the previous card's texts in place.
    if (!model)
        return;
    const auto withValue = [](const char* caption, const std::optional<std::string>& value) {
        // A missing value leaves the caption alone.
        return std::string(caption) + value.value_or("");
    };
    SigningBodyLab_->setText(withValue(signingBodyCaption, model->contractContent()));
    SiteNum_->setText(withValue(siteNumCaption, model->cooperationNum()));
    ApplyTime_->setText(withValue(applyTimeCaption, model->applyDate()));
    SignState_->setText(std::string(signStateCaption) + ContractModel::auditStatusName(model->auditStatus()));
    SignNum_->setText(withValue(signNumCaption, model->contractNum()));
    EffectDate_->setText(withValue(effectDateCaption, model->effectiveDate()));
    ExpiredDate_->setText(withValue(expiredDateCaption, model->expirationDate()));
}
