#pragma once

// A month card of the settled commission history: collapsed, the month alone; expanded, the
// month's commission, tax, amount paid and payout state. A tap on the header asks the delegate
// to expand the month when the card shows collapsed and to collapse it when it shows expanded
// (so a reused cell always asks for what its present row needs); a tap on the expanded part asks
// it to open the month's sheets.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITableViewCell.h"

namespace platform {
class UIButton;
class UILabel;
}

class CommissionHistoryCellDelegate {
public:
    virtual ~CommissionHistoryCellDelegate() = default;
    virtual void pushCompanyDetailVc(long index) = 0;
    virtual void showCommissionHistoryCellWithIndex(long index, bool willShow) = 0;
};

// A month's summary: the four texts "money", "tax", "actual" and "state".
struct CommissionHistorySummary {
    std::string money;
    std::string tax;
    std::string actual;
    std::string state;
};

class CommissionHistoryCell : public platform::UITableViewCell {
public:
    static std::shared_ptr<CommissionHistoryCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    void setCommissionHistoryTitle(const std::string& title);
    void setCommissionHistoryWithData(const CommissionHistorySummary& data);
    void showCommissionHistory(bool isShow);
    void clickedPullBtn();
    void pushNextVc();

    std::shared_ptr<CommissionHistoryCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CommissionHistoryCellDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isShow() const { return _isShow; }
    const std::shared_ptr<platform::UIView>& headerView() const { return _headerView; }
    const std::shared_ptr<platform::UIView>& detailView() const { return _detailView; }
    const std::shared_ptr<platform::UILabel>& dateLab() const { return _dateLab; }
    const std::shared_ptr<platform::UILabel>& moneyLab() const { return _moneyLab; }
    const std::shared_ptr<platform::UILabel>& taxLab() const { return _taxLab; }
    const std::shared_ptr<platform::UILabel>& actualLab() const { return _actualLab; }
    const std::shared_ptr<platform::UILabel>& stateLab() const { return _stateLab; }

    void layoutSubviews() override;

protected:
    CommissionHistoryCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    std::shared_ptr<platform::UIView> _backgroundView;
    std::shared_ptr<platform::UIView> _headerView;
    std::shared_ptr<platform::UILabel> _dateLab;
    std::shared_ptr<platform::UIButton> _pullBtn;
    std::shared_ptr<platform::UIView> _detailView;
    std::shared_ptr<platform::UILabel> _moneyLab;
    std::shared_ptr<platform::UILabel> _taxLab;
    std::shared_ptr<platform::UILabel> _actualLab;
    std::shared_ptr<platform::UILabel> _stateLab;
    bool _isShow = false;
    std::weak_ptr<CommissionHistoryCellDelegate> delegate_;
};
